/*
 * Edits the watch terms kept in the store's settings and lists each term with how many stored
 * events match it. Adding or removing a term writes a changed copy of the settings back to the
 * store and then tells AppActions. The store's settings and events change signals request a
 * deferred redraw, which rebuilds the whole list.
 */
#include "views/WatchlistTab.hpp"

#include "present/IncidentText.hpp"
#include "scoring/Watchlist.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"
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

WatchlistTab::WatchlistTab(EventStore& store, AppActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions)
    , m_redraw(this, [this] { redraw(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    QLabel* note = ViewStyle::plainLabel(
        QStringLiteral("Incidents that name a watch term as a whole word (any case) are marked "
                       "Watched, score higher and always notify."),
        ViewStyle::callout(), this);
    note->setWordWrap(true);
    ViewStyle::makeSecondary(note);
    layout->addWidget(note);

    auto* entry = new QHBoxLayout();
    m_newTerm = new QLineEdit(this);
    m_newTerm->setObjectName(QStringLiteral("watchTerm"));
    m_newTerm->setAccessibleName(QStringLiteral("New watch term"));
    m_newTerm->setPlaceholderText(QStringLiteral("A product, a supplier, a CVE id…"));
    entry->addWidget(m_newTerm, 1);
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("addWatchTermButton"));
    m_add->setAccessibleName(QStringLiteral("Add watch term"));
    m_add->setAutoDefault(false);
    // The button starts disabled and stays disabled while the entry is blank or holds only spaces.
    m_add->setEnabled(false);
    entry->addWidget(m_add);
    layout->addLayout(entry);
    connect(m_newTerm, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_add->setEnabled(!text.trimmed().isEmpty()); });
    // Enter and the button take the same path, and add itself ignores blank text.
    connect(m_newTerm, &QLineEdit::returnPressed, this, &WatchlistTab::add);
    connect(m_add, &QPushButton::clicked, this, &WatchlistTab::add);

    m_list = new QWidget();
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    // m_list has no parent at this point; the scroll area takes it as its content.
    layout->addWidget(ViewStyle::verticalScroller(m_list, this), 1);

    m_settingsChanged = m_store.propertyChanged().settings.connect([this] { m_redraw.request(); });
    m_eventsChanged = m_store.propertyChanged().events.connect([this] { m_redraw.request(); });
    // The list is drawn once now; later changes arrive through the deferred redraw.
    redraw();
}

void WatchlistTab::add() {
    const QString term = m_newTerm->text().trimmed();
    if (term.isEmpty()) {
        return;
    }
    Settings settings = m_store.settings();
    auto& terms = settings.watchTerms;
    // A term that findTerm already finds is not added again, and the store is left untouched. The
    // entry is cleared in both cases.
    if (!Watchlist::findTerm(terms, term.toStdString())) {
        terms.push_back(term.toStdString());
        m_store.setSettings(std::move(settings));
        m_actions.settingsEdited();
    }
    m_newTerm->clear();
}

void WatchlistTab::remove(const std::string& term) {
    Settings settings = m_store.settings();
    // Removes every entry equal to the term.
    std::erase(settings.watchTerms, term);
    m_store.setSettings(std::move(settings));
    m_actions.settingsEdited();
}

void WatchlistTab::redraw() {
    // This also removes the trailing stretch left by the previous pass.
    ViewStyle::removeRowsLater(m_listLayout);
    for (const std::string& term : m_store.settings().watchTerms) {
        auto* row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("watchTermRow"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        auto* text = new LineLimitedLabel(ViewStyle::text(term), 1, QApplication::font(), row);
        text->setObjectName(QStringLiteral("term"));
        rowLayout->addWidget(text, 1);
        // Matches are counted against all stored events at every redraw, so the counts follow
        // event changes.
        const std::size_t count = Watchlist::countMatching(m_store.events(), term);
        QLabel* matches = ViewStyle::plainLabel(
            ViewStyle::text(IncidentText::currentIncidents(count)), ViewStyle::caption(), row);
        matches->setObjectName(QStringLiteral("matchCount"));
        ViewStyle::makeSecondary(matches);
        rowLayout->addWidget(matches);
        auto* removeButton =
            new SymbolButton(Symbols::Symbol::minusCircle, 14, QPalette::WindowText, row);
        removeButton->setObjectName(QStringLiteral("removeWatchTermButton"));
        removeButton->setAccessibleName(QStringLiteral("Remove ") + ViewStyle::text(term));
        // The term is captured by value because the reference points into a settings copy that a
        // later redraw replaces.
        connect(removeButton, &SymbolButton::clicked, this, [this, term] { remove(term); });
        rowLayout->addWidget(removeButton);
        m_listLayout->addWidget(row);
    }
    // The trailing stretch keeps the rows packed at the top.
    m_listLayout->addStretch();
}

} // namespace korvane
