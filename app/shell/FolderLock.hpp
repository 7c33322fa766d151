#pragma once

#include "runtime/InstanceLock.hpp"

#include <QMessageBox>
#include <filesystem>
#include <functional>
#include <memory>

// The tray app's hold on the data folder, and what it tells the user while another process (a
// command such as `korvane watch`) holds it.
namespace korvane::FolderLock {

// Whether to try again after the refusal; false gives up.
using TryAgain = std::function<bool(const AlreadyRunningError& refusal)>;

// Takes the folder's lock, asking tryAgain each time another process holds it; empty once it
// says no. Throws as InstanceLock does for the other failures.
std::unique_ptr<InstanceLock> acquire(const std::filesystem::path& folder,
                                      const TryAgain& tryAgain);

// Names the owner ("korvane watch is already running (pid N)") and offers "Retry" (the
// default) and "Quit".
std::unique_ptr<QMessageBox> ownerDialog(const AlreadyRunningError& refusal);

} // namespace korvane::FolderLock
