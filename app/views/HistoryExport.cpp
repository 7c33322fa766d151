#include "views/HistoryExport.hpp"

#include "present/Export.hpp"
#include "runtime/FileIO.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"

#include <QFileInfo>

namespace korvane::HistoryExport {

QString run(AppActions& actions, const EventStore& store, const QString& query, TimePoint now) {
    const auto path = actions.chooseSaveFile(
        QStringLiteral("Export history"), QStringLiteral("korvane-history.csv"),
        {QStringLiteral("CSV (*.csv)"), QStringLiteral("JSON (*.json)")});
    if (!path) {
        return {};
    }
    const Export::Format format = path->endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)
                                      ? Export::Format::json
                                      : Export::Format::csv;
    const auto entries =
        Export::select(store.events(), store.history(), {{}, {}, query.toStdString()});
    if (!FileIO::writeAtomically(path->toStdString(), Export::render(format, entries, now))) {
        return QStringLiteral("Could not write ") + *path + QStringLiteral(".");
    }
    return QStringLiteral("Exported ") + QString::number(entries.size()) +
           (entries.size() == 1 ? QStringLiteral(" incident to ")
                                : QStringLiteral(" incidents to ")) +
           QFileInfo(*path).fileName() + QStringLiteral(".");
}

} // namespace korvane::HistoryExport
