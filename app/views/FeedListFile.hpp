#pragma once

#include "runtime/Time.hpp"

#include <QString>

namespace korvane {

class AppActions;
class EventStore;

// The Feeds tab's OPML import and export: the user's feeds with their titles, as feed readers
// exchange them.
namespace FeedListFile {

// Adds the new feeds of the OPML file to the settings (and their titles beside them) and says
// what happened: how many were added and skipped and why, or the one reason nothing was.
QString importFrom(const QString& path, EventStore& store, AppActions& actions);

// Writes the feeds as an OPML 2.0 file and says so, or why it could not.
QString exportTo(const QString& path, const EventStore& store, TimePoint now);

} // namespace FeedListFile

} // namespace korvane
