#pragma once

#include "TestSupport.hpp"
#include "model/CyberEvent.hpp"
#include "model/ScanResult.hpp"
#include "model/Settings.hpp"
#include "runtime/ManualExecutor.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace korvane::test {

// The child widget of that object name; a missing one ends the test run.
template <typename T = QWidget>
T* child(QWidget& parent, const QString& name) {
    T* found = parent.findChild<T*>(name);
    if (!found) {
        qFatal("no child named %s", qPrintable(name));
    }
    return found;
}

// The virtual "now" of every view test: 1 March 2026, noon UTC.
TimePoint testNow();

// An incident raised `age` before testNow(), with one source item per name.
CyberEvent incident(const std::string& id, Severity severity, std::chrono::seconds age,
                    const std::vector<std::string>& sourceNames = {"Wire"});

// The application actions the views call, recorded.
class FakeActions : public AppActions {
public:
    void settingsEdited() override { ++edits; }
    std::optional<QString> setLaunchAtLogin(bool enabled) override {
        loginCalls.push_back(enabled);
        return loginResult;
    }
    void requestQuit() override { ++quits; }
    void showSettings() override { ++settingsShown; }
    void showSources() override { ++sourcesShown; }
    std::vector<SourceName> shippedSources() const override { return shipped; }
    TaskHandle schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
        return timers.schedule(delay, std::move(task));
    }
    void openURL(const QString& url) override { opened << url; }
    std::optional<QString> chooseSaveFile(const QString&, const QString&,
                                          const QStringList& filters) override {
        offeredFilters = filters;
        return fileToSave;
    }
    std::optional<QString> chooseOpenFile(const QString&, const QStringList& filters) override {
        offeredFilters = filters;
        return fileToOpen;
    }

    int edits = 0;
    std::vector<bool> loginCalls;
    std::optional<QString> loginResult;
    int quits = 0;
    int settingsShown = 0;
    int sourcesShown = 0;
    std::vector<SourceName> shipped;
    // The views' timers, in virtual time of their own.
    ManualExecutor timers{testNow()};
    QStringList opened;
    // What the file dialogs answer; absent is a cancel.
    std::optional<QString> fileToSave;
    std::optional<QString> fileToOpen;
    QStringList offeredFilters;
};

// A store in virtual time over a temporary data folder and the small rule set of the view
// fixtures. It starts from the given incidents, history and settings; a scan
// returns `scan`, leaving out the statuses of switched-off sources as the source registry does.
class StoreFixture {
public:
    explicit StoreFixture(const std::vector<CyberEvent>& events = {},
                          const std::vector<CyberEvent>& history = {},
                          const std::optional<Settings>& settings = std::nullopt);

    EventStore& store() { return *m_store; }
    const std::filesystem::path& folder() const { return m_dir.path(); }
    ManualExecutor& executor() { return m_executor; }
    const Clock& clock() { return m_executor.clock(); }
    // Runs a scan to its end.
    void scanNow();
    // A new store over the same folder, as at the next start.
    void reopen();

    ScanResult scan;

private:
    TempDir m_dir;
    ManualExecutor m_executor;
    std::unique_ptr<EventStore> m_store;
};

// Lets queued redraws run and deleted widgets go.
void settle();

// Fixes the locale and time zone the texts are checked in, then runs the test object.
template <typename Test>
int runViewTests(int argc, char** argv) {
    ::setenv("TZ", "UTC", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace korvane::test
