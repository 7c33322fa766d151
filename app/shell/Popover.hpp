#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

namespace korvane {

// What opens under the tray icon: a popup that closes on a click elsewhere, or, where there is no
// tray to anchor it to, an ordinary window.
class Popover {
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

private:
    QWidget& frame();

    std::function<QWidget*()> m_content;
    std::unique_ptr<QWidget> m_frame;
};

} // namespace korvane
