#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvane {

class AppActions;
class CountryPicker;
class EventStore;

// The first-run window: home country and login item, then "Start". Built afresh each time it is
// shown.
class OnboardingWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 420;
    static constexpr int contentHeight = 330;

    // The country choice starts at homeCountry (the default from the user's locale). done closes
    // the window; "Start" calls it once the choices are saved.
    OnboardingWindow(EventStore& store, AppActions& actions, const std::string& homeCountry,
                     std::function<void()> done, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void start();

    EventStore& m_store;
    AppActions& m_actions;
    std::function<void()> m_done;
    std::optional<QString> m_error;

    CountryPicker* m_country;
    QCheckBox* m_login;
    QLabel* m_errorLabel;
    QPushButton* m_start;
};

} // namespace korvane
