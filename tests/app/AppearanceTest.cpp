#include "shell/Appearance.hpp"

#include <QApplication>
#include <QStyle>
#include <QtTest>

using namespace korvane;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<Appearance::Scheme>)

class AppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void onlyExactLightAndDarkForceALook_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<Appearance::Scheme>>("scheme");
        QTest::newRow("light") << u"light"_s << std::optional(Appearance::Scheme::light);
        QTest::newRow("dark") << u"dark"_s << std::optional(Appearance::Scheme::dark);
        QTest::newRow("system") << u"system"_s << std::optional<Appearance::Scheme>();
        QTest::newRow("empty") << QString() << std::optional<Appearance::Scheme>();
        QTest::newRow("Dark with a capital") << u"Dark"_s << std::optional<Appearance::Scheme>();
        QTest::newRow("padded") << u" light"_s << std::optional<Appearance::Scheme>();
    }

    void onlyExactLightAndDarkForceALook() {
        QFETCH(QString, value);
        QFETCH(std::optional<Appearance::Scheme>, scheme);
        QCOMPARE(Appearance::forcedScheme(value.toStdString()), scheme);
    }

    void forcingAndReturningToThePlatformLook() {
        const QString platformStyle = QApplication::style()->name();
        const QColor platformWindow = QApplication::palette().color(QPalette::Window);
        Appearance appearance;

        appearance.apply("dark");
        QCOMPARE(QApplication::style()->name(), u"fusion"_s);
        const QColor dark = QApplication::palette().color(QPalette::Window);
        QVERIFY(dark.lightness() < 100);

        appearance.apply("Dark");
        QCOMPARE(QApplication::style()->name(), platformStyle);
        QCOMPARE(QApplication::palette().color(QPalette::Window), platformWindow);

        appearance.apply("light");
        QCOMPARE(QApplication::style()->name(), u"fusion"_s);
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 150);
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() < 100);
    }
};

QTEST_MAIN(AppearanceTest)
#include "AppearanceTest.moc"
