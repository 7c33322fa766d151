/*
 * Builds one feed row: a clickable summary line (severity dot, headline, a metadata line and, for
 * pinned rows, a Dismiss button) and, while open, a details panel built from the current event.
 * showSummary refills the summary labels from m_event and the clock. setEvent reruns it and
 * rebuilds the details only when fields shown there changed. setOpen creates or drops m_details,
 * which is what isOpen tests, and animates its maximumHeight through animateHeight. Dismiss and
 * snooze go straight to the EventStore, while clicks, arrow keys and Delete are re-emitted as
 * signals for the popover to act on.
 */
#include "views/EventRow.hpp"

#include "present/IncidentText.hpp"
#include "present/ScoreDetails.hpp"
#include "present/SnoozeText.hpp"
#include "present/WhatChanged.hpp"
#include "scoring/Watchlist.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"
#include "views/CapsuleLabel.hpp"
#include "views/ClickableArea.hpp"
#include "views/ColorDot.hpp"
#include "views/DateText.hpp"
#include "views/LineLimitedLabel.hpp"
#include "views/LinkButton.hpp"
#include "views/SsvcCard.hpp"
#include "views/ViewStyle.hpp"
#include "views/WebLink.hpp"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Plain label in the secondary text style, used for the metadata pieces, the separators and the
// score lines.
QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = ViewStyle::plainLabel(text, font, parent);
    ViewStyle::makeSecondary(label);
    return label;
}

// The system fixed-pitch font at the size of the given font, so point columns line up. Qt reports
// -1 for whichever size unit a font was not given in, so the point size is copied when set and the
// pixel size otherwise.
QFont monospacedDigits(const QFont& font) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font.pointSizeF() > 0) {
        fixed.setPointSizeF(font.pointSizeF());
    } else {
        fixed.setPixelSize(font.pixelSize());
    }
    return fixed;
}

} // namespace

// Builds the widgets once with empty texts and fills them through showSummary at the end. A later
// setEvent refills the same widgets rather than rebuilding the row.
EventRow::EventRow(const CyberEvent& event, bool pinned, EventStore& store, AppActions& actions,
                   const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_event(event)
    , m_store(store)
    , m_actions(actions)
    , m_clock(clock) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(6);

    // The line's clicked, stepRequested and deleteRequested signals are forwarded below; the row
    // itself does not open on a click.
    auto* line = m_line = new ClickableArea(this);
    line->setObjectName(QStringLiteral("summaryLine"));
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(8);

    m_dot = new ColorDot(ViewStyle::severityColor(event.severity()), 4, line);
    lineLayout->addWidget(m_dot, 0, Qt::AlignTop);

    auto* textColumn = new QWidget(line);
    auto* textLayout = new QVBoxLayout(textColumn);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(3);
    QFont headlineFont = ViewStyle::callout();
    headlineFont.setWeight(QFont::Medium);
    m_headline = new LineLimitedLabel(QString(), 2, headlineFont, textColumn);
    m_headline->setObjectName(QStringLiteral("headline"));
    textLayout->addWidget(m_headline);

    auto* meta = new QHBoxLayout();
    meta->setSpacing(6);
    const QFont caption = ViewStyle::caption();
    // Severity in words too, never by the dot's colour alone.
    m_severity = secondaryLabel(QString(), caption, textColumn);
    m_severity->setObjectName(QStringLiteral("severity"));
    meta->addWidget(m_severity);
    meta->addWidget(secondaryLabel(QStringLiteral("·"), caption, textColumn));
    m_time = secondaryLabel(QString(), caption, textColumn);
    m_time->setObjectName(QStringLiteral("time"));
    meta->addWidget(m_time);
    meta->addWidget(secondaryLabel(QStringLiteral("·"), caption, textColumn));
    // One line, shortened rather than widening the row.
    m_sources = new LineLimitedLabel(QString(), 1, caption, textColumn);
    m_sources->setObjectName(QStringLiteral("sources"));
    ViewStyle::makeSecondary(m_sources);
    meta->addWidget(m_sources, 1);
    m_confirmation = new CapsuleLabel(ViewStyle::smallCaption(), 5, 1, textColumn);
    m_confirmation->setObjectName(QStringLiteral("confirmation"));
    meta->addWidget(m_confirmation);
    m_watched = new CapsuleLabel(ViewStyle::smallCaption(), 5, 1, textColumn);
    m_watched->setObjectName(QStringLiteral("watchedBadge"));
    // The text is fixed here; showSummary decides whether the badge is shown.
    m_watched->setText(QStringLiteral("Watched"));
    m_watched->setAccessibleName(QStringLiteral("Watched: names one of your watch terms"));
    meta->addWidget(m_watched);
    textLayout->addLayout(meta);
    lineLayout->addWidget(textColumn, 1);

    // Only pinned rows get a Dismiss button. Its click dismisses in the store directly, whereas
    // Delete on the summary line goes out as dismissRequested for the popover to handle.
    if (pinned) {
        auto* dismiss = m_dismiss = new QPushButton(tr("Dismiss"), line);
        dismiss->setObjectName(QStringLiteral("dismissButton"));
        dismiss->setFont(ViewStyle::caption());
        dismiss->setAutoDefault(false);
        QPalette tint = dismiss->palette();
        // A red deep enough for white text to read on it, also where the style lightens it.
        tint.setColor(QPalette::Button, ViewStyle::readable(ViewStyle::red(), Qt::white, 9.0));
        tint.setColor(QPalette::ButtonText, Qt::white);
        dismiss->setPalette(tint);
        // Reads m_event.id at click time, so it still holds after setEvent replaces the event.
        connect(dismiss, &QPushButton::clicked, this, [this] { m_store.dismiss(m_event.id); });
        lineLayout->addWidget(dismiss, 0, Qt::AlignTop);
    }
    layout->addWidget(line);
    connect(line, &QAbstractButton::clicked, this,
            [this] { emit clicked(QString::fromStdString(m_event.id)); });
    connect(line, &ClickableArea::stepRequested, this, &EventRow::stepRequested);
    connect(line, &ClickableArea::deleteRequested, this,
            [this] { emit dismissRequested(QString::fromStdString(m_event.id)); });

    // Must come after every summary widget exists, since it writes to all of them and to m_line's
    // accessible texts.
    showSummary();
}

