#pragma once

#include <QComboBox>
#include <string>

namespace korvane {

// Every known country by name, in name order; selects a country code.
class CountryPicker : public QComboBox {
    Q_OBJECT
public:
    explicit CountryPicker(QWidget* parent = nullptr);

    std::string code() const;
    // Selects the code without emitting codeChosen; an unknown code selects nothing.
    void setCode(const std::string& code);

signals:
    // The user chose a country.
    void codeChosen(const std::string& code);
};

} // namespace korvane
