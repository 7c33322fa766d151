/*
 * Finds and loads translation catalogues. The program's own catalogue comes from the share folder
 * beside the executable, with an English fallback; Qt's catalogue comes from Qt's installed
 * translations folder.
 */
#include "shell/Translations.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace korvane::Translations {

namespace {

const QString catalogue = QStringLiteral("korvanedock");
const QString separator = QStringLiteral("_");

} // namespace

QStringList folders() {
    const QDir program(QCoreApplication::applicationDirPath());
    // With the program in /usr/bin this gives /usr/share/korvanedock/translations; cleanPath folds
    // the "..".
    return {QDir::cleanPath(program.filePath(QStringLiteral("../share/korvanedock/translations")))};
}

std::unique_ptr<QTranslator> load(const QLocale& locale, const QStringList& folders) {
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : folders) {
        // Every folder is tried with the locale's languages before any English fallback, so a
        // later folder's match wins over an earlier folder's English catalogue.
        if (translator->load(locale, catalogue, separator, folder)) {
            return translator;
        }
    }
    for (const QString& folder : folders) {
        // Asks for korvanedock_en by its exact name, with no language matching.
        if (translator->load(catalogue + separator + QStringLiteral("en"), folder)) {
            return translator;
        }
    }
    return nullptr;
}

std::unique_ptr<QTranslator> loadQt(const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(locale, QStringLiteral("qtbase"), separator,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return translator;
    }
    return nullptr;
}

} // namespace korvane::Translations
