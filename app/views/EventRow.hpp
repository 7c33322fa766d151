#pragma once

#include "model/CyberEvent.hpp"
#include "runtime/Clock.hpp"

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QPropertyAnimation;

namespace korvane {

class AppActions;
class CapsuleLabel;
class ColorDot;
class EventStore;
class LineLimitedLabel;

// One incident of the popover's feed: a two-line summary that opens, on a click, into the
// reasons for its severity and its itemised score. Which row is open belongs to the popover: the
// row only reports the click and is told to open or close.
class EventRow : public QWidget {
    Q_OBJECT
public:
    EventRow(const CyberEvent& event, bool pinned, EventStore& store, AppActions& actions,
             const Clock& clock, QWidget* parent = nullptr);

    const std::string& eventID() const { return m_event.id; }
    bool isOpen() const { return m_details != nullptr; }
    // Animated when the user opened or closed it, at once when the popover is redrawn.
    void setOpen(bool open, bool animated);
    // A newer copy of the same incident, and a fresh relative time. An open row stays open, with
    // its score details as the user left them.
    void setEvent(const CyberEvent& event);

signals:
    // The summary line was clicked.
    void clicked(const QString& id);

protected:
    // Snooze choices.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showSummary();
    // 1 hour to 1 week, each snoozing this incident.
    QMenu* snoozeMenu(QWidget* parent);
    // What went up since the user last saw the incident, when anything did.
    QWidget* buildWhatChanged(QWidget* parent);
    QWidget* buildDetails(bool scoreDetailsOpen);
    QWidget* buildScoreDetails(QWidget* parent);
    void animateHeight(QWidget* target, int from, int to, bool removeWhenDone);

    CyberEvent m_event;
    EventStore& m_store;
    AppActions& m_actions;
    const Clock& m_clock;

    ColorDot* m_dot;
    LineLimitedLabel* m_headline;
    QLabel* m_time;
    LineLimitedLabel* m_sources;
    CapsuleLabel* m_confirmation;
    CapsuleLabel* m_watched;
    QWidget* m_details = nullptr;
    QWidget* m_scoreDetails = nullptr;
    QPointer<QPropertyAnimation> m_animation;
};

} // namespace korvane