// Re-reads every summary field from m_event and takes a fresh clock reading, so each call also
// updates the relative time. describe runs last so the spoken name matches the new texts.
void EventRow::showSummary() {
    m_dot->setColor(ViewStyle::severityColor(m_event.severity()));
    m_headline->setText(ViewStyle::text(m_event.headline));
    m_time->setText(DateText::relative(m_event.raisedAt, m_clock.now()));
    m_sources->setText(ViewStyle::text(IncidentText::sources(m_event.sourceNames())));
    m_confirmation->setText(ViewStyle::text(ConfirmationInfo::label(m_event.confirmation)));
    // The badge is hidden unless Watchlist matches this event.
    m_watched->setVisible(Watchlist::isWatched(m_event));
    m_severity->setText(ViewStyle::text(std::string(SeverityInfo::label(m_event.severity()))));
    describe();
}

// One action per SnoozeText choice, each capturing its own duration by value. Because the row is
// the actions' context object, their handlers are dropped once the row is destroyed. The menu is
// owned by the given parent.
QMenu* EventRow::snoozeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("snoozeMenu"));
    for (const auto& choice : SnoozeText::choices()) {
        const auto duration = choice.duration;
        menu->addAction(QStringLiteral("Snooze for ") + ViewStyle::text(std::string(choice.label)),
                        this, [this, duration] { m_store.snooze(m_event.id, duration); });
    }
    return menu;
}

// Builds a fresh menu on every right-click. WA_DeleteOnClose frees it once it closes, so repeated
// right-clicks do not pile up menus under the row. popup does not block.
void EventRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = snoozeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Returns nullptr when WhatChanged::since reports nothing, and buildDetails then adds no section.
// The heading names the severities when the rating rose and is neutral otherwise. Each change line
// follows on its own line of the same label.
QWidget* EventRow::buildWhatChanged(QWidget* parent) {
    const auto change = WhatChanged::since(m_event);
    if (!change) {
        return nullptr;
    }
    QStringList lines;
    if (change->rose()) {
        lines << QStringLiteral("Went up: ") + ViewStyle::text(WhatChanged::severities(*change));
    } else {
        lines << QStringLiteral("Since you last looked:");
    }
    for (const std::string& line : change->lines) {
        lines << ViewStyle::text(line);
    }
    QLabel* label = ViewStyle::plainLabel(lines.join(u'\n'), ViewStyle::caption(), parent);
    label->setObjectName(QStringLiteral("whatChanged"));
    label->setWordWrap(true);
    return label;
}

// The accessible name is the spoken summary with the spoken relative time. The description depends
// on isOpen, so this must run after every open or close as well as after every summary refresh.
void EventRow::describe() {
    m_line->setAccessibleName(ViewStyle::text(IncidentText::spokenSummary(
        m_event, DateText::spoken(m_event.raisedAt, m_clock.now()).toStdString())));
    m_line->setAccessibleDescription(
        isOpen() ? tr("Details shown. Enter hides them.")
                 : tr("Enter shows why it was rated so. Delete dismisses it."));
    if (m_dismiss) {
        m_dismiss->setAccessibleDescription(tr("Dismiss this incident"));
    }
}

