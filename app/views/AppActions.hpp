#pragma once

#include "runtime/Executor.hpp"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the views ask of the application: implemented by AppModel (and WindowManager), faked in
// view tests.
class AppActions {
public:
    struct SourceName {
        std::string id;
        std::string name;
    };

    virtual ~AppActions() = default;
    // A settings control has written the store's settings: apply the appearance at once and
    // re-score after the edits stop.
    virtual void settingsEdited() = 0;
    // Registers or removes the login item; the error text on failure.
    virtual std::optional<QString> setLaunchAtLogin(bool enabled) = 0;
    // Asks for confirmation while Critical incidents are pinned, then quits.
    virtual void requestQuit() = 0;
    virtual void showSettings() = 0;
    // Every source the application ships, in its list's order, whether switched on or not.
    virtual std::vector<SourceName> shippedSources() const = 0;
    // The settings window at its Sources tab.
    virtual void showSources() = 0;
    // Runs task on the main thread after delay, through the application's executor.
    virtual TaskHandle schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Opens an incident link in the default browser; only http and https links are opened.
    virtual void openURL(const QString& url) = 0;
    // Asks where to save a file, offering the filters ("CSV (*.csv)"); a name typed without an
    // extension gets the chosen filter's. Absent when the user cancels.
    virtual std::optional<QString> chooseSaveFile(const QString& title,
                                                  const QString& suggestedName,
                                                  const QStringList& filters) = 0;
    // Asks which file to open; absent when the user cancels.
    virtual std::optional<QString> chooseOpenFile(const QString& title,
                                                  const QStringList& filters) = 0;
};

} // namespace korvane
