/*
 * Builds a frameless popup on first use, holding the widget that the content factory returns. The
 * same frame serves both as a popup beside the tray icon and as an ordinary window, switching
 * window flags only when the mode changes. open records an anchor and places the popup. The event
 * filter places it again on each resize while it is a popup, so changes in the content's size keep
 * it on screen. position is a pure calculation over the anchor, the size and the available area.
 */
#include "shell/Popover.hpp"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

Popover::Popover(std::function<QWidget*()> content)
    : m_content(std::move(content)) {}

Popover::~Popover() = default;

QWidget& Popover::frame() {
    // The content factory runs only here, once; the frame has no parent and is owned through the
    // unique_ptr.
    if (!m_frame) {
        m_frame = std::make_unique<QWidget>(nullptr, Qt::Popup);
        m_frame->setWindowTitle(QStringLiteral("KorvaneDock"));
        auto* layout = new QVBoxLayout(m_frame.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // SetFixedSize makes the frame follow the content's size hint, so content changes arrive
        // as Resize events.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(m_content());
        m_frame->installEventFilter(this);
    }
    return *m_frame;
}

bool Popover::isOpen() const {
    return m_frame && m_frame->isVisible();
}

void Popover::toggle(const QRect& anchor) {
    if (isOpen()) {
        m_frame->hide();
    } else {
        open(anchor);
    }
}

void Popover::open(const QRect& anchor) {
    QWidget& popup = frame();
    // setWindowFlags hides the widget, so the flags are reset only after openAsWindow has changed
    // them.
    if (popup.windowType() != Qt::Popup) {
        popup.setWindowFlags(Qt::Popup);
    }
    // Tray hosts that do not tell where the icon is (an empty rectangle) were just clicked at
    // the pointer.
    m_anchor = anchor.isValid() ? anchor : QRect(QCursor::pos(), QSize(1, 1));
    popup.adjustSize();
    place();
    popup.show();
    popup.activateWindow();
}

void Popover::place() {
    // The screen under the anchor's centre, else the primary screen; with neither, the popup keeps
    // its position.
    const QScreen* screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        m_frame->move(position(m_anchor, m_frame->size(), screen->availableGeometry()));
    }
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    // Only popups are moved, so a window the user placed stays where it is.
    if (m_frame && watched == m_frame.get() && event->type() == QEvent::Resize &&
        m_frame->windowType() == Qt::Popup) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

void Popover::openAsWindow() {
    QWidget& window = frame();
    if (window.windowType() != Qt::Window) {
        window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

QPoint Popover::position(const QRect& anchor, const QSize& size, const QRect& available) {
    // Centred under the anchor: for an anchor at x=1000 and 24 wide, with a 300-wide popup, x =
    // 1000 + (24−300)/2 = 862.
    int x = anchor.x() + (anchor.width() - size.width()) / 2;
    // QRect's bottom() is inclusive, hence +1 for the first row below the anchor.
    int y = anchor.bottom() + 1;
    // Flipped above only when it overflows below and fits above.
    if (y + size.height() > available.bottom() + 1 &&
        anchor.top() - size.height() >= available.top()) {
        y = anchor.top() - size.height();
    }
    // The max handles a popup larger than the area, pinning it to the left or top edge instead of
    // giving clamp a reversed range.
    x = std::clamp(x, available.left(),
                   std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(),
                   std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace korvane