QWidget* EventRow::summaryLine() const {
    return m_line;
}

// With the row closed the chain holds only the line and, if pinned, Dismiss. With it open, every
// QAbstractButton under the details is appended in findChildren order. That search is recursive,
// so it includes the score toggle, the article link, Snooze and any buttons inside the SSVC card.
std::vector<QWidget*> EventRow::focusChain() const {
    std::vector<QWidget*> chain{m_line};
    if (m_dismiss) {
        chain.push_back(m_dismiss);
    }
    if (m_details) {
        for (QAbstractButton* button : m_details->findChildren<QAbstractButton*>()) {
            chain.push_back(button);
        }
    }
    return chain;
}

// detailsChanged compares only the fields the details show, and it must be computed before m_event
// is overwritten. When the row is open and those fields differ, a new panel takes the old one's
// place in the layout. The old panel is hidden and deleted later, so a click handler running
// inside it is not destroyed under itself.
void EventRow::setEvent(const CyberEvent& event) {
    const bool detailsChanged = event.summary != m_event.summary ||
                                event.breakdown != m_event.breakdown || event.url != m_event.url ||
                                event.seenScore != m_event.seenScore;
    m_event = event;
    showSummary();
    if (m_details && detailsChanged) {
        QWidget* old = m_details;
        // The argument is evaluated before buildDetails reassigns m_scoreDetails, so it reads the
        // old panel's state and keeps the score section open or closed as the user left it.
        m_details = buildDetails(!m_scoreDetails->isHidden());
        layout()->replaceWidget(old, m_details);
        old->hide();
        old->deleteLater();
    }
}

// Does nothing when the row is already in the requested state. Opening builds the details with the
// score section collapsed and appends them below the summary line. Closing clears m_details at
// once, so isOpen turns false and a quick re-open builds a fresh panel while the old one is still
// animating away.
void EventRow::setOpen(bool open, bool animated) {
    if (open == isOpen()) {
        return;
    }
    if (open) {
        m_details = buildDetails(false);
        layout()->addWidget(m_details);
        if (animated) {
            // Measures at no less than the row's width, so wrapped labels give their real height.
            // For example, with a 300 px row and a 250 px hint, the height is heightForWidth(300).
            const int width = qMax(this->width(), m_details->sizeHint().width());
            const int height = m_details->hasHeightForWidth() ? m_details->heightForWidth(width)
                                                              : m_details->sizeHint().height();
            animateHeight(m_details, 0, height, false);
        }
        describe();
        return;
    }
    // Takes the old pointer and nulls m_details in one step.
    QWidget* closing = std::exchange(m_details, nullptr);
    // The score section lived inside the closing panel, so the pointer must not outlive it.
    m_scoreDetails = nullptr;
    if (animated) {
        animateHeight(closing, closing->height(), 0, true);
    } else {
        closing->hide();
        closing->deleteLater();
    }
    describe();
}

