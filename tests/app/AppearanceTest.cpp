/*
 * Qt Test cases check Appearance, which maps the appearance setting to a forced scheme and applies
 * it to the whole application. Light and dark switch the style to fusion with a matching palette.
 * System gives no forced scheme and puts back the style and palette in use before. The second test
 * reads the platform style and window colour before any apply() call, then switches dark, system,
 * light in turn. That fixed order is what lets it compare the return to system against the look
 * from before any change.
 */
#include "shell/Appearance.hpp"

#include <QApplication>
#include <QStyle>
#include <QtTest>

using namespace korvane;
using namespace Qt::StringLiterals;

// Registers std::optional<Appearance::Scheme> with Qt's meta-type system, so Qt Test can handle
// the type.
Q_DECLARE_METATYPE(std::optional<Appearance::Scheme>)

class AppearanceTest : public QObject {
    Q_OBJECT

private slots:
    // Other texts ("Dark", "") never get this far: settings.json refuses them.
    void onlyLightAndDarkForceALook() {
        // Only light and dark map to a scheme. system maps to an empty optional, which means the
        // platform look.
        QCOMPARE(Appearance::forcedScheme(Settings::Appearance::light),
                 std::optional(Appearance::Scheme::light));
        QCOMPARE(Appearance::forcedScheme(Settings::Appearance::dark),
                 std::optional(Appearance::Scheme::dark));
        QCOMPARE(Appearance::forcedScheme(Settings::Appearance::system),
                 std::optional<Appearance::Scheme>());
    }

    void forcingAndReturningToThePlatformLook() {
        // Captured before any apply(), so the later system step is compared with the untouched
        // platform look.
        const QString platformStyle = QApplication::style()->name();
        const QColor platformWindow = QApplication::palette().color(QPalette::Window);
        Appearance appearance;

        appearance.apply(Settings::Appearance::dark);
        QCOMPARE(QApplication::style()->name(), u"fusion"_s);
        const QColor dark = QApplication::palette().color(QPalette::Window);
        // QColor lightness runs from 0 to 255. Dark means a window colour below 100, and light
        // means a window above 150 with text below 100.
        QVERIFY(dark.lightness() < 100);

        appearance.apply(Settings::Appearance::system);
        QCOMPARE(QApplication::style()->name(), platformStyle);
        QCOMPARE(QApplication::palette().color(QPalette::Window), platformWindow);

        appearance.apply(Settings::Appearance::light);
        QCOMPARE(QApplication::style()->name(), u"fusion"_s);
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 150);
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() < 100);
    }
};

QTEST_MAIN(AppearanceTest)
#include "AppearanceTest.moc"
