#pragma once

#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <memory>

namespace korvane::Translations {

// Folders that may hold the compiled catalogues (korvanedock_<language>.qm): the one installed
// beside the program's share folder, which is also where a build tree puts them.
QStringList folders();

// The catalogue for the locale's languages from the first folder that has one, else the English
// one; null when neither exists, and the texts stay the English they are written in.
std::unique_ptr<QTranslator> load(const QLocale& locale, const QStringList& folders);

// Qt's own texts (the buttons of its dialogs) in the locale's language, where Qt's catalogue
// for it is installed; null otherwise.
std::unique_ptr<QTranslator> loadQt(const QLocale& locale);

} // namespace korvane::Translations