// Stopping the previous animation fires its stateChanged handler, which finishes that target by
// removing it or lifting its height cap. Because each animation deletes itself when stopped, the
// QPointer m_animation then reads null. The handler's context is the target, so the connection
// ends if the target is deleted first.
void EventRow::animateHeight(QWidget* target, int from, int to, bool removeWhenDone) {
    if (m_animation) {
        m_animation->stop();
    }
    // Applying the start height before the animation starts keeps the target from showing for a
    // frame at full height.
    target->setMaximumHeight(from);
    auto* animation = new QPropertyAnimation(target, "maximumHeight", this);
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // Also when stopped early by the next click, so no half-open details stay behind.
    connect(animation, &QAbstractAnimation::stateChanged, target,
            [target, removeWhenDone](QAbstractAnimation::State state) {
                if (state != QAbstractAnimation::Stopped) {
                    return;
                }
                if (removeWhenDone) {
                    target->hide();
                    target->deleteLater();
                } else {
                    // After opening, the height cap is lifted so later content changes can still
                    // grow the panel.
                    target->setMaximumHeight(QWIDGETSIZE_MAX);
                }
            });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Sections are added in a fixed order, each optional one only when it has data: the summary (three
// lines at most), what changed, why it was rated so, and the SSVC card. The score disclosure and
// Snooze always appear, and the article link appears only for a parseable web URL. As a side
// effect this sets m_scoreDetails to the new score panel.
QWidget* EventRow::buildDetails(bool scoreDetailsOpen) {
    auto* details = new QWidget(this);
    details->setObjectName(QStringLiteral("details"));
    auto* layout = new QVBoxLayout(details);
    // Under the headline: past the dot and the spacing after it.
    layout->setContentsMargins(17, 0, 0, 0);
    layout->setSpacing(8);
    const QFont caption = ViewStyle::caption();

    if (!m_event.summary.empty()) {
        auto* summary = new LineLimitedLabel(ViewStyle::text(m_event.summary), 3, caption, details);
        summary->setObjectName(QStringLiteral("summaryText"));
        layout->addWidget(summary);
    }
    if (QWidget* changed = buildWhatChanged(details)) {
        layout->addWidget(changed);
    }
    if (const std::string whyRated = IncidentText::whyRated(m_event); !whyRated.empty()) {
        QLabel* why = secondaryLabel(ViewStyle::text(whyRated), caption, details);
        why->setObjectName(QStringLiteral("whyLine"));
        why->setWordWrap(true);
        layout->addWidget(why);
    }
    if (const auto ssvc = SSVCCard::rows(m_event); !ssvc.empty()) {
        auto* card = new SsvcCard(ssvc, details);
        connect(card, &SsvcCard::linkActivated, this,
                [this](const QString& url) { m_actions.openURL(url); });
        layout->addWidget(card);
    }

    auto* disclosure = new QWidget(details);
    auto* disclosureLayout = new QVBoxLayout(disclosure);
    disclosureLayout->setContentsMargins(0, 0, 0, 0);
    disclosureLayout->setSpacing(0);
    auto* toggle = new QToolButton(disclosure);
    toggle->setObjectName(QStringLiteral("scoreDetailsToggle"));
    toggle->setText(QString::fromUtf8(ScoreDetails::title));
    toggle->setFont(caption);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(scoreDetailsOpen ? Qt::DownArrow : Qt::RightArrow);
    toggle->setAccessibleDescription(tr("Shows or hides the points behind the severity"));
    disclosureLayout->addWidget(toggle, 0, Qt::AlignLeft);
    m_scoreDetails = buildScoreDetails(disclosure);
    m_scoreDetails->setVisible(scoreDetailsOpen);
    disclosureLayout->addWidget(m_scoreDetails);
    QWidget* scoreDetails = m_scoreDetails;
    // The click reads isHidden each time, so the arrow and the visibility stay in step. Using the
    // score panel as context ties the connection to that panel's lifetime.
    connect(toggle, &QToolButton::clicked, scoreDetails, [toggle, scoreDetails] {
        const bool show = scoreDetails->isHidden();
        toggle->setArrowType(show ? Qt::DownArrow : Qt::RightArrow);
        scoreDetails->setVisible(show);
    });
    layout->addWidget(disclosure);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(12);
    if (WebLink::parse(QString::fromStdString(m_event.url))) {
        auto* open = new LinkButton(tr("Open article"), caption, QPalette::Link, details);
        open->setObjectName(QStringLiteral("openArticle"));
        open->setAccessibleDescription(tr("Opens the article in the web browser"));
        connect(open, &LinkButton::clicked, this,
                [this] { m_actions.openURL(QString::fromStdString(m_event.url)); });
        actions->addWidget(open);
    }
    auto* snooze = new QToolButton(details);
    snooze->setObjectName(QStringLiteral("snoozeButton"));
    snooze->setText(QStringLiteral("Snooze"));
    snooze->setAccessibleName(QStringLiteral("Snooze this incident"));
    snooze->setFont(caption);
    snooze->setAutoRaise(true);
    snooze->setPopupMode(QToolButton::InstantPopup);
    // Parented to the button, so the menu goes away with the details panel.
    snooze->setMenu(snoozeMenu(snooze));
    actions->addWidget(snooze);
    actions->addStretch();
    layout->addLayout(actions);
    return details;
}

// Takes one widget per ScoreDetails line, scored against the rules of the store's pipeline engine.
// Term lines put the text on the left and the points on the right in fixed-pitch digits. The total
// line is demi-bold, and any other kind is a plain secondary line.
QWidget* EventRow::buildScoreDetails(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("scoreDetails"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    const QFont font = ViewStyle::smallCaption();
    QFont totalFont = font;
    totalFont.setWeight(QFont::DemiBold);
    const Rules& rules = m_store.pipeline().engine().rules();
    for (const ScoreDetails::Line& line : ScoreDetails::lines(m_event.breakdown, &rules)) {
        const QString text = ViewStyle::text(line.text);
        switch (line.kind) {
        case ScoreDetails::Line::Kind::term: {
            auto* row = new QHBoxLayout();
            row->addWidget(secondaryLabel(text, font, box));
            row->addStretch();
            row->addWidget(
                secondaryLabel(ViewStyle::text(line.points), monospacedDigits(font), box));
            layout->addLayout(row);
            break;
        }
        case ScoreDetails::Line::Kind::total:
            layout->addWidget(secondaryLabel(text, totalFont, box));
            break;
        // Covers every kind other than term and total.
        default:
            layout->addWidget(secondaryLabel(text, font, box));
        }
    }
    return box;
}

} // namespace korvane
