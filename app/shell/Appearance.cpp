#include "shell/Appearance.hpp"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace korvane {

namespace {

const QString forcedStyle = QStringLiteral("Fusion");

QPalette darkPalette() {
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(240, 240, 240);
    const QColor disabledText(127, 127, 127);
    // Secondary text and links read at least 4.5:1 on the window and on the faint fills over it.
    const QColor secondaryText(187, 187, 187);
    const QColor link(108, 180, 255);
    const QColor accent(42, 130, 218);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, secondaryText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Light, window.lighter(150));
    palette.setColor(QPalette::Midlight, window.lighter(125));
    palette.setColor(QPalette::Mid, window.darker(125));
    palette.setColor(QPalette::Dark, window.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Link, link);
    palette.setColor(QPalette::LinkVisited, link.lighter(115));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, window.lighter(130));
    return palette;
}

} // namespace

std::optional<Appearance::Scheme> Appearance::forcedScheme(Settings::Appearance appearance) {
    switch (appearance) {
    case Settings::Appearance::light:
        return Scheme::light;
    case Settings::Appearance::dark:
        return Scheme::dark;
    case Settings::Appearance::system:
        break;
    }
    return std::nullopt;
}

QPalette Appearance::palette(Scheme scheme) {
    if (scheme == Scheme::dark) {
        return darkPalette();
    }
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(forcedStyle));
    QPalette palette = fusion->standardPalette();
    // Fusion's own grey placeholder measures under 4:1 on its window.
    palette.setColor(QPalette::PlaceholderText, QColor(87, 87, 87));
    palette.setColor(QPalette::Link, QColor(11, 87, 208));
    palette.setColor(QPalette::LinkVisited, QColor(100, 50, 160));
    return palette;
}

Appearance::Appearance()
    : m_platformStyle(QApplication::style()->name())
    , m_platformPalette(QApplication::palette()) {}

void Appearance::apply(Settings::Appearance appearance) {
    const auto scheme = forcedScheme(appearance);
    const QString style = scheme ? forcedStyle : m_platformStyle;
    if (QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(style);
    }
    if (scheme && !m_forced) {
        m_platformPalette = QApplication::palette();
    }
    m_forced = scheme.has_value();
    // An empty palette resolves to the platform's, and keeps following it when it changes.
    QApplication::setPalette(scheme ? palette(*scheme) : QPalette());
}

bool Appearance::platformIsDark() const {
    const QPalette platform = m_forced ? m_platformPalette : QApplication::palette();
    return platform.color(QPalette::Window).lightness() < 128;
}

} // namespace korvane
