#pragma once

#include <QWidget>
#include <functional>

namespace korvane {

class AppActions;
class EventStore;

// The content of the popover and of the two windows; the shell hosts whatever these return.
namespace ViewFactory {

QWidget* createPopover(EventStore& store, AppActions& actions);
QWidget* createSettings(EventStore& store, AppActions& actions);
// done closes the onboarding window.
QWidget* createOnboarding(EventStore& store, AppActions& actions, std::function<void()> done);

} // namespace ViewFactory

} // namespace korvane
