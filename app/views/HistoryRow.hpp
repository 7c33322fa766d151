#pragma once

#include "model/CyberEvent.hpp"

#include "views/ClickableArea.hpp"

namespace korvane {

// One incident of the popover's history: severity dot, headline, severity and date. The whole
// row is a button; a dismissed incident that is still current also offers "Restore".
class HistoryRow : public ClickableArea {
    Q_OBJECT
public:
    HistoryRow(const CyberEvent& event, TimePoint now, bool restorable = false,
               QWidget* parent = nullptr);

signals:
    void restoreRequested();
};

} // namespace korvane
