#pragma once

#include <QString>
#include <optional>

// Start at login through the XDG autostart folder: an entry korvanedock.desktop in
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart) that desktop sessions run at login.
namespace korvane::LoginItem {

QString entryPath();
// Writes the entry (true) or removes it (false); the error text on failure. Removing an entry
// that is not there succeeds.
std::optional<QString> setEnabled(bool enabled);

} // namespace korvane::LoginItem
