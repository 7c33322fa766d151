#pragma once

#include <QString>

namespace korvane {

// Saves PNG pictures of the popover (empty, with incidents, with an open row, history search),
// the onboarding window and every settings tab, in light and dark appearance, into dir. The
// views show a made-up store at a fixed time, so the pictures come out the same on every run.
// Needs a QApplication; changes its style and palette.
void saveViewScreenshots(const QString& dir);

} // namespace korvane
