/*
 * Lists every known source as a row with a health dot, the source's name, an optional error line,
 * a detail line and a switch. Turning the switch off adds the source's id to the disabled list in
 * settings, and turning it on removes it. rows gathers candidates from the shipped sources, the
 * extra feeds, the latest scan statuses and the disabled ids, and keeps the first occurrence of
 * each id. For the name it prefers the scan's, then the remembered health entry's, then the
 * gathered one. Any store change asks the deferred redraw to rebuild every row from scratch.
 */
#include "views/SourcesTab.hpp"

#include "fetch/URL.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"
#include "views/ColorDot.hpp"
#include "views/DateText.hpp"
#include "views/LineLimitedLabel.hpp"
#include "views/ViewStyle.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

SourcesTab::SourcesTab(EventStore& store, AppActions& actions, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions)
    , m_clock(clock)
    , m_redraw(this, [this] { redraw(); }) {
    auto* layout = new QVBoxLayout(this);
    m_noScan = ViewStyle::plainLabel(tr("No scan has completed yet."), QApplication::font(), this);
    m_noScan->setObjectName(QStringLiteral("noScan"));
    ViewStyle::makeSecondary(m_noScan);
    layout->addWidget(m_noScan);

    m_rows = new QWidget();
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ViewStyle::verticalScroller(m_rows, this), 1);

    // This only requests a redraw, so several store changes can lead to one rebuild. The direct
    // redraw below fills the tab the first time.
    m_storeChanged = m_store.changed().connect([this] { m_redraw.request(); });
    redraw();
}

void SourcesTab::redraw() {
    // Every redraw discards the old rows and builds new ones, so the trailing stretch is added
    // again after them each time.
    ViewStyle::removeRowsLater(m_rowsLayout);
    // The "no scan" message shows only while the store holds no scan status at all.
    m_noScan->setVisible(m_store.statuses().empty());
    for (const Row& source : rows()) {
        m_rowsLayout->addWidget(buildRow(source));
    }
    m_rowsLayout->addStretch();
}

// The shipped sources in their order, the extra feeds, then any other source a scan reported or
// the user switched off.
std::vector<SourcesTab::Row> SourcesTab::rows() const {
    const Settings& settings = m_store.settings();
    std::vector<AppActions::SourceName> names = m_actions.shippedSources();
    // A user's feed goes by its host until a fetch gives its title.
    for (const std::string& feed : settings.extraFeeds) {
        const auto parts = URL::parse(feed);
        // A feed whose address parses with a non-empty host is named by that host. Any other feed
        // keeps its full address as its name, and its id always gets the "extra:" prefix.
        names.push_back({"extra:" + feed, parts && !parts->host.empty() ? parts->host : feed});
    }
    for (const SourceStatus& status : m_store.statuses()) {
        names.push_back({status.id, status.name});
    }
    // A switched-off source stays, so it can be switched on again.
    for (const std::string& id : settings.disabledSourceIDs) {
        const SourceHealthEntry* health = SourceHealth::find(m_store.sourceHealth(), id);
        names.push_back({id, health ? health->name : id});
    }
    std::vector<Row> result;
    // Duplicate ids are skipped, so the first place an id appears sets its position: shipped order
    // first, then feeds, then scanned, then disabled.
    for (const auto& [id, name] : names) {
        if (std::any_of(result.begin(), result.end(),
                        [&](const Row& row) { return row.id == id; })) {
            continue;
        }
        const auto& statuses = m_store.statuses();
        const auto status = std::find_if(statuses.begin(), statuses.end(),
                                         [&](const SourceStatus& s) { return s.id == id; });
        const SourceStatus* ran = status == statuses.end() ? nullptr : &*status;
        const auto& disabled = settings.disabledSourceIDs;
        const SourceHealthEntry* health = SourceHealth::find(m_store.sourceHealth(), id);
        // A source counts as enabled when its id is not in the disabled list.
        result.push_back({id,
                          ran      ? ran->name
                          : health ? health->name
                                   : name,
                          ran, health,
                          std::find(disabled.begin(), disabled.end(), id) == disabled.end()});
    }
    return result;
}

