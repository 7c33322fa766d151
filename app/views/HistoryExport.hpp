#pragma once

#include "runtime/Time.hpp"

#include <QString>

namespace korvane {

class AppActions;
class EventStore;

namespace HistoryExport {

// Asks where to save, then writes the current incidents and the history that match the search
// as CSV, or JSON when the name ends in ".json". The text to show afterwards; empty when the
// user cancelled.
QString run(AppActions& actions, const EventStore& store, const QString& query, TimePoint now);

} // namespace HistoryExport

} // namespace korvane
