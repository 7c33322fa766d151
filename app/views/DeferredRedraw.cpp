#include "views/DeferredRedraw.hpp"

#include <QTimer>

namespace korvane {

DeferredRedraw::DeferredRedraw(QObject* owner, std::function<void()> redraw)
    : m_owner(owner)
    , m_redraw(std::move(redraw)) {}

void DeferredRedraw::request() {
    if (m_pending) {
        return;
    }
    m_pending = true;
    // Bound to the owner, so nothing runs once it is gone.
    QTimer::singleShot(0, m_owner, [this] {
        m_pending = false;
        m_redraw();
    });
}

} // namespace korvane
