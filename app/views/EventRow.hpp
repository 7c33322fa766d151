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
class QPushButton;

namespace korvane {

class AppActions;
class CapsuleLabel;
class ClickableArea;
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
    // The summary line, which takes the keyboard focus for the row.
    QWidget* summaryLine() const;
    // The row's controls in Tab order: the summary line, "Dismiss", then those of the details.
    std::vector<QWidget*> focusChain() const;

signals:
    // The summary line was clicked.
    void clicked(const QString& id);
    // Up (-1) or Down (+1) on the summary line.
    void stepRequested(int delta);
    // Delete on the summary line.
    void dismissRequested(const QString& id);

protected:
    // Snooze choices.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showSummary();
    // 1 hour to 1 week, each snoozing this incident.
    QMenu* snoozeMenu(QWidget* parent);
    // What went up since the user last saw the incident, when anything did.
    QWidget* buildWhatChanged(QWidget* parent);
    // The summary line's spoken name and description, which follow the row's state.
    void describe();
    QWidget* buildDetails(bool scoreDetailsOpen);
    QWidget* buildScoreDetails(QWidget* parent);
    void animateHeight(QWidget* target, int from, int to, bool removeWhenDone);

    CyberEvent m_event;
    EventStore& m_store;
    AppActions& m_actions;
    const Clock& m_clock;

    ClickableArea* m_line;
    QPushButton* m_dismiss = nullptr;
    ColorDot* m_dot;
    QLabel* m_severity;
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
