#pragma once

#include "forward/Forwarder.hpp"
#include "runtime/Clock.hpp"
#include "runtime/Executor.hpp"
#include "shell/Appearance.hpp"
#include "store/Composition.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"

#include <QMessageBox>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class IconModel;
class WindowManager;

// What the application model asks of the desktop. Tests replace these; an empty one means the
// desktop's own.
struct AppPlatform {
    // Runs the quit confirmation modally; the box's clicked button is the answer.
    std::function<void(QMessageBox&)> runDialog;
    // Ends the process.
    std::function<void()> terminate;
    std::function<void(const QUrl&)> openURL;
};

// The one application model: builds the core (rules, entities, engine, pipeline, store over the
// data folder, forwarder) and owns the icon model and the windows. Everything runs on the executor.
class AppModel final : public AppActions {
public:
    static constexpr std::chrono::milliseconds debounceDelay{700};
    // How long a quit may take before the process is ended anyway.
    static constexpr std::chrono::milliseconds hardExitDelay{1500};
    // How long the store stays unchanged before the heap's free pages go back to the system.
    static constexpr std::chrono::milliseconds settleDelay{2000};

    // The store over locations, starting from defaults (the home country from the user's
    // locale). Throws FatalError when the bundle or the rule set is missing or invalid. Starts
    // nothing. The store analyses and saves on worker, which must outlive the model.
    AppModel(const Composition::Locations& locations, const Settings& defaults, Executor& executor,
             const Clock& clock, FetchFunction fetch, AppPlatform platform = {},
             Worker& worker = inlineWorker());
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    EventStore& store() { return *m_store; }
    Forwarder& forwarder() { return *m_forwarder; }
    const Clock& clock() const { return m_clock; }
    IconModel& icon() { return *m_icon; }
    WindowManager& windows() { return *m_windows; }

    void applyAppearance();

    void settingsEdited() override;
    std::optional<QString> setLaunchAtLogin(bool enabled) override;
    void requestQuit() override;
    void showSettings() override;
    void showSources() override;
    std::vector<SourceName> shippedSources() const override { return m_shippedSources; }
    TaskHandle schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
    void openURL(const QString& url) override;
    std::optional<QString> chooseSaveFile(const QString& title, const QString& suggestedName,
                                          const QStringList& filters) override;
    std::optional<QString> chooseOpenFile(const QString& title,
                                          const QStringList& filters) override;

    // "Quit KorvaneDock?" for n pinned Critical incidents, with "Quit" (the default) and
    // "Keep Monitoring".
    static std::unique_ptr<QMessageBox> quitConfirmation(std::size_t pinned);

private:
    Executor::Task guarded(std::function<void()> task) const;
    void returnMemoryWhenSettled();

    Executor& m_executor;
    Worker& m_worker;
    const Clock& m_clock;
    AppPlatform m_platform;
    Appearance m_appearance;
    // Before the store, whose notify decisions it receives, so it outlives the store.
    std::unique_ptr<Forwarder> m_forwarder;
    std::unique_ptr<EventStore> m_store;
    std::unique_ptr<IconModel> m_icon;
    std::unique_ptr<WindowManager> m_windows;
    std::optional<TaskHandle> m_debounce;
    std::optional<TaskHandle> m_returnMemory;
    Connection m_eventsChanged; // before the store goes
    std::vector<SourceName> m_shippedSources;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace korvane
