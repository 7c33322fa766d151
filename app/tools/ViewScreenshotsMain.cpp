/*
 * Saves every view shot into the folder given as the first argument, or the current folder when
 * there is none, then returns 0.
 */
#include "views/ViewScreenshots.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    korvane::saveViewScreenshots(arguments.size() > 1 ? arguments[1] : QStringLiteral("."));
    return 0;
}
