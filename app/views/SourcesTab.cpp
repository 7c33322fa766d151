#include "views/SourcesTab.hpp"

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

    m_storeChanged = m_store.changed().connect([this] { m_redraw.request(); });
    redraw();
}

void SourcesTab::redraw() {
    ViewStyle::removeRowsLater(m_rowsLayout);
    const std::vector<SourceStatus>& statuses = m_store.statuses();
    m_noScan->setVisible(statuses.empty());
    const std::vector<std::string>& disabled = m_store.settings().disabledSourceIDs;
    for (const SourceStatus& status : statuses) {
        const bool enabled =
            std::find(disabled.begin(), disabled.end(), status.id) == disabled.end();
        m_rowsLayout->addWidget(buildRow(status, enabled));
    }
    m_rowsLayout->addStretch();
}

QWidget* SourcesTab::buildRow(const SourceStatus& status, bool enabled) {
    auto* row = new QWidget(m_rows);
    row->setObjectName(QStringLiteral("sourceRow"));
    row->setProperty("sourceID", ViewStyle::text(status.id));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);

    auto* dot = new ColorDot(status.ok ? ViewStyle::green() : ViewStyle::red(), 5, row);
    dot->setObjectName(QStringLiteral("health"));
    layout->addWidget(dot, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    QLabel* name = ViewStyle::plainLabel(ViewStyle::text(status.name), QApplication::font(), row);
    name->setObjectName(QStringLiteral("name"));
    text->addWidget(name);
    if (!status.ok && status.lastError) {
        auto* error =
            new LineLimitedLabel(ViewStyle::text(*status.lastError), 2, ViewStyle::caption(), row);
        error->setObjectName(QStringLiteral("error"));
        ViewStyle::setTextColor(error, ViewStyle::red());
        text->addWidget(error);
    } else if (status.lastFetched) {
        QString counted = tr("%1 items · %2")
                              .arg(QLocale().toString(status.itemCount),
                                   DateText::relative(*status.lastFetched, m_clock.now()));
        if (status.note) {
            // Items were left out: say so rather than show a healthy count alone.
            counted += QStringLiteral(" · ") + ViewStyle::text(*status.note);
        }
        QLabel* detail = ViewStyle::plainLabel(counted, ViewStyle::caption(), row);
        detail->setObjectName(QStringLiteral("detail"));
        ViewStyle::makeSecondary(detail);
        text->addWidget(detail);
    }
    layout->addLayout(text, 1);

    auto* toggle = new QCheckBox(row);
    toggle->setObjectName(QStringLiteral("sourceSwitch"));
    toggle->setChecked(enabled);
    toggle->setAccessibleName(tr("Use %1").arg(ViewStyle::text(status.name)));
    toggle->setAccessibleDescription(tr("Switched off, the source is not read"));
    const std::string id = status.id;
    connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { setSourceEnabled(id, on); });
    layout->addWidget(toggle, 0, Qt::AlignTop);
    return row;
}

void SourcesTab::setSourceEnabled(const std::string& id, bool enabled) {
    Settings settings = m_store.settings();
    std::erase(settings.disabledSourceIDs, id);
    if (!enabled) {
        settings.disabledSourceIDs.push_back(id);
    }
    m_store.setSettings(std::move(settings));
    m_actions.settingsEdited();
}

} // namespace korvane
