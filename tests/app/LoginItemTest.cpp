/*
 * Tests LoginItem, which writes or removes a desktop entry in the autostart folder under the XDG
 * configuration folder. Each test points XDG_CONFIG_HOME or HOME at a temporary folder through
 * ScopedEnv, so entryPath and setEnabled act there. setEnabled returns nothing on success and an
 * error text otherwise.
 */
#include "shell/LoginItem.hpp"
#include "TestSupport.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QtTest>

using namespace korvane;
using namespace Qt::StringLiterals;

class LoginItemTest : public QObject {
    Q_OBJECT

private slots:
    void entryIsWrittenAndRemovedInTheAutostartFolder() {
        test::TempDir config;
        test::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
        const QString path =
            QString::fromStdString(config.path().string()) + u"/autostart/korvanedock.desktop"_s;
        QCOMPARE(LoginItem::entryPath(), path);

        QCOMPARE(LoginItem::setEnabled(true), std::nullopt);
        // The entry is read back as an INI file, with its keys under the Desktop Entry group.
        QSettings entry(path, QSettings::IniFormat);
        entry.beginGroup(u"Desktop Entry"_s);
        QCOMPARE(entry.value(u"Type"_s).toString(), u"Application"_s);
        QCOMPARE(entry.value(u"Name"_s).toString(), u"KorvaneDock"_s);
        QVERIFY(
            entry.value(u"Exec"_s).toString().contains(QCoreApplication::applicationFilePath()));

        // Enabling twice and disabling twice both succeed, so setEnabled can be called whatever
        // the current state.
        QCOMPARE(LoginItem::setEnabled(true), std::nullopt); // again: still one entry
        QCOMPARE(LoginItem::setEnabled(false), std::nullopt);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(LoginItem::setEnabled(false), std::nullopt); // nothing left to remove
    }

    void withoutXdgConfigHomeTheEntryIsInDotConfig() {
        test::TempDir home;
        test::ScopedEnv homeVariable("HOME", home.path().string());
        // With XDG_CONFIG_HOME unset, the path falls back to .config under HOME.
        test::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        QCOMPARE(LoginItem::entryPath(), QString::fromStdString(home.path().string()) +
                                             u"/.config/autostart/korvanedock.desktop"_s);
    }

    void aFailureReturnsItsText() {
        test::TempDir folder;
        // A file where the configuration folder should be: no autostart folder can be made.
        const auto blocked = folder.write("config", "not a folder");
        test::ScopedEnv xdg("XDG_CONFIG_HOME", blocked.string());
        const auto error = LoginItem::setEnabled(true);
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
    }
};

QTEST_GUILESS_MAIN(LoginItemTest)
#include "LoginItemTest.moc"
