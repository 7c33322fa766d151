/*
 * Builds the shared fonts by scaling the application font and turns palette and severity values
 * into colours. It also computes WCAG contrast to pick readable text shades. setTextColor attaches
 * a TextColorKeeper to a widget, which applies readable() again whenever the palette changes. The
 * other helpers build labels and scroll areas and clear row layouts.
 */
#include "views/ViewStyle.hpp"

#include "present/SeverityColor.hpp"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

namespace korvane::ViewStyle {

namespace {

// Ratios of the desktop text styles to the 13-point body text they are designed around.
QFont scaled(double bodyPoints, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    const double factor = bodyPoints / 13.0;
    // A font set in pixels reports a point size of -1, so its pixel size is scaled instead, never
    // below 1. Example: with a 13 pt body, caption (10) gives 10 pt; with a 10 pt body it gives
    // about 7.7 pt.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    } else {
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    }
    font.setWeight(weight);
    return font;
}

double channel(double value) {
    // Converts an sRGB channel in the range 0 to 1 to linear light.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// Keeps a widget's text colour readable: the shade is chosen again when the appearance changes.
class TextColorKeeper : public QObject {
public:
    TextColorKeeper(QWidget* widget, const QColor& color)
        : QObject(widget)
        , m_widget(widget)
        , m_color(color) {
        // The keeper is the widget's child, so it is deleted with the widget. Filtering the
        // widget's events lets it react to palette changes.
        widget->installEventFilter(this);
        apply();
    }

    // The application's palette reaches a widget as a palette change of its own.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && !m_applying &&
            (event->type() == QEvent::PaletteChange ||
             event->type() == QEvent::ApplicationPaletteChange)) {
            apply();
        }
        // Returning false lets the event reach the widget as usual.
        return false;
    }

private:
    void apply() {
        // The shade is measured against the application's window colour, not against the widget's
        // own palette.
        const QColor shade =
            readable(m_color, QApplication::palette().color(QPalette::Window), textContrast);
        // Skipping a shade that is already set, together with m_applying below, keeps the widget's
        // own setPalette from starting another apply.
        if (m_widget->palette().color(QPalette::WindowText) == shade) {
            return;
        }
        m_applying = true;
        QPalette palette = m_widget->palette();
        palette.setColor(QPalette::WindowText, shade);
        palette.setColor(QPalette::Text, shade);
        m_widget->setPalette(palette);
        m_applying = false;
    }

    bool m_applying = false;
    QWidget* m_widget;
    QColor m_color;
};

} // namespace

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Example: black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable(const QColor& color, const QColor& background, double ratio) {
    // A background with luminance above 0.18 counts as light and pushes the colour toward black.
    // Any other background pushes it toward white.
    const QColor target = luminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    QColor shade = color;
    // Blends from the original colour in 5% steps and stops at the first shade that meets ratio.
    // After 20 steps the shade is the pure target.
    for (int step = 1; step <= 20 && contrast(shade, background) < ratio; ++step) {
        const double t = step / 20.0;
        shade.setRgbF(float(color.redF() + (target.redF() - color.redF()) * t),
                      float(color.greenF() + (target.greenF() - color.greenF()) * t),
                      float(color.blueF() + (target.blueF() - color.blueF()) * t));
    }
    return shade;
}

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

void removeRowsLater(QLayout* rows) {
    // takeAt(0) returns null once the layout is empty. Stretches and other items without a widget
    // are only deleted.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // The row is hidden now so it disappears at once, while its deletion waits for the
            // event loop.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
}

void makeSecondary(QWidget* widget) {
    widget->setForegroundRole(QPalette::PlaceholderText);
}

void setTextColor(QWidget* widget, const QColor& color) {
    // Removing earlier keepers leaves one keeper per widget, so an older colour cannot be applied
    // again.
    for (QObject* old : widget->children()) {
        if (dynamic_cast<TextColorKeeper*>(old)) {
            delete old;
        }
    }
    new TextColorKeeper(widget, color);
}

} // namespace korvane::ViewStyle
