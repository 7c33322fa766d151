/*
 * Runs first start: a fixed-size window with a home country picker, a "Start at login" box checked
 * by default and a Start button. start registers the login item only when the box is checked,
 * writes the country, the login choice and the onboarded flag into the store's settings, and
 * notifies the store. It runs done only when registering returned no error; otherwise the window
 * stays open with the error shown under the box.
 */
#include "views/OnboardingWindow.hpp"

#include "store/EventStore.hpp"
#include "views/AppActions.hpp"
#include "views/CountryPicker.hpp"
#include "views/ViewStyle.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

OnboardingWindow::OnboardingWindow(EventStore& store, AppActions& actions,
                                   const std::string& homeCountry, std::function<void()> done,
                                   QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions)
    , m_done(std::move(done)) {
    setObjectName(QStringLiteral("onboardingWindow"));
    setWindowTitle(tr("Welcome to KorvaneDock"));
    setFixedSize(contentWidth, contentHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);

    layout->addWidget(
        ViewStyle::plainLabel(tr("Welcome to KorvaneDock"), ViewStyle::title(), this));
    QLabel* intro = ViewStyle::plainLabel(
        tr("Cybersecurity incidents in the tray area of your panel. Choose your home country so "
           "nearby incidents rank higher. Nothing is checked until you press Start."),
        QApplication::font(), this);
    intro->setWordWrap(true);
    ViewStyle::makeSecondary(intro);
    layout->addWidget(intro);

    auto* countryRow = new QHBoxLayout();
    auto* countryLabel = new QLabel(tr("Home country"), this);
    m_country = new CountryPicker(this);
    m_country->setObjectName(QStringLiteral("homeCountry"));
    // Preselects the country passed in.
    m_country->setCode(homeCountry);
    // As the picker's buddy, the label's text names the picker and its mnemonic moves focus to it.
    countryLabel->setBuddy(m_country);
    countryRow->addWidget(countryLabel);
    countryRow->addWidget(m_country, 1);
    layout->addLayout(countryRow);

    m_login = new QCheckBox(tr("Start at login"), this);
    m_login->setObjectName(QStringLiteral("startAtLogin"));
    m_login->setChecked(true);
    layout->addWidget(m_login);

    m_errorLabel = ViewStyle::plainLabel(QString(), ViewStyle::caption(), this);
    m_errorLabel->setObjectName(QStringLiteral("loginError"));
    m_errorLabel->setWordWrap(true);
    ViewStyle::setTextColor(m_errorLabel, ViewStyle::red());
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    layout->addStretch();
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_start = new QPushButton(tr("Start"), this);
    m_start->setObjectName(QStringLiteral("startButton"));
    // Only marks the button as default; the key handler below is what makes Return press it.
    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, &OnboardingWindow::start);
    buttons->addWidget(m_start);
    layout->addLayout(buttons);
}

// Return anywhere in the window presses "Start", as for a dialog's default button; Escape
// closes it as the close button does, choosing nothing.
void OnboardingWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click emits clicked, so Return runs start exactly as a mouse click does.
        m_start->click();
        return;
    }
    if (event->matches(QKeySequence::Cancel)) {
        // Closes the top-level window this widget sits in.
        window()->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingWindow::start() {
    const bool login = m_login->isChecked();
    // When unchecked no registration call is made and no error can result.
    m_error = login ? m_actions.setLaunchAtLogin(true) : std::nullopt;
    Settings settings = m_store.settings();
    settings.homeCountry = m_country->code();
    settings.startAtLogin = login;
    settings.onboarded = true;
    m_store.setSettings(std::move(settings));
    // The store is told of the change only once the new settings are in place.
    m_store.settingsChanged();

    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    // A failed login item stays on screen instead of vanishing with the window; the choices are
    // saved either way, so closing the window now loses nothing.
    if (!m_error) {
        // With an error, the window stays open and pressing Start again retries the registration.
        m_done();
    }
}

} // namespace korvane
