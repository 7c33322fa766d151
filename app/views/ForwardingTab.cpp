/*
 * Lists the Forwarder's targets, each with its kind, masked address, lowest forwarded severity, a
 * test button, a remove button and a status line. Adding first checks TargetAddress::problem, then
 * calls Forwarder::add, which may refuse with a message. m_testing holds the URLs with a test in
 * flight. An entry is added on Send test and removed when that URL's test result arrives or the
 * target is removed. Forwarder changes and finished tests request a deferred redraw that rebuilds
 * every row.
 */
#include "views/ForwardingTab.hpp"

#include "forward/Forwarder.hpp"
#include "forward/TargetAddress.hpp"
#include "views/DateText.hpp"
#include "views/LineLimitedLabel.hpp"
#include "views/SymbolButton.hpp"
#include "views/ViewStyle.hpp"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The critical entry reads "Critical only"; every other entry reads as that severity and above.
QString minimumText(Severity severity) {
    return severity == Severity::critical
               ? ForwardingTab::tr("Critical only")
               : ForwardingTab::tr("%1 and above")
                     .arg(ViewStyle::text(std::string(SeverityInfo::label(severity))));
}

// A picker of the lowest severity a target receives; its item data is the severity's raw value.
QComboBox* minimumPicker(Severity selected, QWidget* parent) {
    // Selection uses the severity's number as the row index, so the items must be added in number
    // order starting from 0.
    auto* picker = new QComboBox(parent);
    for (const Severity severity : SeverityInfo::allCases) {
        picker->addItem(minimumText(severity), SeverityInfo::number(severity));
    }
    picker->setCurrentIndex(SeverityInfo::number(selected));
    return picker;
}

// Falls back to high when the item data maps to no severity.
Severity pickedMinimum(const QComboBox* picker) {
    return SeverityInfo::fromNumber(picker->currentData().toInt()).value_or(Severity::high);
}

// Trimming lets a pasted address with surrounding spaces pass the checks, and it is stored without
// the spaces.
std::string trimmedAddress(const QString& text) {
    return text.trimmed().toStdString();
}

} // namespace

