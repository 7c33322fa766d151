/*
 * Draws the tray icon in code into transparent ARGB images and builds its tooltip. render chooses
 * between a filled count disc, when countText yields text, and a small quiet dot, then lays a
 * clock badge over the corner when the state is stale. Every length comes from the side, mostly
 * through a unit of side/22, so one drawing serves every size. trayIcon calls render once for each
 * entry of traySizes, and tooltip builds its text from the same state.
 */
#include "shell/IconRenderer.hpp"

#include "present/SeverityColor.hpp"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace korvane::IconRenderer {

namespace {

// The alpha of a Critical disc's fill in the pulse's off phase, so the disc dims rather than
// disappears.
constexpr qreal fadedAlpha = 0.45;
// Of the disc's diameter: the count's tallest and widest extent.
constexpr qreal textHeight = 0.64;
constexpr qreal textWidth = 0.86;
constexpr qreal quietDot = 0.5;
constexpr qreal staleBadge = 0.46;

// The colour is taken by value, so the caller's colour keeps its alpha.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Near-opaque white on dark panels and translucent black on light ones, so the edge stands out
// against either.
QColor outline(const Look& look) {
    return look.darkPanel ? QColor(255, 255, 255, 215) : QColor(0, 0, 0, 150);
}

// The text as one outline path, scaled to fit the disc and centred on it.
QPainterPath fittedText(const QString& text, const QRectF& disc) {
    // The text is laid out at a fixed 100 px and its path scaled afterwards, so the glyph shapes
    // do not depend on the tray size.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(100);
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::PercentageSpacing, 92);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    // Empty text, or a font with no glyphs for it, gives empty bounds; returning here avoids
    // dividing by a zero width or height.
    if (bounds.isEmpty()) {
        return path;
    }
    // The tighter limit wins. For a 21 px disc and bounds of 60×72, width allows 21·0.86/60 ≈ 0.30
    // and height 21·0.64/72 ≈ 0.19, so the scale is 0.19.
    const qreal scale = std::min(disc.width() * textWidth / bounds.width(),
                                 disc.height() * textHeight / bounds.height());
    // Points go through these steps in reverse: the path's centre moves to the origin, is scaled,
    // then moves to the disc's centre.
    QTransform transform;
    transform.translate(disc.center().x(), disc.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(path);
}

void drawQuiet(QPainter& painter, qreal side, const Look& look) {
    const qreal diameter = side * quietDot;
    const QRectF dot((side - diameter) / 2, (side - diameter) / 2, diameter, diameter);
    // Symbolic draws only a ring in the panel's ink. Otherwise the dot is filled with the
    // no-severity grey and outlined.
    if (look.symbolic) {
        painter.setPen(QPen(ink(look), side / 14));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(QPen(outline(look), side / 22));
        painter.setBrush(baseColor(std::nullopt));
    }
    painter.drawEllipse(dot);
}

void drawCount(QPainter& painter, const IconState& state, const QString& text, bool pulseOn,
               qreal side, const Look& look) {
    // At side 22 one unit is one pixel. The half-unit inset keeps the one-unit outline pen inside
    // the image: at side 44 the disc spans 1 to 43.
    const qreal unit = side / 22;
    const QRectF disc(unit / 2, unit / 2, side - unit, side - unit);
    QColor fill = look.symbolic ? ink(look) : baseColor(state);
    // pulseOn only matters while a Critical incident is undismissed; every other state draws the
    // same in both phases.
    if (state.hasUndismissedCritical && !pulseOn) {
        fill = withAlpha(fill, fadedAlpha);
    }
    painter.setPen(look.symbolic ? QPen(Qt::NoPen) : QPen(outline(look), unit));
    painter.setBrush(fill);
    painter.drawEllipse(disc);

    const QPainterPath glyphs = fittedText(text, disc);
    if (look.symbolic) {
        // Cut out of the disc, so the panel shows through the digits.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(glyphs, Qt::black);
        // Switched back so the stale badge drawn later blends normally.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    // The dark stroke is drawn first and the white fill over it, so only the outer half of the
    // stroke stays visible as an outline around the digits.
    painter.strokePath(
        glyphs, QPen(QColor(0, 0, 0, 200), 1.8 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(glyphs, Qt::white);
}

// A small clock in the lower right corner, set apart from the disc by a clear ring.
void drawStaleMark(QPainter& painter, qreal side, const Look& look) {
    const qreal unit = side / 22;
    const qreal diameter = side * staleBadge;
    const QRectF badge(side - diameter, side - diameter, diameter, diameter);
    // Erases a ring one unit wider than the badge out of whatever the disc left there, which is
    // why render draws this mark last.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(badge.adjusted(-unit, -unit, unit, unit));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const QColor hands = look.symbolic ? ink(look) : Qt::white;
    if (look.symbolic) {
        painter.setPen(QPen(ink(look), 1.2 * unit));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(QPen(outline(look), unit));
        painter.setBrush(baseColor(std::nullopt));
    }
    // Inset by half a unit so the one-unit pen stays within the badge.
    painter.drawEllipse(badge.adjusted(unit / 2, unit / 2, -unit / 2, -unit / 2));
    const QPointF centre = badge.center();
    painter.setPen(QPen(hands, 1.3 * unit, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre - QPointF(0, diameter * 0.28));
    painter.drawLine(centre, centre + QPointF(diameter * 0.22, 0));
}

} // namespace

QColor baseColor(const std::optional<IconState>& state) {
    // No state and a state without severity both ask SeverityColor for the same no-severity
    // colour.
    const SeverityColor::Rgb rgb = SeverityColor::of(state ? state->severity : std::nullopt);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QColor ink(const Look& look) {
    return look.darkPanel ? QColor(242, 242, 242) : QColor(46, 52, 54);
}

std::optional<QString> countText(const std::optional<IconState>& state) {
    // A state with the critical flag but no severity still gets text: "!" alone.
    if (!state || (!state->severity && !state->hasUndismissedCritical)) {
        return std::nullopt;
    }
    QString text;
    if (state->severity) {
        // A count of 150 with an undismissed Critical gives "99+!"; a count of 7 gives "7".
        text = state->count > 99 ? QStringLiteral("99+") : QString::number(state->count);
    }
    if (state->hasUndismissedCritical) {
        text += QLatin1Char('!');
    }
    return text;
}

QImage render(const std::optional<IconState>& state, bool pulseOn, const Look& look, int side,
              qreal devicePixelRatio) {
    // Pixels round up: side 22 at ratio 1.25 is 27.5, so 28. With the ratio set on the image, the
    // painter works in logical units, so the draw functions use side as it is.
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // The image starts transparent because the Clear cut-outs and the quiet dot's corners must
    // show the panel.
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<QString> text = countText(state)) {
        drawCount(painter, *state, *text, pulseOn, side, look);
    } else {
        drawQuiet(painter, side, look);
    }
    if (state && state->stale) {
        drawStaleMark(painter, side, look);
    }
    return image;
}

QIcon trayIcon(const std::optional<IconState>& state, bool pulseOn, const Look& look,
               qreal devicePixelRatio) {
    QIcon icon;
    // Each size is drawn afresh rather than scaled, so strokes stay proportionate at every size.
    for (const int side : traySizes) {
        icon.addPixmap(QPixmap::fromImage(render(state, pulseOn, look, side, devicePixelRatio)));
    }
    return icon;
}

QString tooltip(const std::optional<IconState>& state) {
    QString text;
    // Without a severity the text says nothing needs attention, even when the critical flag is
    // set; the stale note is added in either case.
    if (!state || !state->severity) {
        text = QCoreApplication::translate("IconRenderer", "KorvaneDock – nothing needs attention");
    } else {
        const std::string_view severity = SeverityInfo::label(*state->severity);
        text =
            QCoreApplication::translate("IconRenderer", "KorvaneDock – %L1 · %2")
                .arg(state->count)
                .arg(QString::fromUtf8(severity.data(), static_cast<qsizetype>(severity.size())));
    }
    if (state && state->stale) {
        text += QCoreApplication::translate("IconRenderer", " · no source has answered lately");
    }
    return text;
}

} // namespace korvane::IconRenderer
