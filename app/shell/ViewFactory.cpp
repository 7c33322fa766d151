#include "shell/ViewFactory.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane::ViewFactory {

namespace {

// Stands in for a view until the view exists.
QWidget* placeholder(const QString& text) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    auto* label = new QLabel(text, widget);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return widget;
}

} // namespace

QWidget* createPopover(EventStore&, AppActions&, const Clock&) {
    QWidget* popover = placeholder(QStringLiteral("KorvaneDock"));
    popover->setFixedSize(380, 170);
    return popover;
}

QWidget* createSettings(EventStore&, AppActions&, const Clock&) {
    return placeholder(QStringLiteral("KorvaneDock Settings"));
}

QWidget* createOnboarding(EventStore&, AppActions&, std::function<void()>) {
    return placeholder(QStringLiteral("Welcome to KorvaneDock"));
}

} // namespace korvane::ViewFactory
