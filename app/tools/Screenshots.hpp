#pragma once

#include <QDir>

namespace korvane {

// Each writes its PNGs into dir; false when one could not be written.

// The tray icon in each of its states.
bool saveIconScreenshots(const QDir& dir);

} // namespace korvane