ForwardingTab::ForwardingTab(Forwarder& forwarder, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_forwarder(forwarder)
    , m_clock(clock)
    , m_redraw(this, [this] { redraw(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    QLabel* note = ViewStyle::plainLabel(
        tr("Send incidents to your phone or a team channel: an ntfy topic, or a "
           "webhook (Slack, Discord or any service that takes JSON). Addresses are "
           "kept in a file only you can read."),
        ViewStyle::callout(), this);
    note->setWordWrap(true);
    ViewStyle::makeSecondary(note);
    layout->addWidget(note);

    m_problem = ViewStyle::plainLabel(QString(), ViewStyle::caption(), this);
    m_problem->setObjectName(QStringLiteral("forwardingProblem"));
    m_problem->setWordWrap(true);
    ViewStyle::setTextColor(m_problem, ViewStyle::red());
    layout->addWidget(m_problem);

    auto* entry = new QHBoxLayout();
    m_newURL = new QLineEdit(this);
    m_newURL->setObjectName(QStringLiteral("targetURL"));
    m_newURL->setPlaceholderText(QStringLiteral("https://ntfy.sh/your-topic"));
    m_newURL->setAccessibleName(tr("Target address"));
    m_newURL->setAccessibleDescription(tr("An ntfy topic or a webhook address"));
    entry->addWidget(m_newURL, 1);
    m_newMinimum = minimumPicker(Severity::high, this);
    m_newMinimum->setObjectName(QStringLiteral("newMinimum"));
    m_newMinimum->setAccessibleName(tr("Lowest severity forwarded"));
    entry->addWidget(m_newMinimum);
    m_add = new QPushButton(tr("Add"), this);
    m_add->setObjectName(QStringLiteral("addTargetButton"));
    m_add->setAccessibleDescription(tr("Adds the forwarding target"));
    m_add->setAutoDefault(false);
    m_add->setEnabled(false);
    entry->addWidget(m_add);
    layout->addLayout(entry);
    // Editing the address re-evaluates the Add button and hides any earlier refusal.
    connect(m_newURL, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_add->setEnabled(!TargetAddress::problem(trimmedAddress(text)));
        m_addError->hide();
    });
    connect(m_newURL, &QLineEdit::returnPressed, this, &ForwardingTab::add);
    connect(m_add, &QPushButton::clicked, this, &ForwardingTab::add);

    m_addError = ViewStyle::plainLabel(QString(), ViewStyle::caption(), this);
    m_addError->setObjectName(QStringLiteral("addTargetError"));
    ViewStyle::setTextColor(m_addError, ViewStyle::red());
    m_addError->hide();
    layout->addWidget(m_addError);

    m_empty = ViewStyle::plainLabel(tr("No forwarding targets yet."), QApplication::font(), this);
    m_empty->setObjectName(QStringLiteral("noTargets"));
    ViewStyle::makeSecondary(m_empty);
    layout->addWidget(m_empty);

    m_list = new QWidget();
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ViewStyle::verticalScroller(m_list, this), 1);

    // Only test results for a URL this tab is tracking cause a redraw here. The erase also ends
    // that test's "Sending" state. Other deliveries are left to the changed notice.
    m_changed = m_forwarder.changed().connect([this] { m_redraw.request(); });
    m_delivered = m_forwarder.delivered().connect([this](const DeliveryResult& result) {
        if (result.test && m_testing.erase(result.url) > 0) {
            m_redraw.request();
        }
    });
    redraw();
}

// On refusal the message is shown and the text is kept. On success the field is cleared, and the
// new row arrives through the Forwarder's changed notice.
void ForwardingTab::add() {
    const std::string url = trimmedAddress(m_newURL->text());
    if (TargetAddress::problem(url)) {
        return;
    }
    if (const auto refused = m_forwarder.add(url, pickedMinimum(m_newMinimum))) {
        m_addError->setText(ViewStyle::text(*refused));
        m_addError->show();
        return;
    }
    m_newURL->clear();
}

// Precedence: a test in flight first, then the last error (with its relative time when known),
// then the last send, then "Nothing sent yet". For example, a target with an error and a running
// test shows "Sending a test…".
QString ForwardingTab::statusText(const ForwardTarget& target) const {
    const TimePoint now = m_clock.now();
    if (m_testing.contains(target.url)) {
        return tr("Sending a test…");
    }
    if (target.lastError) {
        const QString error = ViewStyle::text(*target.lastError);
        return target.lastErrorAt
                   ? tr("Failed %1: %2").arg(DateText::relative(*target.lastErrorAt, now), error)
                   : tr("Failed: %1").arg(error);
    }
    if (target.lastSentAt) {
        return tr("Last sent %1").arg(DateText::relative(*target.lastSentAt, now));
    }
    return tr("Nothing sent yet");
}

// The URL is copied into a local string so each handler captures it by value instead of referring
// into the target list, which a redraw replaces.
QWidget* ForwardingTab::buildRow(const ForwardTarget& target) {
    auto* row = new QWidget(m_list);
    row->setObjectName(QStringLiteral("targetRow"));
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 4, 0, 4);
    rowLayout->setSpacing(2);

    auto* top = new QHBoxLayout();
    QLabel* kind =
        ViewStyle::plainLabel(ViewStyle::text(std::string(ForwardKindInfo::label(target.kind))),
                              ViewStyle::caption(), row);
    ViewStyle::makeSecondary(kind);
    top->addWidget(kind);
    auto* address = new LineLimitedLabel(ViewStyle::text(TargetAddress::masked(target.url)), 1,
                                         QApplication::font(), row);
    address->setObjectName(QStringLiteral("address"));
    address->setElideMode(Qt::ElideMiddle);
    top->addWidget(address, 1);

    const std::string url = target.url;
    QComboBox* minimum = minimumPicker(target.minimum, row);
    minimum->setObjectName(QStringLiteral("targetMinimum"));
    minimum->setAccessibleName(tr("Lowest severity forwarded"));
    // activated fires only on a user choice, not on setCurrentIndex, so building the picker does
    // not write back to the Forwarder.
    connect(minimum, &QComboBox::activated, this,
            [this, url, minimum] { m_forwarder.setMinimum(url, pickedMinimum(minimum)); });
    top->addWidget(minimum);
    auto* test = new QPushButton(tr("Send test"), row);
    test->setObjectName(QStringLiteral("sendTestButton"));
    test->setAccessibleDescription(tr("Sends a test message to this target"));
    test->setAutoDefault(false);
    // Disabled while this URL's test is in flight, until the redraw that follows its result.
    test->setEnabled(!m_testing.contains(url));
    // The URL enters m_testing before sendTest, so a result reported during that call still finds
    // it.
    connect(test, &QPushButton::clicked, this, [this, url] {
        m_testing.insert(url);
        m_forwarder.sendTest(url);
        m_redraw.request();
    });
    top->addWidget(test);
    auto* remove = new SymbolButton(Symbols::Symbol::minusCircle, 14, QPalette::WindowText, row);
    remove->setObjectName(QStringLiteral("removeTargetButton"));
    remove->setAccessibleName(tr("Remove target"));
    remove->setAccessibleDescription(tr("Stops forwarding to this target"));
    // Dropping the URL from m_testing keeps a target re-added later from looking busy.
    connect(remove, &SymbolButton::clicked, this, [this, url] {
        m_testing.erase(url);
        m_forwarder.remove(url);
    });
    top->addWidget(remove);
    rowLayout->addLayout(top);

    auto* status = new LineLimitedLabel(statusText(target), 2, ViewStyle::caption(), row);
    status->setObjectName(QStringLiteral("targetStatus"));
    // The status is red only while no test is running, matching statusText, which hides the error
    // during a test.
    if (target.lastError && !m_testing.contains(url)) {
        ViewStyle::setTextColor(status, ViewStyle::red());
    } else {
        ViewStyle::makeSecondary(status);
    }
    rowLayout->addWidget(status);
    return row;
}

// Rebuilds from scratch. The problem label is shown only while the Forwarder reports a problem,
// and the empty note only when there are no targets.
void ForwardingTab::redraw() {
    ViewStyle::removeRowsLater(m_listLayout);
    const auto problem = m_forwarder.problem();
    m_problem->setVisible(problem.has_value());
    m_problem->setText(problem ? ViewStyle::text(*problem) : QString());
    m_empty->setVisible(m_forwarder.targets().empty());
    for (const ForwardTarget& target : m_forwarder.targets()) {
        m_listLayout->addWidget(buildRow(target));
    }
    m_listLayout->addStretch();
}

} // namespace korvane
