/*
 * Creates the settings and first-run windows from ViewFactory content and shows them. makeWindow
 * wraps a view in a fixed-size top-level window with only a close button, centred on the primary
 * screen. present shows, raises and activates it. The settings window is kept for reuse, while
 * each showOnboarding replaces the previous first-run window.
 */
#include "shell/WindowManager.hpp"

#include "shell/ViewFactory.hpp"
#include "views/SettingsWindow.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

// A titled window with a close button only, of a fixed content size, centred on the screen.
std::unique_ptr<QWidget> makeWindow(QWidget* content, const QString& title, QSize size) {
    auto window =
        std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint |
                                               Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window.get());
    // No margins, so the content fills the fixed size exactly.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window->setFixedSize(size);
    // Without a primary screen, the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size);
        // On a 1920×1040 available area at the origin, a 560×480 window gets its top-left corner
        // at (680, 280).
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    return window;
}

void present(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

WindowManager::WindowManager(EventStore& store, Forwarder& forwarder, AppActions& actions,
                             const Clock& clock, std::string homeCountry)
    : m_store(store)
    , m_forwarder(forwarder)
    , m_actions(actions)
    , m_clock(clock)
    , m_homeCountry(std::move(homeCountry)) {}

WindowManager::~WindowManager() = default;

void WindowManager::showSettings() {
    if (!m_settingsWindow) {
        m_settingsWindow = makeWindow(
            ViewFactory::createSettings(m_store, m_forwarder, m_actions, m_clock),
            QCoreApplication::translate("WindowManager", "KorvaneDock Settings"), QSize(560, 480));
    }
    present(*m_settingsWindow);
}

void WindowManager::showSources() {
    showSettings();
    // The tab widget is found by searching. If the settings content holds none, the window simply
    // opens as it is.
    if (auto* tabs = m_settingsWindow->findChild<QTabWidget*>()) {
        tabs->setCurrentIndex(SettingsWindow::sourcesTab);
    }
}

void WindowManager::showOnboarding() {
    // done checks the pointer when it is called, so it closes whichever first-run window is
    // current at that moment.
    auto done = [this] {
        if (m_onboardingWindow) {
            m_onboardingWindow->close();
        }
    };
    // Assigning here destroys any earlier first-run window together with its content.
    m_onboardingWindow = makeWindow(
        ViewFactory::createOnboarding(m_store, m_actions, m_homeCountry, done),
        QCoreApplication::translate("WindowManager", "Welcome to KorvaneDock"), QSize(420, 330));
    present(*m_onboardingWindow);
}

} // namespace korvane
