#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace korvane {

class AppActions;
class Clock;
class EventStore;
class Forwarder;

// The content of the popover and of the two windows; the shell hosts whatever these return.
namespace ViewFactory {

QWidget* createPopover(EventStore& store, AppActions& actions, const Clock& clock);
QWidget* createSettings(EventStore& store, Forwarder& forwarder, AppActions& actions,
                        const Clock& clock);
// Starts from homeCountry; done closes the onboarding window.
QWidget* createOnboarding(EventStore& store, AppActions& actions, const std::string& homeCountry,
                          std::function<void()> done);

} // namespace ViewFactory

} // namespace korvane
