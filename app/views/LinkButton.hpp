#pragma once

#include <QAbstractButton>
#include <QPalette>

namespace korvane {

// A button drawn as plain text in a palette colour, underlined under the pointer.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString& text, const QFont& font, QPalette::ColorRole role,
               QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPalette::ColorRole m_role;
    bool m_hovered = false;
};

} // namespace korvane
