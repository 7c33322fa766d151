/*
 * Turns start-at-login on or off by writing or deleting an XDG autostart desktop entry under the
 * user's config folder. Enabling creates the autostart folder if needed and writes the entry
 * through QSaveFile, which replaces the file only on commit. The Exec line is the running
 * executable's path, quoted so that spaces and shell characters survive.
 */
#include "shell/LoginItem.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace korvane::LoginItem {

namespace {

// Exec quoting of the desktop entry format: the path in double quotes, with \, ", ` and $
// escaped, so any install location works.
QString quotedExec(const QString& path) {
    // For /opt/a$b the result is "/opt/a\$b", quotes included.
    QString quoted;
    for (const QChar c : path) {
        if (c == u'\\' || c == u'"' || c == u'`' || c == u'$') {
            quoted += u'\\';
        }
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// The Exec path is taken when the entry is written, so enabling again rewrites it with the current
// location.
QString entryText() {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=KorvaneDock\n"
                          "Comment=Tray monitor of cyber-security incidents\n"
                          "Exec=%1\n"
                          "Icon=korvanedock\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quotedExec(QCoreApplication::applicationFilePath()));
}

} // namespace

QString entryPath() {
    // GenericConfigLocation honours XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/korvanedock.desktop");
}

std::optional<QString> setEnabled(bool enabled) {
    const QString path = entryPath();
    // An entry that is already absent counts as success.
    if (!enabled) {
        QFile entry(path);
        if (entry.exists() && !entry.remove()) {
            return entry.errorString();
        }
        return std::nullopt;
    }
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        return QCoreApplication::translate("LoginItem", "Cannot create the folder %1").arg(folder);
    }
    // On any failure before commit, an existing entry is left as it was.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly)) {
        return entry.errorString();
    }
    // A write error is recorded by QSaveFile and reported by commit.
    entry.write(entryText().toUtf8());
    if (!entry.commit()) {
        return entry.errorString();
    }
    return std::nullopt;
}

} // namespace korvane::LoginItem
