/*
 * Builds a fixed set of views over made-up data and either grabs each as an image or leaves them
 * open on the display. The fixture functions make incidents, history, settings, scan results and
 * forwarding targets, all timed relative to one fixed moment. Scene writes these into a temporary
 * folder and builds an EventStore and a Forwarder there, driven by a manual executor whose clock
 * starts at that moment. ViewGallery owns five scenes and the views over them. Its constructor
 * scans, shows and steers the views into their states. shots() and render() then turn each one
 * into an image, selecting settings tabs just before they are grabbed.
 */
#include "tools/ViewScreenshots.hpp"

#include "shell/Appearance.hpp"

#include "forward/Forwarder.hpp"
#include "forward/ForwardingFile.hpp"
#include "model/SettingsIO.hpp"
#include "pipeline/Pipeline.hpp"
#include "runtime/ManualExecutor.hpp"
#include "scoring/ScoringEngine.hpp"
#include "store/EventStore.hpp"
#include "store/EventsFile.hpp"
#include "views/AppActions.hpp"
#include "views/ClickableArea.hpp"
#include "views/EventRow.hpp"
#include "views/OnboardingWindow.hpp"
#include "views/PopoverView.hpp"
#include "views/SettingsWindow.hpp"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace korvane {

namespace {

using namespace std::chrono_literals;

// Every age and timestamp below is taken from this one moment, so relative times read the same on
// every run.
const TimePoint now = utcTime(2026, 3, 1, 9, 30);

// The pictures open nothing and quit nothing.
class InertActions final : public AppActions {
public:
    void settingsEdited() override {}
    std::optional<QString> setLaunchAtLogin(bool) override { return std::nullopt; }
    void requestQuit() override {}
    void showSettings() override {}
    void showSources() override {}
    std::vector<SourceName> shippedSources() const override { return {}; }
    // Scheduled tasks are dropped and an empty handle is returned, so nothing a view queues
    // through these actions ever runs.
    TaskHandle schedule(std::chrono::milliseconds, std::function<void()>) override { return {}; }
    void openURL(const QString&) override {}
    std::optional<QString> chooseSaveFile(const QString&, const QString&,
                                          const QStringList&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseOpenFile(const QString&, const QStringList&) override {
        return std::nullopt;
    }
};

// Builds a feed item whose source id and source name are both the given source, and whose link is
// built from the id.
RawItem item(const std::string& id, const std::string& source, const std::string& title,
             TimePoint published) {
    RawItem raw;
    raw.id = id;
    raw.sourceID = source;
    raw.sourceName = source;
    raw.title = title;
    raw.url = "https://news.example/" + id;
    raw.published = published;
    return raw;
}

// Turns each source into a RawItem with id "event id + source" (for example "vpn" and "NVD" give
// "vpnNVD"). Every timestamp is set to now minus age, and the event is marked reported and already
// notified at its severity.
CyberEvent incident(const std::string& id, const std::string& headline, Severity severity,
                    std::chrono::seconds age, const std::vector<std::string>& sources) {
    CyberEvent event;
    event.id = id;
    event.headline = headline;
    event.url = "https://news.example/" + id;
    for (const auto& source : sources) {
        event.sources.push_back(item(id + source, source, headline, now - age));
    }
    // First seen, last updated and raised all share the one time, so the event looks new and
    // unchanged since it appeared.
    event.firstSeen = event.lastUpdated = event.raisedAt = now - age;
    event.confirmation = Confirmation::reported;
    event.breakdown.severity = severity;
    event.notified = true;
    event.notifiedSeverity = severity;
    return event;
}

// Four incidents aged 40 minutes, 3, 5 and 7 hours, spanning critical to low and every
// confirmation level from confirmed to unconfirmed.
std::vector<CyberEvent> sampleIncidents() {
    CyberEvent bank =
        incident("bank", "Acme Bank confirms customer data stolen in ransomware attack",
                 Severity::critical, 40min, {"ABC News", "CERT-AU", "iTnews"});
    bank.summary = "The bank says names, addresses and account numbers of about 1.2 million "
                   "customers were taken; card data was not affected.";
    bank.country = "AU";
    bank.confirmation = Confirmation::confirmed;
    // Filled by position in the breakdown type's member order, so reordering its members would
    // silently shift these values. The "Bank breach at home" entry matches the floor label that
    // Scene's rules define.
    bank.breakdown = {
        {{"Ransomware", 30}, {"Bank", 20}, {"Over a million records", 20}, {"Customer data", 8}},
        78,
        1.0,
        1.4,
        {"Bank breach at home"},
        {},
        100,
        Severity::critical,
        "ransomware at a bank in your home country, 1.2M records"};

    CyberEvent vpn = incident("vpn", "Actively exploited flaw in Globex VPN gateways",
                              Severity::high, 3h, {"CISA KEV", "NVD"});
    vpn.summary = "An unauthenticated attacker can run code on the gateway. A fix is available.";
    vpn.confirmation = Confirmation::confirmed;
    vpn.breakdown = {{{"Exploited vulnerability", 50},
                      {"Known exploited (KEV)", 25},
                      {"Unauthenticated RCE", 15},
                      {"VPN gateways", 10}},
                     100,
                     1.0,
                     1.0,
                     {},
                     {"Vendor advisory"},
                     68,
                     Severity::high,
                     "exploited VPN flaw listed by CISA"};

    CyberEvent leak = incident("leak", "Retail chain investigates claimed leak of loyalty accounts",
                               Severity::medium, 5h, {"BleepingComputer"});
    leak.confirmation = Confirmation::claimed;
    // Only some breakdown fields are set here; the rest keep what incident() left, including the
    // medium severity.
    leak.breakdown.lines = {{"Data breach", 25}, {"Criminal claim", 20}};
    leak.breakdown.confirmationMultiplier = 0.7;
    leak.breakdown.total = 42;
    leak.breakdown.whyLine = "claimed data breach";

    CyberEvent phishing = incident("phish", "Phishing wave imitates parcel delivery texts",
                                   Severity::low, 7h, {"Mastodon"});
    phishing.confirmation = Confirmation::unconfirmed;
    return {bank, vpn, leak, phishing};
}

// More than the feed shows at first: 40 rows and "N more incidents — show all".
std::vector<CyberEvent> manyIncidents() {
    // 4 sample incidents plus 84 advisories make 88 events. Advisory i is 60 + 7i minutes old,
    // from 60 to 641 minutes. Every third one, starting at i = 0, is medium, which gives 28 medium
    // and 56 low.
    std::vector<CyberEvent> events = sampleIncidents();
    for (int i = 0; i < 84; ++i) {
        events.push_back(
            incident("many" + std::to_string(i),
                     "Security advisory " + std::to_string(i + 1) + " for Acme routers",
                     i % 3 == 0 ? Severity::medium : Severity::low,
                     std::chrono::minutes(60 + 7 * i), {"NVD"}));
    }
    return events;
}

std::vector<CyberEvent> sampleHistory() {
    // The history holds the current incidents plus two older ones aged 50 hours and 6 days, both
    // with "Acme" in the headline.
    std::vector<CyberEvent> history = sampleIncidents();
    history.push_back(incident("hospital", "Acme Hospital restores systems after weekend outage",
                               Severity::high, 50h, {"Reuters"}));
    history.push_back(incident("acme-phish", "Acme Telecom warns customers of SMS phishing",
                               Severity::medium, 6 * 24h, {"iTnews"}));
    return history;
}

Settings sampleSettings() {
    Settings settings;
    settings.homeCountry = "AU";
    settings.alsoWatch = {"NZ", "GB"};
    settings.extraFeeds = {"https://blog.example.org/security/feed.xml",
                           "https://research.example.net/advisories/atom.xml"};
    settings.watchTerms = {"Globex", "Okta", "CVE-2026-1234"};
    settings.onboarded = true;
    return settings;
}

ScanResult sampleScan() {
    ScanResult scan;
    // Six statuses, two of them failing with an error text and zero items; all were last checked 4
    // minutes before now.
    scan.statuses = {
        {"cisa-kev", "CISA KEV", true, std::nullopt, now - 4min, 12},
        {"nvd", "NVD critical CVEs", true, std::nullopt, now - 4min, 31},
        {"hibp", "Have I Been Pwned", true, std::nullopt, now - 4min, 3},
        {"ransomware", "Ransomware victims", false, "HTTP 503 from ransomware.example", now - 4min,
         0},
        {"itnews", "iTnews", true, std::nullopt, now - 4min, 20},
        {"bluesky", "Bluesky accounts", false, "Timed out after 20s", now - 4min, 0},
    };
    return scan;
}

// Every source failed, after an earlier scan in which they answered.
ScanResult offlineScan() {
    // Starts from the sample so each source keeps its id, name and check time, then marks every
    // one failed with the same error and no items.
    ScanResult scan = sampleScan();
    for (SourceStatus& status : scan.statuses) {
        status.ok = false;
        status.lastError = "Could not resolve host";
        status.itemCount = 0;
    }
    return scan;
}

// One target that last sent 40 minutes ago, and one limited to critical incidents that carries a
// recorded error from the same time.
std::vector<ForwardTarget> sampleTargets() {
    ForwardTarget phone;
    phone.url = "https://ntfy.sh/acme-secops-7f3k";
    phone.kind = ForwardKind::ntfy;
    phone.lastSentAt = now - 40min;
    ForwardTarget team;
    team.url = "https://hooks.slack.com/services/T0AB12/B0CD34/x9y8z7w6v5";
    team.kind = ForwardKind::slack;
    team.minimum = Severity::critical;
    team.lastError = "HTTP 404 from hooks.slack.com";
    team.lastErrorAt = now - 40min;
    return {phone, team};
}

// One store and forwarder over their own data folder, at the fixed time.
class Scene {
public:
    // Settings, events and forwarding targets are written into the temporary folder before the
    // store and the forwarder are built over that same folder.
    Scene(const std::vector<CyberEvent>& events, const std::vector<CyberEvent>& history,
          const Settings& settings, ScanResult scan = {})
        : m_executor(now) {
        const std::filesystem::path support = m_folder.path().toStdString();
        SettingsIO::saveTo(support, settings);
        EventsFile::save(support / "events.json", events, {}, history);
        Rules rules;
        rules.thresholds = {35, 60, 85};
        Rules::Floor floor;
        floor.label = "Bank breach at home";
        rules.floors = {floor};
        auto engine = std::make_shared<ScoringEngine>(std::move(rules), EntityDB());
        *m_scan = std::move(scan);
        m_store = std::make_unique<EventStore>(
            std::make_shared<Pipeline>(engine), support, m_executor, m_executor.clock(),
            [next = m_scan](const Settings&, std::stop_token) { return *next; });
        ForwardingFile::save(support, sampleTargets());
        m_forwarder = std::make_unique<Forwarder>(support, m_executor, m_executor.clock());
    }

