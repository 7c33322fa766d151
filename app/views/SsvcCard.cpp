/*
 * Lays out a bold title above one row widget per SSVC row, in the order given. Each row's top line
 * has a DecisionPill in the row's colour, the CVE id and a link button. A click on the link
 * re-emits the row's record URL through the card's linkActivated signal. Below come a wrapped line
 * of decision points and, when there is anything to show, a small line with the decision date and
 * the KEV text.
 */
#include "views/SsvcCard.hpp"

#include "views/LinkButton.hpp"
#include "views/ViewStyle.hpp"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The decision on a filled capsule in its colour, white text.
class DecisionPill : public QLabel {
public:
    DecisionPill(const QString& text, QColor colour, const QFont& font, QWidget* parent)
        : QLabel(text, parent)
        , m_colour(colour) {
        setTextFormat(Qt::PlainText);
        QFont bold = font;
        bold.setBold(true);
        setFont(bold);
        // The margins give the capsule room around the text, and the fixed size policy keeps the
        // pill as wide as its text.
        setContentsMargins(7, 1, 7, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_colour);
            const QRectF r = QRectF(rect());
            // A corner radius of half the height turns both ends into semicircles.
            painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor m_colour;
};

QLabel* secondary(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = ViewStyle::plainLabel(text, font, parent);
    ViewStyle::makeSecondary(label);
    label->setWordWrap(true);
    return label;
}

QWidget* rowWidget(const SSVCCard::Row& row, SsvcCard* card) {
    const QFont caption = ViewStyle::caption();
    auto* box = new QWidget(card);
    box->setObjectName(QStringLiteral("ssvcRow"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    const QString decision = ViewStyle::text(row.decisionName);
    auto* pill = new DecisionPill(decision, QColor::fromRgb(row.colour), caption, box);
    pill->setObjectName(QStringLiteral("ssvcDecision"));
    pill->setAccessibleName(SsvcCard::tr("CISA decision: %1").arg(decision));
    top->addWidget(pill);
    top->addWidget(ViewStyle::plainLabel(ViewStyle::text(row.cve), caption, box));
    top->addStretch(1);
    auto* link = new LinkButton(SsvcCard::tr("CVE record"), caption, QPalette::Link, box);
    link->setAccessibleDescription(SsvcCard::tr("Opens the CVE record in the web browser"));
    link->setObjectName(QStringLiteral("ssvcRecordLink"));
    const QString url = ViewStyle::text(row.recordURL);
    // The URL is captured by value, so the slot still works after row is gone. The card is the
    // context object, so the connection ends with the card.
    QObject::connect(link, &LinkButton::clicked, card,
                     [card, url] { emit card->linkActivated(url); });
    top->addWidget(link);
    layout->addLayout(top);

    QString points;
    for (const std::string& point : row.points) {
        // Points are joined with a middle dot. With no points the label is left empty.
        points += (points.isEmpty() ? QString() : QStringLiteral(" · ")) + ViewStyle::text(point);
    }
    QLabel* pointsLabel = secondary(points, caption, box);
    pointsLabel->setObjectName(QStringLiteral("ssvcPoints"));
    layout->addWidget(pointsLabel);
    QString when = ViewStyle::text(row.decided);
    // The decision date and the KEV text share one line, and an empty part is left out. If both
    // are empty, no label is added.
    if (!row.kev.empty()) {
        when += (when.isEmpty() ? QString() : QStringLiteral(" · ")) + ViewStyle::text(row.kev);
    }
    if (!when.isEmpty()) {
        layout->addWidget(secondary(when, ViewStyle::smallCaption(), box));
    }
    return box;
}

} // namespace

SsvcCard::SsvcCard(const std::vector<SSVCCard::Row>& rows, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ssvcCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QFont titleFont = ViewStyle::caption();
    titleFont.setBold(true);
    layout->addWidget(ViewStyle::plainLabel(QStringLiteral("CISA SSVC"), titleFont, this));
    for (const SSVCCard::Row& row : rows) {
        layout->addWidget(rowWidget(row, this));
    }
}

} // namespace korvane
