/*
 * Tests Notifier, which posts incident, reminder and summary notifications through a
 * DBusNotificationServer, plays the alert sound itself and acts on clicks. A service registered
 * under the notifications name on its own bus connection records each Notify call and can emit
 * ActionInvoked, so the tests can read back titles, bodies, hints and replacement IDs and can
 * drive clicks. Fixture builds an AppModel over a ShellEnvironment, sets the notifier up on its
 * store, and records what its hooks did: URLs opened, popovers shown and tray balloons. Bus
 * replies arrive asynchronously, so results are awaited with the QTRY macros.
 */
#include "shell/Notifier.hpp"
#include "ShellTestSupport.hpp"
#include "runtime/ManualExecutor.hpp"
#include "shell/AppModel.hpp"
#include "shell/DBusNotificationServer.hpp"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QtTest>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

const TimePoint start = TimePoint(std::chrono::seconds(1'770'000'000));
const QString path = u"/org/freedesktop/Notifications"_s;

// org.freedesktop.Notifications on its own connection to the private test bus.
class FakeNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One recorded Notify call; id is the number the service returned for it.
    struct Request {
        QString appName;
        quint32 replacesID;
        QString title;
        QString body;
        QStringList actions;
        QVariantMap hints;
        quint32 id;
    };

    // Connecting under its own name gives a second connection to the session bus, so the
    // notifier's calls reach it over the bus. A failed registration is recorded as a test failure.
    explicit FakeNotificationService(QStringList capabilities)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              u"fake-notification-service"_s))
        , m_capabilities(std::move(capabilities)) {
        QVERIFY(m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots));
        QVERIFY(m_bus.registerService(DBusNotificationServer::serviceName));
    }

    // Unregistering the name lets the next test, including the cases with no server, start without
    // a service.
    ~FakeNotificationService() override {
        m_bus.unregisterService(DBusNotificationServer::serviceName);
        m_bus.unregisterObject(path);
        QDBusConnection::disconnectFromBus(u"fake-notification-service"_s);
    }

    // Emits ActionInvoked with the notification ID and action key, as a notifications server does;
    // "default" is the key for a plain click.
    void click(quint32 id, const QString& action = u"default"_s) {
        QDBusMessage signal = QDBusMessage::createSignal(path, DBusNotificationServer::serviceName,
                                                         u"ActionInvoked"_s);
        signal << id << action;
        m_bus.send(signal);
    }

    QList<Request> requests;
    bool refuse = false;

public slots:
    // Capabilities are given per test; whether body-markup is offered decides whether the notifier
    // escapes the body.
    QStringList GetCapabilities() { return m_capabilities; }

    // Follows the Notify signature; the icon and the timeout are ignored.
    quint32 Notify(const QString& appName, quint32 replacesID, const QString&, const QString& title,
                   const QString& body, const QStringList& actions, const QVariantMap& hints,
                   qint32) {
        // With refuse set, the caller gets a D-Bus error reply. The tray-balloon test relies on
        // this for a server that fails.
        if (refuse) {
            sendErrorReply(QDBusError::Failed, u"refused"_s);
            return 0;
        }
        // A non-zero replacesID keeps its number, as a replacement. Otherwise IDs count up from
        // 101, so a post that replaces an earlier one gets back that one's first ID.
        const quint32 id = replacesID != 0 ? replacesID : ++m_lastID;
        requests << Request{appName, replacesID, title, body, actions, hints, id};
        return id;
    }

private:
    QDBusConnection m_bus;
    QStringList m_capabilities;
    quint32 m_lastID = 100;
};

class FakeSoundPlayer final : public SoundPlayer {
public:
    // Records every name tried and succeeds only for names in available, so the order of fallbacks
    // can be checked.
    bool play(std::string_view name) override {
        played.emplace_back(name);
        return available.contains(std::string(name));
    }
    std::set<std::string> available{"message-new-instant", "bell"};
    std::vector<std::string> played;
};

// Builds an incident at the start time with the text fields the notifier uses for the title, the
// body and the click target.
CyberEvent announced(const std::string& id, Severity severity, const std::string& headline,
                     const std::string& why, const std::string& summary,
                     const std::string& url = "https://example.org/article") {
    CyberEvent event = test::incident(id, severity, start);
    event.headline = headline;
    event.breakdown.whyLine = why;
    event.summary = summary;
    event.url = url;
    return event;
}

