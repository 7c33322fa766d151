#pragma once

#include "forward/DeliveryQueue.hpp"
#include "runtime/Clock.hpp"
#include "runtime/Signal.hpp"
#include "views/DeferredRedraw.hpp"

#include <QWidget>
#include <set>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class Forwarder;
struct ForwardTarget;

// Forwarding: the ntfy topics and webhooks that receive incidents, each with the lowest severity
// it receives, its last result (a failure stays here, never a pop-up) and a "Send test" button.
// Addresses hold secrets, so rows show them masked.
class ForwardingTab : public QWidget {
    Q_OBJECT
public:
    ForwardingTab(Forwarder& forwarder, const Clock& clock, QWidget* parent = nullptr);

private:
    void add();
    void redraw();
    QWidget* buildRow(const ForwardTarget& target);
    QString statusText(const ForwardTarget& target) const;

    Forwarder& m_forwarder;
    const Clock& m_clock;

    QLabel* m_problem = nullptr;
    QLineEdit* m_newURL = nullptr;
    QComboBox* m_newMinimum = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_addError = nullptr;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_list = nullptr;
    // Targets whose test is under way.
    std::set<std::string> m_testing;

    DeferredRedraw m_redraw;
    Connection m_changed;
    Connection m_delivered;
};

} // namespace korvane
