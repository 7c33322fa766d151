#include "shell/AppModel.hpp"

#include "present/AlertText.hpp"
#include "runtime/Memory.hpp"
#include "shell/IconModel.hpp"
#include "shell/LoginItem.hpp"
#include "shell/WindowManager.hpp"
#include "views/WebLink.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>

#include <cstdlib>
#include <thread>

namespace korvane {

namespace {

// Leaving the event loop runs the destructors, which wait for a fetch in flight; past the deadline
// the process ends without them (events.json is saved before this).
void terminateProcess() {
    std::thread([] {
        std::this_thread::sleep_for(AppModel::hardExitDelay);
        std::_Exit(0);
    }).detach();
    QCoreApplication::quit();
}

AppPlatform withDesktopDefaults(AppPlatform platform) {
    if (!platform.runDialog) {
        platform.runDialog = [](QMessageBox& box) { box.exec(); };
    }
    if (!platform.terminate) {
        platform.terminate = terminateProcess;
    }
    if (!platform.openURL) {
        platform.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
    return platform;
}

} // namespace

AppModel::AppModel(const Composition::Locations& locations, const Settings& defaults,
                   Executor& executor, const Clock& clock, FetchFunction fetch,
                   AppPlatform platform, Worker& worker)
    : m_executor(executor)
    , m_worker(worker)
    , m_clock(clock)
    , m_platform(withDesktopDefaults(std::move(platform)))
    , m_forwarder(std::make_unique<Forwarder>(locations.dataFolder, executor, clock))
    , m_store(
          Composition::openStore(locations, executor, clock, std::move(fetch), defaults, worker))
    , m_icon(std::make_unique<IconModel>(executor, qGuiApp->devicePixelRatio()))
    , m_windows(std::make_unique<WindowManager>(*m_store, *m_forwarder, *this, clock,
                                                defaults.homeCountry)) {
    m_store->setOnNotifyDecision([this](const CyberEvent& event) { m_forwarder->forward(event); });
    // Not on every change: the minute tick reports one too, and an idle app should stay asleep.
    m_eventsChanged =
        m_store->propertyChanged().events.connect([this] { returnMemoryWhenSettled(); });
    returnMemoryWhenSettled();
    if (const auto config = Ingestor::loadConfig(locations.bundle)) {
        for (const Ingestor::Entry& entry : config->sources) {
            m_shippedSources.push_back({entry.id, entry.name});
        }
    }
}

// The windows and the icon refer to the store, so they go first.
AppModel::~AppModel() {
    for (auto* task : {&m_debounce, &m_returnMemory}) {
        if (*task) {
            (*task)->cancel();
        }
    }
    m_windows.reset();
    m_icon.reset();
}

Executor::Task AppModel::guarded(std::function<void()> task) const {
    return [alive = std::weak_ptr<int>(m_alive), task = std::move(task)] {
        if (!alive.expired()) {
            task();
        }
    };
}

void AppModel::applyAppearance() {
    m_appearance.apply(m_store->settings().appearance);
    m_icon->followLook([this] {
        return IconRenderer::Look{m_appearance.platformIsDark(), m_store->settings().symbolicIcon};
    });
}

void AppModel::settingsEdited() {
    applyAppearance();
    if (m_debounce) {
        m_debounce->cancel();
    }
    m_debounce = m_executor.schedule(debounceDelay, guarded([this] {
                                         m_debounce.reset();
                                         m_store->settingsChanged();
                                     }));
}

// A load, a scan or a commit frees megabytes of small blocks that the heap would keep for as long
// as the app idles. Handing them back takes a tenth of a second with a large window, so it runs
// on the worker, after any save still queued there.
void AppModel::returnMemoryWhenSettled() {
    if (m_returnMemory) {
        m_returnMemory->cancel();
    }
    m_returnMemory = m_executor.schedule(settleDelay, guarded([this] {
                                             m_returnMemory.reset();
                                             m_worker.submit([] {
                                                 Memory::returnFreePages();
                                                 return Executor::Task();
                                             });
                                         }));
}

std::optional<QString> AppModel::setLaunchAtLogin(bool enabled) {
    return LoginItem::setEnabled(enabled);
}

std::unique_ptr<QMessageBox> AppModel::quitConfirmation(std::size_t pinned) {
    auto box = std::make_unique<QMessageBox>();
    // A question, not an error: the question icon.
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QStringLiteral("KorvaneDock"));
    box->setText(QString::fromUtf8(AlertText::quitQuestion));
    box->setInformativeText(QString::fromStdString(AlertText::quitDetail(pinned)));
    QPushButton* quit =
        box->addButton(QCoreApplication::translate("AppModel", "Quit"), QMessageBox::AcceptRole);
    box->addButton(QCoreApplication::translate("AppModel", "Keep Monitoring"),
                   QMessageBox::RejectRole);
    box->setDefaultButton(quit);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

void AppModel::requestQuit() {
    m_executor.post(guarded([this] {
        const std::size_t pinned = m_store->pinnedCriticals().size();
        if (pinned > 0) {
            const auto box = quitConfirmation(pinned);
            QAbstractButton* quit = box->defaultButton();
            m_platform.runDialog(*box);
            if (box->clickedButton() != quit) {
                return;
            }
        }
        m_store->stop();
        // The hard exit could otherwise cut the last save short.
        m_store->flush();
        m_platform.terminate();
    }));
}

void AppModel::showSettings() {
    m_windows->showSettings();
}

void AppModel::showSources() {
    m_windows->showSources();
}

TaskHandle AppModel::schedule(std::chrono::milliseconds delay, std::function<void()> task) {
    return m_executor.schedule(delay, guarded(std::move(task)));
}

void AppModel::openURL(const QString& url) {
    if (const auto link = WebLink::parse(url)) {
        m_platform.openURL(*link);
    }
}

std::optional<QString> AppModel::chooseSaveFile(const QString& title, const QString& suggestedName,
                                                const QStringList& filters) {
    QString filter = filters.value(0);
    QString path =
        QFileDialog::getSaveFileName(nullptr, title, QDir::home().filePath(suggestedName),
                                     filters.join(QStringLiteral(";;")), &filter);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // "CSV (*.csv)" gives ".csv" to a name typed without an extension.
    const qsizetype star = filter.indexOf(QStringLiteral("*."));
    if (QFileInfo(path).suffix().isEmpty() && star >= 0) {
        path +=
            filter.mid(star + 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0);
    }
    return path;
}

std::optional<QString> AppModel::chooseOpenFile(const QString& title, const QStringList& filters) {
    const QString path = QFileDialog::getOpenFileName(nullptr, title, QDir::homePath(),
                                                      filters.join(QStringLiteral(";;")));
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

} // namespace korvane