// A notifier over the session bus with the given server, and what its clicks did.
struct Fixture {
    // The given settings reach the model only through the files written here; the Settings passed
    // to AppModel are defaults.
    explicit Fixture(bool soundOnCritical = true, const std::vector<CyberEvent>& stored = {},
                     bool quietAllDay = false) {
        Settings settings;
        settings.soundOnCritical = soundOnCritical;
        if (quietAllDay) {
            settings.quietHours = true;
            settings.quietHoursStart = "00:00";
            settings.quietHoursEnd = "23:59";
        }
        environment.writeSettings(settings);
        environment.writeEvents(stored);
        model = std::make_unique<AppModel>(environment.locations(), Settings(), executor,
                                           executor.clock(), test::noSources);
        notifier.setUp(model->store());
    }

    test::ShellEnvironment environment;
    ManualExecutor executor{start};
    std::unique_ptr<AppModel> model;
    DBusNotificationServer server{QDBusConnection::sessionBus()};
    FakeSoundPlayer sounds;
    QList<QUrl> opened;
    int popovers = 0;
    // Returned by the hook that reports whether the tray can show messages. Tests set it to false
    // so that only the server can show anything.
    bool trayShowsMessages = true;
    QList<Notification> balloons;
    // Declared after the members it refers to, so those exist when it is constructed. The
    // constructor body then creates the model and calls setUp.
    Notifier notifier{server, sounds, executor,
                      Notifier::Hooks{[this](const QUrl& url) { opened << url; },
                                      [this] { ++popovers; }, [this] { return trayShowsMessages; },
                                      [this](const Notification& n) { balloons << n; }}};
};

} // namespace

class NotifierTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    }

    void aCriticalIncidentIsUrgentAndPlaysTheAlertItself() {
        FakeNotificationService service({u"body"_s, u"body-markup"_s, u"actions"_s});
        QVERIFY(DBusNotificationServer::available(QDBusConnection::sessionBus()));
        Fixture fixture;

        fixture.notifier.post(
            announced("c1", Severity::critical, "Hospital ransomware", "", "Systems are down."),
            true);
        QTRY_COMPARE(service.requests.size(), 1);
        const auto& request = service.requests.at(0);
        QCOMPARE(request.appName, u"KorvaneDock"_s);
        QCOMPARE(request.title, u"Critical: Hospital ransomware"_s);
        QCOMPARE(request.body, u"Systems are down."_s);
        QCOMPARE(request.replacesID, 0u);
        QVERIFY(request.actions.contains(u"default"_s));
        // Urgency must be sent as a byte with value 2, critical in the notification spec.
        // suppress-sound is set because the notifier plays message-new-instant itself.
        QCOMPARE(request.hints.value(u"urgency"_s).metaType(), QMetaType::fromType<uchar>());
        QCOMPARE(request.hints.value(u"urgency"_s).toInt(), 2);
        QCOMPARE(request.hints.value(u"suppress-sound"_s), QVariant(true));
        QCOMPARE(fixture.sounds.played, std::vector<std::string>{"message-new-instant"});
    }

    void aHighIncidentUsesTheServersDefaults() {
        FakeNotificationService service({u"body-markup"_s});
        Fixture fixture;
        fixture.notifier.post(
            announced("h1", Severity::high, "Bank breach", "High: 2M records", "Summary"), false);
        QTRY_COMPARE(service.requests.size(), 1);
        const auto& request = service.requests.at(0);
        QCOMPARE(request.title, u"High: Bank breach"_s);
        // The body comes from the why line when one is set. With an empty why line the summary is
        // used, as in the critical test.
        QCOMPARE(request.body, u"High: 2M records"_s);
        QVERIFY(!request.hints.contains(u"urgency"_s));
        QVERIFY(!request.hints.contains(u"suppress-sound"_s));
        QVERIFY(fixture.sounds.played.empty());
    }

    void alertSoundFallsBackToTheBellOrStaysQuiet() {
        FakeNotificationService service({u"body-markup"_s});
        Fixture fixture;
        // With only bell available, the notifier tries message-new-instant first and then bell.
        // With neither available it tries both and still posts.
        fixture.sounds.available = {"bell"};
        fixture.notifier.remind(1);
        QCOMPARE(fixture.sounds.played, (std::vector<std::string>{"message-new-instant", "bell"}));

        fixture.sounds.available.clear();
        fixture.sounds.played.clear();
        fixture.notifier.post(announced("c1", Severity::critical, "X", "why", "s"), true);
        QCOMPARE(fixture.sounds.played, (std::vector<std::string>{"message-new-instant", "bell"}));
        QTRY_COMPARE(service.requests.size(), 2);
    }

    void withoutTheDingCriticalNotificationsKeepTheServersSound() {
        FakeNotificationService service({u"body-markup"_s});
        // With soundOnCritical off, the incident keeps the server's sound, but the reminder is
        // still sent with suppress-sound.
        Fixture fixture(false);
        fixture.notifier.post(announced("c1", Severity::critical, "X", "why", "s"), true);
        fixture.notifier.remind(2);
        QTRY_COMPARE(service.requests.size(), 2);
        QVERIFY(!service.requests.at(0).hints.contains(u"suppress-sound"_s));
        QCOMPARE(service.requests.at(0).hints.value(u"urgency"_s).toInt(), 2);
        QCOMPARE(service.requests.at(1).hints.value(u"suppress-sound"_s), QVariant(true));
        QVERIFY(fixture.sounds.played.empty());
    }

    void postingAgainReplacesTheIncidentsNotification() {
        FakeNotificationService service({u"body-markup"_s});
        Fixture fixture;
        const CyberEvent event = announced("c1", Severity::high, "Breach", "why", "s");
        fixture.notifier.post(event, false);
        QTRY_VERIFY(fixture.notifier.notificationID("c1").has_value());
        // A post for another incident in between must not replace anything. The third post reuses
        // c1's first ID and carries the new title.
        fixture.notifier.post(announced("other", Severity::high, "Other", "why", "s"), false);
        fixture.notifier.post(event, true);
        QTRY_COMPARE(service.requests.size(), 3);
        QCOMPARE(service.requests.at(1).replacesID, 0u);
        QCOMPARE(service.requests.at(2).replacesID, service.requests.at(0).id);
        QCOMPARE(service.requests.at(2).title, u"Critical: Breach"_s);
    }

    void reminderCountsAndReplacesThePreviousOne() {
        FakeNotificationService service({u"body-markup"_s});
        Fixture fixture;
        // The second reminder replaces the first, and its body takes the plural form for 3.
        fixture.notifier.remind(1);
        QTRY_VERIFY(fixture.notifier.reminderID().has_value());
        fixture.notifier.remind(3);
        QTRY_COMPARE(service.requests.size(), 2);
        QCOMPARE(service.requests.at(0).title, u"KorvaneDock"_s);
        QCOMPARE(service.requests.at(0).body, u"1 critical alert still undismissed"_s);
        QCOMPARE(service.requests.at(0).hints.value(u"urgency"_s).toInt(), 2);
        QCOMPARE(service.requests.at(1).body, u"3 critical alerts still undismissed"_s);
        QCOMPARE(service.requests.at(1).replacesID, service.requests.at(0).id);
    }

    void aBurstIsOneUrgentSummaryThatReplacesTheLastAndOpensThePopover() {
        FakeNotificationService service({u"body-markup"_s});
        Fixture fixture;
        const std::vector<CyberEvent> burst = {
            announced("c1", Severity::critical, "Hospital ransomware", "w", "s",
                      "https://example.org/1"),
            announced("h1", Severity::high, "Bank breach", "w", "s"),
            announced("h2", Severity::high, "Shop skimmer", "w", "s"),
            announced("h3", Severity::high, "Grid outage", "w", "s")};
        // The four Critical and High incidents become one notification, titled by their count and
        // naming the first headline; being urgent, it plays the alert.
        fixture.notifier.postSummary(burst);
        QTRY_VERIFY(fixture.notifier.summaryID().has_value());
        // The three High ones alone lose the urgency hint and replace the previous summary.
        fixture.notifier.postSummary({burst.begin() + 1, burst.end()});
        QTRY_COMPARE(service.requests.size(), 2);
        const auto& first = service.requests.at(0);
        QCOMPARE(first.title, u"4 new Critical and High incidents"_s);
        QCOMPARE(first.body, u"Hospital ransomware and 3 more"_s);
        QCOMPARE(first.hints.value(u"urgency"_s).toInt(), 2);
        QCOMPARE(fixture.sounds.played, std::vector<std::string>{"message-new-instant"});
        const auto& second = service.requests.at(1);
        QCOMPARE(second.title, u"3 new High incidents"_s);
        QVERIFY(!second.hints.contains(u"urgency"_s));
        QCOMPARE(second.replacesID, first.id);

        // Clicking the summary opens the popover but no URL, even though the first incident had
        // one.
        service.click(*fixture.notifier.summaryID());
        QTRY_COMPARE(fixture.popovers, 1);
        QVERIFY(fixture.opened.isEmpty());
    }

    void remoteTextReachesAMarkupServerEscaped_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        // A server advertising body-markup gets &, < and > escaped; a plain-text server gets the
        // body as it is.
        QTest::newRow("markup server") << QStringList{u"body"_s, u"body-markup"_s}
                                       << u"&lt;a href=\"x\"&gt;Tom &amp; Jerry&lt;/a&gt; leak"_s;
        QTest::newRow("plain-text server")
            << QStringList{u"body"_s} << u"<a href=\"x\">Tom & Jerry</a> leak"_s;
    }

    void remoteTextReachesAMarkupServerEscaped() {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        FakeNotificationService service(capabilities);
        Fixture fixture;
        fixture.notifier.post(announced("c1", Severity::high, "<b>Head</b>", "",
                                        "<a href=\"x\">Tom & Jerry</a> leak"),
                              false);
        QTRY_COMPARE(service.requests.size(), 1);
        QCOMPARE(service.requests.at(0).body, body);
        // The title is plain text by protocol.
        QCOMPARE(service.requests.at(0).title, u"High: <b>Head</b>"_s);
    }

    void clickingOpensWebLinksAndThePopover() {
        FakeNotificationService service({u"body-markup"_s});
        Fixture fixture;
        fixture.notifier.post(
            announced("web", Severity::critical, "A", "w", "s", "https://example.org/news/1"),
            true);
        fixture.notifier.post(
            announced("script", Severity::critical, "B", "w", "s", "javascript:alert(1)"), true);
        fixture.notifier.post(
            announced("file", Severity::critical, "C", "w", "s", "file:///etc/passwd"), true);
        fixture.notifier.remind(2);
        QTRY_VERIFY(fixture.notifier.reminderID().has_value());
        // Waits until the IDs are known, since clicks are matched against them.
        QTRY_VERIFY(fixture.notifier.notificationID("file").has_value());

        service.click(*fixture.notifier.notificationID("web"));
        QTRY_COMPARE(fixture.popovers, 1);
        QCOMPARE(fixture.opened, QList<QUrl>{QUrl(u"https://example.org/news/1"_s)});

        // The javascript and file links and the reminder only open the popover. So the count ends
        // at four popovers but still one opened URL.
        service.click(*fixture.notifier.notificationID("script"));
        service.click(*fixture.notifier.notificationID("file"));
        service.click(*fixture.notifier.reminderID());
        QTRY_COMPARE(fixture.popovers, 4);
        QCOMPARE(fixture.opened.size(), 1);
    }

    void aServiceThatStartsAfterLaunchShowsWhatWasNotShownBefore() {
        CyberEvent unannounced = announced("c1", Severity::critical, "Grid outage", "", "s");
        // Marked as not yet notified, so the store still has it to announce.
        unannounced.notified = false;
        unannounced.notifiedSeverity.reset();
        Fixture fixture(true, {unannounced});
        // With no server and no tray messages nothing can show it, so the first refresh leaves
        // notified false. Once the service appears, the next refresh posts it and marks it.
        fixture.trayShowsMessages = false;
        EventStore& store = fixture.model->store();
        store.refresh();
        QVERIFY(fixture.executor.waitForPost());
        QVERIFY(!store.events().at(0).notified);

        FakeNotificationService service({u"body-markup"_s});
        store.refresh();
        QVERIFY(fixture.executor.waitForPost());
        QVERIFY(store.events().at(0).notified);
        QTRY_COMPARE(service.requests.size(), 1);
        QCOMPARE(service.requests.at(0).title, u"Critical: Grid outage"_s);
    }

    void theTrayBalloonShowsWhatNoServerShows_data() {
        QTest::addColumn<bool>("serverRuns");
        QTest::newRow("no server") << false;
        QTest::newRow("a server that refuses") << true;
    }

    void theTrayBalloonShowsWhatNoServerShows() {
        QFETCH(bool, serverRuns);
        // Runs both with no service at all and with one that answers every Notify with an error.
        std::optional<FakeNotificationService> service;
        if (serverRuns) {
            service.emplace(QStringList{u"body-markup"_s});
            service->refuse = true;
        }
        Fixture fixture;
        QVERIFY(fixture.notifier.canShow());
        fixture.notifier.post(announced("c1", Severity::critical, "Breach", "", "<b>s</b>"), true);
        fixture.notifier.remind(2);
        // Both the incident and the reminder fall back to balloons. The balloon body is kept as
        // given, markup included, and the critical one is time sensitive.
        QTRY_COMPARE(fixture.balloons.size(), 2);
        QCOMPARE(fixture.balloons.at(0).title, u"Critical: Breach"_s);
        QCOMPARE(fixture.balloons.at(0).body, u"<b>s</b>"_s);
        QVERIFY(fixture.balloons.at(0).timeSensitive);
        QCOMPARE(fixture.balloons.at(1).body, u"2 critical alerts still undismissed"_s);

        // Without tray messages, canShow is true only when a server is registered, even one that
        // refuses.
        fixture.trayShowsMessages = false;
        QCOMPARE(fixture.notifier.canShow(), serverRuns);
    }

    void anIncidentsSnoozeActionSnoozesItAndQuietHoursKeepCriticalAlertsStill() {
        FakeNotificationService service({u"body-markup"_s, u"actions"_s});
        const CyberEvent event = announced("c1", Severity::critical, "A", "w", "s");
        // Quiet all day but the last minute, whatever the test machine's time zone.
        Fixture fixture(true, {event}, true);
        fixture.executor.clock().set(start);
        // Whether start falls in quiet hours depends on the machine's time zone, so the sound
        // checks run only when it does.
        const bool quiet = fixture.model->store().inQuietHours();
        fixture.notifier.post(event, true);
        QTRY_VERIFY(fixture.notifier.notificationID("c1").has_value());
        const auto& request = service.requests.at(0);
        // The first two action entries are the default key and its label; the snooze keys and
        // their labels follow.
        QCOMPARE(request.actions.mid(2), QStringList({u"snooze-1h"_s, u"Snooze 1 hour"_s,
                                                      u"snooze-8h"_s, u"Snooze 8 hours"_s}));
        if (quiet) {
            QCOMPARE(request.hints.value(u"suppress-sound"_s), QVariant(true));
            QVERIFY(fixture.sounds.played.empty());
        }

        // Clicking snooze-8h snoozes the incident for eight hours from the clock's time and opens
        // no popover.
        service.click(*fixture.notifier.notificationID("c1"), u"snooze-8h"_s);
        QTRY_VERIFY(fixture.model->store().snoozedEvents().size() == 1);
        QCOMPARE(*fixture.model->store().snoozedEvents().at(0).snoozedUntil,
                 fixture.executor.clock().now() + std::chrono::hours(8));
        QCOMPARE(fixture.popovers, 0);

        // The body names only the non-zero counts, High before Medium; clicking it opens the
        // popover.
        fixture.notifier.summarise({{0, 5, 3, 0}});
        QTRY_COMPARE(service.requests.size(), 2);
        QCOMPARE(service.requests.at(1).body, u"While you were away: 3 High, 5 Medium"_s);
        service.click(service.requests.at(1).id);
        QTRY_COMPARE(fixture.popovers, 1);
    }

    void clicksOnOtherNotificationsAreIgnored() {
        FakeNotificationService service({u"body-markup"_s});
        Fixture fixture;
        fixture.notifier.post(announced("web", Severity::critical, "A", "w", "s"), true);
        QTRY_VERIFY(fixture.notifier.notificationID("web").has_value());
        const quint32 ours = *fixture.notifier.notificationID("web");

        // An unknown ID and an unknown action key are both ignored. Only the final default click
        // opens the popover and the URL.
        service.click(ours + 1000);
        service.click(ours, u"other-action"_s);
        service.click(ours); // the last one, so the others have been delivered by then
        QTRY_COMPARE(fixture.popovers, 1);
        QCOMPARE(fixture.opened.size(), 1);
    }
};

QTEST_MAIN(NotifierTest)
#include "NotifierTest.moc"
