#pragma once

#include <QObject>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

namespace korvane {

// What opens under the tray icon: a popup that closes on a click elsewhere, or, where there is no
// tray to anchor it to, an ordinary window. The popup is placed again whenever its size changes,
// so it stays whole on the screen that holds the icon.
class Popover : public QObject {
public:
    // content is created on first use and kept.
    explicit Popover(std::function<QWidget*()> content);
    ~Popover();
    Popover(const Popover&) = delete;
    Popover& operator=(const Popover&) = delete;

    // Opens under anchor (the icon's screen rectangle) or closes it when open.
    void toggle(const QRect& anchor);
    void open(const QRect& anchor);
    void openAsWindow();
    bool isOpen() const;

    // Centred under the anchor; above it when there is no room below; always inside the
    // available screen area.
    static QPoint position(const QRect& anchor, const QSize& size, const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& frame();
    void place();

    std::function<QWidget*()> m_content;
    std::unique_ptr<QWidget> m_frame;
    // The icon's rectangle the popup was last opened at.
    QRect m_anchor;
};

} // namespace korvane
