/*
 * Handles OPML import and export for the Feeds tab and returns a user-facing message instead of
 * failing loudly. Import reads the file, parses it, plans it against the current extra feeds,
 * appends the added URLs, saves titles and writes the settings back. Export pairs the current
 * feeds with their saved titles and writes the file atomically. Titles live in the folder that
 * holds the store's events file.
 */
#include "views/FeedListFile.hpp"

#include "fetch/OPML.hpp"
#include "model/FeedTitles.hpp"
#include "runtime/FileIO.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"
#include "views/ViewStyle.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace korvane::FeedListFile {

namespace {

std::filesystem::path dataFolder(const EventStore& store) {
    return store.eventsFile().parent_path();
}

} // namespace

// A read or parse failure returns before the settings or titles are touched. A FormatError's
// message is shown after the file name.
QString importFrom(const QString& path, EventStore& store, AppActions& actions) {
    const QString name = QFileInfo(path).fileName();
    const auto document = FileIO::readAll(path.toStdString());
    if (!document) {
        return QCoreApplication::translate("FeedListFile", "Could not read %1.").arg(name);
    }
    std::vector<OPML::Feed> feeds;
    try {
        feeds = OPML::parse(*document);
    } catch (const OPML::FormatError& error) {
        return name + QStringLiteral(": ") + QString::fromUtf8(error.what()) +
               QStringLiteral("; nothing was imported.");
    }
    Settings settings = store.settings();
    const OPML::ImportPlan plan = OPML::plan(feeds, settings.extraFeeds);
    bool titlesSaved = true;
    // Settings, titles and settingsEdited are all left alone unless the plan adds a feed. Titles
    // are saved before the settings, and a failed title save still keeps the new feeds, only
    // appending a note to the message.
    if (!plan.added.empty()) {
        for (const OPML::Feed& feed : plan.added) {
            settings.extraFeeds.push_back(feed.url);
        }
        const auto folder = dataFolder(store);
        titlesSaved = FeedTitles::save(
            folder, OPML::titlesAfter(plan, settings.extraFeeds, FeedTitles::load(folder)));
        store.setSettings(std::move(settings));
        actions.settingsEdited();
    }
    return ViewStyle::text(OPML::summary(plan)) +
           (titlesSaved ? QString() : QStringLiteral(" Their titles could not be saved."));
}

QString exportTo(const QString& path, const EventStore& store, TimePoint now) {
    const auto feeds =
        OPML::titled(store.settings().extraFeeds, FeedTitles::load(dataFolder(store)));
    if (!FileIO::writeAtomically(path.toStdString(), OPML::write(feeds, now))) {
        return QCoreApplication::translate("FeedListFile", "Could not write %1.").arg(path);
    }
    // The singular form is used only for exactly one feed. Both forms are marked for translation,
    // and the count is formatted in the current locale, for example with digit grouping.
    const char* text = feeds.size() == 1
                           ? QT_TRANSLATE_NOOP("FeedListFile", "Exported %1 feed to %2.")
                           : QT_TRANSLATE_NOOP("FeedListFile", "Exported %1 feeds to %2.");
    return QCoreApplication::translate("FeedListFile", text)
        .arg(QLocale().toString(qulonglong(feeds.size())), QFileInfo(path).fileName());
}

} // namespace korvane::FeedListFile
