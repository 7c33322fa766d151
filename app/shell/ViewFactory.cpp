/*
 * Creates the popover content and the two window views with new and returns them without an owner;
 * the caller takes ownership, for example by placing the widget in a window's layout. Each call
 * builds a fresh widget.
 */
#include "shell/ViewFactory.hpp"

#include "views/OnboardingWindow.hpp"
#include "views/PopoverView.hpp"
#include "views/SettingsWindow.hpp"

namespace korvane::ViewFactory {

QWidget* createPopover(EventStore& store, AppActions& actions, const Clock& clock) {
    return new PopoverView(store, actions, clock);
}

QWidget* createSettings(EventStore& store, Forwarder& forwarder, AppActions& actions,
                        const Clock& clock) {
    return new SettingsWindow(store, forwarder, actions, clock);
}

QWidget* createOnboarding(EventStore& store, AppActions& actions, const std::string& homeCountry,
                          std::function<void()> done) {
    return new OnboardingWindow(store, actions, homeCountry, std::move(done));
}

} // namespace korvane::ViewFactory
