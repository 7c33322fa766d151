#pragma once

#include <QWidget>
#include <memory>
#include <string>

namespace korvane {

class AppActions;
class Clock;
class EventStore;
class Forwarder;

// The settings window (created once, then reused) and the first-run window (built afresh each
// time). Closing either only hides it; the program goes on.
class WindowManager {
public:
    // The first-run window offers homeCountry, the default from the user's locale.
    WindowManager(EventStore& store, Forwarder& forwarder, AppActions& actions, const Clock& clock,
                  std::string homeCountry);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    void showSettings();
    void showSources();
    void showOnboarding();

    QWidget* settingsWindow() const { return m_settingsWindow.get(); }
    QWidget* onboardingWindow() const { return m_onboardingWindow.get(); }

private:
    EventStore& m_store;
    Forwarder& m_forwarder;
    AppActions& m_actions;
    const Clock& m_clock;
    std::string m_homeCountry;
    std::unique_ptr<QWidget> m_settingsWindow;
    std::unique_ptr<QWidget> m_onboardingWindow;
};

} // namespace korvane
