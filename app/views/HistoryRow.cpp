/*
 * Lays one history row out left to right: a severity dot pinned to the top, a headline of at most
 * two lines above a caption with the severity and date, and when restorable a "Restore" button
 * whose click is passed on as restoreRequested. The row's accessible name is a spoken summary of
 * the incident.
 */
#include "views/HistoryRow.hpp"

#include "present/IncidentText.hpp"

#include "views/ColorDot.hpp"
#include "views/DateText.hpp"
#include "views/LineLimitedLabel.hpp"
#include "views/ViewStyle.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

HistoryRow::HistoryRow(const CyberEvent& event, TimePoint now, bool restorable, QWidget* parent)
    : ClickableArea(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(9);

    layout->addWidget(new ColorDot(ViewStyle::severityColor(event.severity()), 5, this), 0,
                      Qt::AlignTop);

    auto* textLayout = new QVBoxLayout();
    textLayout->setSpacing(2);
    // Two lines at most; a longer headline ends in an ellipsis on the second line.
    auto* headline =
        new LineLimitedLabel(ViewStyle::text(event.headline), 2, ViewStyle::callout(), this);
    headline->setObjectName(QStringLiteral("headline"));
    textLayout->addWidget(headline);
    QLabel* meta = ViewStyle::plainLabel(
        ViewStyle::text(std::string(SeverityInfo::label(event.severity()))) +
            QStringLiteral(" · ") + DateText::historyDate(event.raisedAt, now),
        ViewStyle::caption(), this);
    meta->setObjectName(QStringLiteral("meta"));
    ViewStyle::makeSecondary(meta);
    textLayout->addWidget(meta);
    layout->addLayout(textLayout, 1);

    if (restorable) {
        auto* restore = new QPushButton(tr("Restore"), this);
        restore->setObjectName(QStringLiteral("restoreButton"));
        restore->setAccessibleName(tr("Restore %1").arg(ViewStyle::text(event.headline)));
        restore->setFont(ViewStyle::caption());
        // Keeps the button from acting as a default button that takes Return while it has focus.
        restore->setAutoDefault(false);
        connect(restore, &QPushButton::clicked, this, &HistoryRow::restoreRequested);
        layout->addWidget(restore, 0, Qt::AlignVCenter);
    }
    using namespace std::chrono_literals;
    // Within a day the date is read out in the spoken form; an incident raised 30 hours ago is
    // read with the same date text the caption shows.
    const QString when = now - event.raisedAt < 24h ? DateText::spoken(event.raisedAt, now)
                                                    : DateText::historyDate(event.raisedAt, now);
    setAccessibleName(ViewStyle::text(IncidentText::spokenSummary(event, when.toStdString())));
    // The description only tells screen-reader users what Enter does; the activation itself is
    // ClickableArea's.
    setAccessibleDescription(tr("Enter opens the article in the web browser"));
}

} // namespace korvane
