#include "views/ViewStyle.hpp"

#include "present/SeverityColor.hpp"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>

namespace korvane::ViewStyle {

namespace {

// Ratios of the desktop text styles to the 13-point body text they are designed around.
QFont scaled(double bodyPoints, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    const double factor = bodyPoints / 13.0;
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    } else {
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    }
    font.setWeight(weight);
    return font;
}

} // namespace

QFont headline() {
    return scaled(13, QFont::DemiBold);
}

QFont subheadline() {
    return scaled(11);
}

QFont callout() {
    return scaled(12);
}

QFont caption() {
    return scaled(10);
}

QFont smallCaption() {
    return scaled(9);
}

QFont title() {
    return scaled(22, QFont::Bold);
}

QColor color(SeverityColor::Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QColor green() {
    return color(SeverityColor::green);
}

QColor orange() {
    return color(SeverityColor::orange);
}

QColor red() {
    return color(SeverityColor::red);
}

QColor grey() {
    return color(SeverityColor::grey);
}

QColor severityColor(std::optional<Severity> severity) {
    return color(SeverityColor::of(severity));
}

QColor quaternaryFill(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.08);
    return color;
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

QScrollArea* verticalScroller(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

void makeSecondary(QWidget* widget) {
    widget->setForegroundRole(QPalette::PlaceholderText);
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace korvane::ViewStyle