QWidget* SourcesTab::buildRow(const Row& source) {
    auto* row = new QWidget(m_rows);
    row->setObjectName(QStringLiteral("sourceRow"));
    row->setProperty("sourceID", ViewStyle::text(source.id));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);

    // The last scan's result, else the remembered one; grey for a source that never ran.
    const bool ok = source.status ? source.status->ok : source.health && source.health->ok;
    const bool known = source.status || source.health;
    auto* dot = new ColorDot(!known ? ViewStyle::grey()
                             : ok   ? ViewStyle::green()
                                    : ViewStyle::red(),
                             5, row);
    dot->setObjectName(QStringLiteral("health"));
    layout->addWidget(dot, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    QLabel* name = ViewStyle::plainLabel(ViewStyle::text(source.name), QApplication::font(), row);
    name->setObjectName(QStringLiteral("name"));
    text->addWidget(name);
    const std::optional<std::string> error = source.status   ? source.status->lastError
                                             : source.health ? source.health->lastError
                                                             : std::nullopt;
    // The red error line appears only for a known, failing source that has error text. It is cut
    // to two lines.
    if (known && !ok && error) {
        auto* label = new LineLimitedLabel(ViewStyle::text(*error), 2, ViewStyle::caption(), row);
        label->setObjectName(QStringLiteral("error"));
        ViewStyle::setTextColor(label, ViewStyle::red());
        text->addWidget(label);
    }
    if (const QString line = detail(source); !line.isEmpty()) {
        QLabel* label = ViewStyle::plainLabel(line, ViewStyle::caption(), row);
        label->setObjectName(QStringLiteral("detail"));
        ViewStyle::makeSecondary(label);
        text->addWidget(label);
    }
    layout->addLayout(text, 1);

    auto* toggle = new QCheckBox(row);
    toggle->setObjectName(QStringLiteral("sourceSwitch"));
    toggle->setChecked(source.enabled);
    toggle->setAccessibleName(tr("Use %1").arg(ViewStyle::text(source.name)));
    toggle->setAccessibleDescription(tr("Switched off, the source is not read"));
    // The id is copied into the lambda because source refers to an element of the temporary vector
    // from rows(), which is gone once redraw finishes.
    const std::string id = source.id;
    connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { setSourceEnabled(id, on); });
    layout->addWidget(toggle, 0, Qt::AlignTop);
    return row;
}

// What a healthy scan counted, or, for a failing or idle source, when it last succeeded.
QString SourcesTab::detail(const Row& source) const {
    const TimePoint now = m_clock.now();
    const SourceStatus* status = source.status;
    // A count is shown for a scan that succeeded, or that failed without an error message, as long
    // as it has a fetch time. For example, itemCount 1 gives "1 item · <when>", while 1200 uses
    // the locale's grouping, such as "1,200 items" in English.
    if (status && (status->ok || !status->lastError) && status->lastFetched) {
        const QString when = DateText::relative(*status->lastFetched, now);
        QString counted =
            status->itemCount == 1
                ? tr("1 item · %1").arg(when)
                : tr("%1 items · %2").arg(QLocale().toString(status->itemCount), when);
        if (status->note) {
            // Items were left out: say so rather than show a healthy count alone.
            counted += QStringLiteral(" · ") + ViewStyle::text(*status->note);
        }
        return counted;
    }
    // A successful scan with no fetch time gets no detail line.
    if (status && status->ok) {
        return {};
    }
    // From here on the source is failing, unscanned or switched off, so the line falls back on the
    // last success remembered in health.
    const auto lastSuccess = source.health ? source.health->lastSuccess : std::nullopt;
    const QString succeeded = lastSuccess ? DateText::relative(*lastSuccess, now) : QString();
    if (!source.enabled) {
        return lastSuccess ? tr("Switched off · last success %1").arg(succeeded)
                           : tr("Switched off");
    }
    if (lastSuccess) {
        return tr("Last success %1").arg(succeeded);
    }
    // The source ran or was remembered but has no recorded success.
    if (status || source.health) {
        return tr("Never succeeded");
    }
    return tr("Not checked yet");
}

void SourcesTab::setSourceEnabled(const std::string& id, bool enabled) {
    Settings settings = m_store.settings();
    // The id is erased first and then added again only when switching off, so it appears at most
    // once in the list, and switching on simply removes it.
    std::erase(settings.disabledSourceIDs, id);
    if (!enabled) {
        settings.disabledSourceIDs.push_back(id);
    }
    m_store.setSettings(std::move(settings));
    m_actions.settingsEdited();
}

} // namespace korvane
