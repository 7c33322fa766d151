/*
 * Adapts the shared RelativeTime formatters to Qt views. Each function looks up the current
 * default locale name on every call, passes it with the two time points, and converts the
 * resulting std::string to a QString.
 */
#include "views/DateText.hpp"

#include "present/RelativeTime.hpp"

#include <QLocale>

namespace korvane::DateText {

namespace {

// Qt's default locale, which main sets from the environment.
std::string localeID() {
    return QLocale().name().toStdString();
}

} // namespace

QString relative(TimePoint date, TimePoint now) {
    return QString::fromStdString(RelativeTime::format(date, now, localeID()));
}

QString spoken(TimePoint date, TimePoint now) {
    return QString::fromStdString(RelativeTime::spoken(date, now, localeID()));
}

QString historyDate(TimePoint date, TimePoint now) {
    return QString::fromStdString(RelativeTime::historyDate(date, now, localeID()));
}

} // namespace korvane::DateText
