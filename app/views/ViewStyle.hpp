#pragma once

#include "model/Enums.hpp"
#include "present/SeverityColor.hpp"

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>
#include <string>

class QLabel;
class QLayout;
class QPalette;
class QScrollArea;
class QWidget;

// The text styles, colours and small helpers the views share. Sizes are in points, which Qt
// treats as device-independent pixels.
namespace korvane::ViewStyle {

// Text styles, scaled from the application font (the body size).
QFont headline();
QFont subheadline();
QFont callout();
QFont caption();
QFont smallCaption();
QFont title();

QColor color(SeverityColor::Rgb rgb);
QColor green();
QColor orange();
QColor red();
QColor grey();
// Low green, Medium orange, High and Critical red, none grey.
QColor severityColor(std::optional<Severity> severity);
// A faint fill that reads on light and dark backgrounds alike.
QColor quaternaryFill(const QPalette& palette);

// The WCAG contrast ratio of two colours, 1 to 21.
double contrast(const QColor& a, const QColor& b);
// The colour darkened or lightened, away from the background, until it reads at least
// `ratio`:1 against it.
QColor readable(const QColor& color, const QColor& background, double ratio);
// The ratio text is kept at against the window, with room for the faint tints it may sit on.
inline constexpr double textContrast = 6.0;

QString text(const std::string& utf8);

// A label that shows its text literally, never as rich text.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
// Secondary text follows the palette's placeholder colour, so it adapts to light and dark.
void makeSecondary(QWidget* widget);
// A frameless area that scrolls content vertically, as wide as itself.
QScrollArea* verticalScroller(QWidget* content, QWidget* parent);
// Empties a list of rows before it is drawn again. The rows go later: the control in one of them
// that caused the redraw may still be handling its click.
void removeRowsLater(QLayout* rows);
// A colour for the label's text, such as red for errors, in a shade that reads against the
// window in the current appearance, and again whenever the appearance changes.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace korvane::ViewStyle
