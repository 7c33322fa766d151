/*
 * Drives OnboardingWindow through Qt Test, finding its widgets by object name. Each slot builds a
 * fresh StoreFixture and FakeActions and constructs the window with a country code and a
 * completion callback. It then acts on the picker, checkbox, Start button or keys. The slots check
 * the initial choices, and that Start writes the country, the login choice and the onboarded flag
 * straight to the settings file. They also check that the login-item action runs only when login
 * is on, and that Return finishes like Start while Escape closes without finishing. A counter in
 * the callback shows whether the window reported itself done.
 */
#include "views/OnboardingWindow.hpp"
#include "ViewTestSupport.hpp"
#include "model/SettingsIO.hpp"
#include "views/CountryPicker.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace korvane;
using namespace korvane::test;
using namespace Qt::StringLiterals;

class OnboardingWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsFromTheSystemCountryWithLoginOn() {
        StoreFixture fixture;
        FakeActions actions;
        // The country of the user's locale, which the application passes in.
        OnboardingWindow window(fixture.store(), actions, "NZ", [] {});
        // The window opens at a fixed 420 by 330, so a layout change that alters its size must
        // change this expectation too.
        QCOMPARE(window.size(), QSize(420, 330));
        QCOMPARE(window.findChild<CountryPicker*>(u"homeCountry"_s)->code(), std::string("NZ"));
        QVERIFY(window.findChild<QCheckBox*>(u"startAtLogin"_s)->isChecked());
        QVERIFY(window.findChild<QLabel*>(u"loginError"_s)->isHidden());
    }

    void startSavesTheChoices_data() {
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("loginError");
        // The arguments of every login-item call that FakeActions recorded, in order. An empty
        // vector means the call must not happen at all.
        QTest::addColumn<std::vector<bool>>("loginCalls");
        QTest::addColumn<bool>("closed");
        QTest::newRow("login on") << true << QString() << std::vector<bool>{true} << true;
        QTest::newRow("login off, no login-item call")
            << false << QString() << std::vector<bool>{} << true;
        // The window stays open so that the error can be read; the choices are saved anyway.
        QTest::newRow("registration fails")
            << true << u"Permission denied"_s << std::vector<bool>{true} << false;
    }

    void startSavesTheChoices() {
        QFETCH(bool, login);
        QFETCH(QString, loginError);
        QFETCH(std::vector<bool>, loginCalls);
        QFETCH(bool, closed);
        StoreFixture fixture;
        FakeActions actions;
        // Only the failing row overrides the fake's login result, so the other rows run with
        // whatever FakeActions holds on construction.
        if (!loginError.isEmpty()) {
            actions.loginResult = loginError;
        }
        int done = 0;
        // The callback only counts its calls, so `done` tells whether the window reported itself
        // finished.
        OnboardingWindow window(fixture.store(), actions, "AU", [&] { ++done; });
        auto* picker = window.findChild<CountryPicker*>(u"homeCountry"_s);
        // The window was given AU, so a saved JP proves that Start reads the picker's current
        // value rather than the country passed in.
        picker->setCurrentIndex(picker->findData(u"JP"_s));
        window.findChild<QCheckBox*>(u"startAtLogin"_s)->setChecked(login);

        window.findChild<QPushButton*>(u"startButton"_s)->click();

        QCOMPARE(actions.loginCalls, loginCalls);
        const Settings& settings = fixture.store().settings();
        QCOMPARE(settings.homeCountry, std::string("JP"));
        // The saved login choice follows the checkbox even in the failing row, as the data comment
        // states.
        QCOMPARE(settings.startAtLogin, login);
        QVERIFY(settings.onboarded);
        // Saved at once, without the debounce of the settings window.
        QCOMPARE(SettingsIO::loadFrom(fixture.folder()), settings);
        // `edits` stays at zero, so the onboarding save does not go through the edit action that
        // FakeActions counts.
        QCOMPARE(actions.edits, 0);
        // One call when the window finished. In the "registration fails" row, none, because the
        // window stays open to show the error.
        QCOMPARE(done, closed ? 1 : 0);
        auto* error = window.findChild<QLabel*>(u"loginError"_s);
        // The error label is visible exactly when a login error was set, and then it shows the
        // fake's message unchanged.
        QCOMPARE(error->isHidden(), loginError.isEmpty());
        QCOMPARE(error->text(), loginError);
    }

    void returnPressesStart() {
        StoreFixture fixture;
        FakeActions actions;
        int done = 0;
        OnboardingWindow window(fixture.store(), actions, "AU", [&] { ++done; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Return is sent to the checkbox, not the button, so Start must act as the window's
        // default for the key to finish onboarding.
        QTest::keyClick(window.findChild<QCheckBox*>(u"startAtLogin"_s), Qt::Key_Return);
        QCOMPARE(done, 1);
        QVERIFY(fixture.store().settings().onboarded);
    }

    void escapeClosesWithoutChoosing() {
        StoreFixture fixture;
        FakeActions actions;
        int done = 0;
        OnboardingWindow window(fixture.store(), actions, "AU", [&] { ++done; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(window.findChild<QCheckBox*>(u"startAtLogin"_s), Qt::Key_Escape);
        // Escape hides the window, yet `done` stays 0 and `onboarded` stays false: closing is not
        // the same as finishing.
        QVERIFY(!window.isVisible());
        QCOMPARE(done, 0);
        QVERIFY(!fixture.store().settings().onboarded);
    }
};

int main(int argc, char** argv) {
    return runViewTests<OnboardingWindowTest>(argc, argv);
}

#include "OnboardingWindowTest.moc"
