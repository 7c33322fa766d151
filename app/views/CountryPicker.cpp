/*
 * Lists every region by name, carrying its code as item data.
 */
#include "views/CountryPicker.hpp"

#include "model/Region.hpp"

#include <QSignalBlocker>

namespace korvane {

CountryPicker::CountryPicker(QWidget* parent)
    : QComboBox(parent) {
    for (const std::string& code : Region::sortedCodes()) {
        addItem(QString::fromStdString(Region::name(code)), QString::fromStdString(code));
    }
    // Only the user's choice emits codeChosen.
    connect(this, &QComboBox::activated, this, [this] { emit codeChosen(code()); });
}

std::string CountryPicker::code() const {
    return currentData().toString().toStdString();
}

void CountryPicker::setCode(const std::string& code) {
    // setCode emits nothing. An unknown code makes findData return -1, which leaves no item
    // selected.
    const QSignalBlocker blocker(this);
    setCurrentIndex(findData(QString::fromStdString(code)));
}

} // namespace korvane