    EventStore& store() { return *m_store; }
    Forwarder& forwarder() { return *m_forwarder; }
    const Clock& clock() { return m_executor.clock(); }

    // Refreshes the store, then waits on the manual executor, so the scan has taken effect before
    // callers build views over the store.
    void scan() {
        m_store->refresh();
        m_executor.waitForPost();
    }
    // Replaces the result the fetch will return, then scans with it.
    void scan(ScanResult next) {
        *m_scan = std::move(next);
        scan();
    }

private:
    // Declaration order matters. m_scan and m_folder exist before the constructor body uses them.
    // The store and forwarder are destroyed before the executor and the folder they were given.
    std::shared_ptr<ScanResult> m_scan = std::make_shared<ScanResult>();
    QTemporaryDir m_folder;
    ManualExecutor m_executor;
    std::unique_ptr<EventStore> m_store;
    std::unique_ptr<Forwarder> m_forwarder;
};

// Runs a nested event loop for the given time, so pending layout, paint and timer events are
// handled before the next step.
void wait(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Scenes are declared before the views, so on destruction every view goes before the store it was
// built over.
struct ViewGallery::Parts {
    InertActions actions;
    Scene empty{{}, {}, sampleSettings()};
    Scene busy{sampleIncidents(), sampleHistory(), sampleSettings(), sampleScan()};
    // Every source failed in the last scan.
    Scene offline{sampleIncidents(), sampleHistory(), sampleSettings(), sampleScan()};
    // More incidents than the feed shows at first.
    Scene many{manyIncidents(), sampleHistory(), sampleSettings(), sampleScan()};
    // Just after "Clear all", with its undo bar.
    Scene cleared{sampleIncidents(), sampleHistory(), sampleSettings(), sampleScan()};
    std::unique_ptr<PopoverView> emptyPopover;
    std::unique_ptr<PopoverView> feed;
    std::unique_ptr<PopoverView> expanded;
    std::unique_ptr<PopoverView> history;
    std::unique_ptr<PopoverView> offlinePopover;
    std::unique_ptr<PopoverView> manyPopover;
    std::unique_ptr<PopoverView> undoPopover;
    std::unique_ptr<OnboardingWindow> onboarding;
    std::unique_ptr<SettingsWindow> settings;
};

// Every scene except the empty one is scanned before any view exists, so the views open over
// filled stores. Offline is scanned twice, first answering and then with every source failing.
ViewGallery::ViewGallery(bool onScreen)
    : m_parts(std::make_unique<Parts>()) {
    Parts& p = *m_parts;
    p.busy.scan();
    p.offline.scan();
    p.offline.scan(offlineScan());
    p.many.scan();
    p.cleared.scan();
    p.emptyPopover = std::make_unique<PopoverView>(p.empty.store(), p.actions, p.empty.clock());
    p.feed = std::make_unique<PopoverView>(p.busy.store(), p.actions, p.busy.clock());
    p.expanded = std::make_unique<PopoverView>(p.busy.store(), p.actions, p.busy.clock());
    p.history = std::make_unique<PopoverView>(p.busy.store(), p.actions, p.busy.clock());
    p.offlinePopover =
        std::make_unique<PopoverView>(p.offline.store(), p.actions, p.offline.clock());
    p.manyPopover = std::make_unique<PopoverView>(p.many.store(), p.actions, p.many.clock());
    p.undoPopover = std::make_unique<PopoverView>(p.cleared.store(), p.actions, p.cleared.clock());
    // The onboarding window uses the empty store, "AU" as its country and a finish callback that
    // does nothing.
    p.onboarding = std::make_unique<OnboardingWindow>(p.empty.store(), p.actions, "AU", [] {});
    p.settings = std::make_unique<SettingsWindow>(p.busy.store(), p.busy.forwarder(), p.actions,
                                                  p.busy.clock());
    // Titles tell the windows apart when they are shown on the display.
    p.emptyPopover->setWindowTitle(QStringLiteral("Popover, empty"));
    p.feed->setWindowTitle(QStringLiteral("Popover, feed"));
    p.expanded->setWindowTitle(QStringLiteral("Popover, open row"));
    p.history->setWindowTitle(QStringLiteral("Popover, history"));
    p.offlinePopover->setWindowTitle(QStringLiteral("Popover, offline"));
    p.manyPopover->setWindowTitle(QStringLiteral("Popover, show all"));
    p.undoPopover->setWindowTitle(QStringLiteral("Popover, undo"));
    for (QWidget* widget : std::initializer_list<QWidget*>{
             p.emptyPopover.get(), p.feed.get(), p.expanded.get(), p.history.get(),
             p.offlinePopover.get(), p.manyPopover.get(), p.undoPopover.get(), p.onboarding.get(),
             p.settings.get()}) {
        // Laid out and painted as if on screen, without a window appearing.
        widget->setAttribute(Qt::WA_DontShowOnScreen, !onScreen);
        widget->show();
    }
    // Lets the shown windows lay out before their child widgets are looked up and clicked.
    wait(50ms);
    // The undo bar stays: these actions never time it out.
    if (auto* clear = p.undoPopover->findChild<QPushButton*>(QStringLiteral("clearAllButton"))) {
        clear->click();
    }
    // The end of the list, where the row that shows the rest is.
    if (auto* scroll = p.manyPopover->findChild<QScrollArea*>(QStringLiteral("scrollArea"))) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }

    // Opens the "vpn" row by clicking its area. It then waits before clicking the score-details
    // toggle inside that row, so the shot shows both the open row and the score breakdown.
    for (EventRow* row : p.expanded->findChildren<EventRow*>()) {
        if (row->eventID() == "vpn") {
            row->findChild<ClickableArea*>()->click();
            wait(300ms);
            row->findChild<QToolButton*>(QStringLiteral("scoreDetailsToggle"))->click();
            break;
        }
    }
    // Tab 1 with the query "acme" gives the state for the "popover-history-search" shot.
    p.history->setTab(1);
    p.history->setQuery(QStringLiteral("acme"));
}

ViewGallery::~ViewGallery() = default;

// The popover and onboarding shots need no preparation. All six settings shots share one window,
// and each carries a prepare step that selects its tab, with i captured by value, so the list's
// position is taken as the tab index.
std::vector<ViewGallery::Shot> ViewGallery::shots() {
    Parts& p = *m_parts;
    std::vector<Shot> shots = {
        {QStringLiteral("popover-empty"), p.emptyPopover.get()},
        {QStringLiteral("popover-feed"), p.feed.get()},
        {QStringLiteral("popover-expanded"), p.expanded.get()},
        {QStringLiteral("popover-history-search"), p.history.get()},
        {QStringLiteral("popover-offline"), p.offlinePopover.get()},
        {QStringLiteral("popover-show-all"), p.manyPopover.get()},
        {QStringLiteral("popover-undo"), p.undoPopover.get()},
        {QStringLiteral("onboarding"), p.onboarding.get()},
    };
    const QStringList tabs = {QStringLiteral("general"),    QStringLiteral("sources"),
                              QStringLiteral("feeds"),      QStringLiteral("watchlist"),
                              QStringLiteral("forwarding"), QStringLiteral("about")};
    for (int i = 0; i < tabs.size(); ++i) {
        SettingsWindow* settings = p.settings.get();
        shots.push_back({QStringLiteral("settings-") + tabs[i], settings,
                         [settings, i] { settings->tabs()->setCurrentIndex(i); }});
    }
    return shots;
}

// Runs the shot's preparation, then waits so the change is laid out and painted before the widget
// is grabbed.
QImage ViewGallery::render(const Shot& shot) {
    if (shot.prepare) {
        shot.prepare();
    }
    wait(50ms);
    return shot.widget->grab().toImage();
}

// The Fusion style is set before the gallery is built. The one gallery is then rendered under each
// palette in turn, giving file names such as "settings-feeds-dark.png".
void saveViewScreenshots(const QString& dir) {
    QDir().mkpath(dir);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    ViewGallery gallery(false);
    for (const auto& [appearance, scheme] :
         {std::pair{QStringLiteral("light"), Appearance::Scheme::light},
          std::pair{QStringLiteral("dark"), Appearance::Scheme::dark}}) {
        QApplication::setPalette(Appearance::palette(scheme));
        for (const ViewGallery::Shot& shot : gallery.shots()) {
            gallery.render(shot).save(QDir(dir).filePath(shot.name + u'-' + appearance + u".png"));
        }
    }
}

// The gallery lives on the stack for as long as the event loop runs; the application's exit code
// is returned.
int showViews() {
    ViewGallery gallery(true);
    return QApplication::exec();
}

} // namespace korvane
