/*
 * Edits the store's list of extra feeds. Each change copies Settings, modifies the copy, writes it
 * back to the store and calls settingsEdited. The visible list is never edited in place: the
 * store's settings-change notice asks m_redraw for a rebuild, so several edits in one event-loop
 * turn produce one redraw. Import and export hand off to FeedListFile and show its message below
 * the list.
 */
#include "views/FeedsTab.hpp"

#include "present/FeedAddress.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"
#include "views/FeedListFile.hpp"
#include "views/LineLimitedLabel.hpp"
#include "views/SymbolButton.hpp"
#include "views/ViewStyle.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

// m_redraw is bound to this tab, so a pending rebuild does not run after the tab is gone.
FeedsTab::FeedsTab(EventStore& store, AppActions& actions, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions)
    , m_clock(clock)
    , m_redraw(this, [this] { redraw(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    QLabel* note = ViewStyle::plainLabel(
        tr("Items from extra feeds are treated as Unconfirmed social signals."),
        ViewStyle::callout(), this);
    note->setWordWrap(true);
    ViewStyle::makeSecondary(note);
    layout->addWidget(note);

    auto* entry = new QHBoxLayout();
    m_newURL = new QLineEdit(this);
    m_newURL->setObjectName(QStringLiteral("feedURL"));
    m_newURL->setPlaceholderText(QStringLiteral("https://example.com/feed.xml"));
    m_newURL->setAccessibleName(tr("Feed address"));
    m_newURL->setAccessibleDescription(tr("An http or https address of an RSS or Atom feed"));
    entry->addWidget(m_newURL, 1);
    m_add = new QPushButton(tr("Add"), this);
    m_add->setObjectName(QStringLiteral("addFeedButton"));
    m_add->setAccessibleDescription(tr("Adds the feed address"));
    m_add->setAutoDefault(false);
    entry->addWidget(m_add);
    layout->addLayout(entry);
    // Add is enabled only while the text is an accepted address. It starts disabled below because
    // no textChanged signal has fired yet for the empty field.
    connect(m_newURL, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_add->setEnabled(FeedAddress::accepted(text.toStdString()).has_value());
    });
    // Enter also calls add, which checks the text again, so pressing Enter on rejected text does
    // nothing.
    connect(m_newURL, &QLineEdit::returnPressed, this, &FeedsTab::add);
    connect(m_add, &QPushButton::clicked, this, &FeedsTab::add);
    m_add->setEnabled(false);

    m_list = new QWidget();
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ViewStyle::verticalScroller(m_list, this), 1);
    layout->addWidget(buildFileButtons());

    // Settings changes from any source, including this tab's own add and remove, reach the list
    // through the deferred redraw. The direct call below fills the list at once.
    m_settingsChanged = m_store.propertyChanged().settings.connect([this] { m_redraw.request(); });
    redraw();
}

QWidget* FeedsTab::buildFileButtons() {
    auto* box = new QWidget(this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fileResult = ViewStyle::plainLabel(QString(), ViewStyle::caption(), box);
    m_fileResult->setObjectName(QStringLiteral("feedListResult"));
    m_fileResult->setWordWrap(true);
    ViewStyle::makeSecondary(m_fileResult);
    layout->addWidget(m_fileResult, 1);
    auto* importButton = new QPushButton(tr("Import OPML…"), box);
    importButton->setObjectName(QStringLiteral("importFeedsButton"));
    importButton->setAutoDefault(false);
    connect(importButton, &QPushButton::clicked, this, &FeedsTab::importFile);
    layout->addWidget(importButton);
    auto* exportButton = new QPushButton(tr("Export OPML…"), box);
    exportButton->setObjectName(QStringLiteral("exportFeedsButton"));
    exportButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &FeedsTab::exportFile);
    layout->addWidget(exportButton);
    return box;
}

// A cancelled dialog leaves the previous message in place; otherwise the import result replaces
// it.
void FeedsTab::importFile() {
    const auto path = m_actions.chooseOpenFile(
        tr("Import feeds"), {tr("OPML files (*.opml *.xml)"), tr("All files (*)")});
    if (path) {
        m_fileResult->setText(FeedListFile::importFrom(*path, m_store, m_actions));
    }
}

void FeedsTab::exportFile() {
    const auto path = m_actions.chooseSaveFile(
        tr("Export feeds"), QStringLiteral("korvane-feeds.opml"), {tr("OPML files (*.opml)")});
    if (path) {
        m_fileResult->setText(FeedListFile::exportTo(*path, m_store, m_clock.now()));
    }
}

// Stores the address in the form FeedAddress::accepted returns, not the raw text. An address
// already in the list is ignored silently and stays in the field; the field is cleared only after
// a feed is added.
void FeedsTab::add() {
    const std::optional<std::string> address =
        FeedAddress::accepted(m_newURL->text().toStdString());
    if (!address) {
        return;
    }
    const std::string& feed = *address;
    Settings settings = m_store.settings();
    if (std::find(settings.extraFeeds.begin(), settings.extraFeeds.end(), feed) !=
        settings.extraFeeds.end()) {
        return;
    }
    settings.extraFeeds.push_back(feed);
    m_store.setSettings(std::move(settings));
    m_actions.settingsEdited();
    m_newURL->clear();
}

// Erases every equal entry, and writes the settings and calls settingsEdited even when nothing
// matched.
void FeedsTab::remove(const std::string& address) {
    Settings settings = m_store.settings();
    std::erase(settings.extraFeeds, address);
    m_store.setSettings(std::move(settings));
    m_actions.settingsEdited();
}

// Rebuilds every row in settings order. Old rows are removed later rather than at once, because
// this can run after a click on a row's own remove button. The final stretch keeps the rows at the
// top.
void FeedsTab::redraw() {
    ViewStyle::removeRowsLater(m_listLayout);
    for (const std::string& feed : m_store.settings().extraFeeds) {
        auto* row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("feedRow"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        auto* address = new LineLimitedLabel(ViewStyle::text(feed), 1, QApplication::font(), row);
        address->setObjectName(QStringLiteral("address"));
        // Middle elision keeps both the start and the end of a long address visible.
        address->setElideMode(Qt::ElideMiddle);
        rowLayout->addWidget(address, 1);
        auto* removeButton =
            new SymbolButton(Symbols::Symbol::minusCircle, 14, QPalette::WindowText, row);
        removeButton->setObjectName(QStringLiteral("removeFeedButton"));
        removeButton->setAccessibleName(tr("Remove %1").arg(ViewStyle::text(feed)));
        removeButton->setAccessibleDescription(tr("Stops reading this feed"));
        // The address is captured by value, so the handler does not depend on the settings vector,
        // which the store replaces on every change.
        connect(removeButton, &SymbolButton::clicked, this, [this, feed] { remove(feed); });
        rowLayout->addWidget(removeButton);
        m_listLayout->addWidget(row);
    }
    m_listLayout->addStretch();
}

} // namespace korvane
