#pragma once

#include <QObject>
#include <functional>

namespace korvane {

// Folds a burst of change notices (a commit publishes several) into one redraw on the event
// loop. Running later also means a redraw never deletes a widget from inside its own click.
class DeferredRedraw {
public:
    DeferredRedraw(QObject* owner, std::function<void()> redraw);

    void request();

private:
    QObject* m_owner;
    std::function<void()> m_redraw;
    bool m_pending = false;
};

} // namespace korvane
