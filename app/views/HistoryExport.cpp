/*
 * Exports incidents and history for the popover: the save dialog gives a path, the extension picks
 * the format, the entries matching the query are rendered and written in one atomic write, and a
 * message for the user is returned.
 */
#include "views/HistoryExport.hpp"

#include "present/Export.hpp"
#include "runtime/FileIO.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace korvane::HistoryExport {

QString run(AppActions& actions, const EventStore& store, const QString& query, TimePoint now) {
    const auto path =
        actions.chooseSaveFile(QCoreApplication::translate("HistoryExport", "Export history"),
                               QStringLiteral("korvane-history.csv"),
                               {QCoreApplication::translate("HistoryExport", "CSV (*.csv)"),
                                QCoreApplication::translate("HistoryExport", "JSON (*.json)")});
    if (!path) {
        return {};
    }
    // Any other name, including one with no extension, is written as CSV; case is ignored, so
    // "LOG.JSON" gives JSON.
    const Export::Format format = path->endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)
                                      ? Export::Format::json
                                      : Export::Format::csv;
    const auto entries =
        Export::select(store.events(), store.history(), {{}, {}, query.toStdString()});
    if (!FileIO::writeAtomically(path->toStdString(), Export::render(format, entries, now))) {
        return QCoreApplication::translate("HistoryExport", "Could not write %1.").arg(*path);
    }
    // The singular text is only for exactly one entry; zero takes the plural, as in "Exported 0
    // incidents to x.csv".
    const char* text =
        entries.size() == 1 ? "Exported %1 incident to %2." : "Exported %1 incidents to %2.";
    return QCoreApplication::translate("HistoryExport", text)
        .arg(QLocale().toString(qulonglong(entries.size())), QFileInfo(*path).fileName());
}

} // namespace korvane::HistoryExport
