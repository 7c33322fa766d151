#pragma once

#include "present/SSVCCard.hpp"

#include <QWidget>
#include <vector>

namespace korvane {

// CISA's SSVC decision on each CVE of an incident: a coloured pill with the decision, the
// decision points in words, when CISA decided, and a link to the CVE record.
class SsvcCard : public QWidget {
    Q_OBJECT
public:
    explicit SsvcCard(const std::vector<SSVCCard::Row>& rows, QWidget* parent = nullptr);

signals:
    // A CVE record link was clicked.
    void linkActivated(const QString& url);
};

} // namespace korvane
