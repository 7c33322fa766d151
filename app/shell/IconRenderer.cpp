#include "shell/IconRenderer.hpp"

#include "present/SeverityColor.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace korvane::IconRenderer {

namespace {

constexpr qreal imageHeight = 18;
constexpr qreal dotDiameter = 12;
constexpr qreal haloMargin = 1.5;
constexpr qreal countGap = 3;
constexpr qreal haloAlpha = 0.3;
constexpr qreal fadedAlpha = 0.45;
// The image is vertically symmetric, so the top-left origin here needs no flipping.
const QRectF dotRect(2, (imageHeight - dotDiameter) / 2, dotDiameter, dotDiameter);

// The common Linux UI fonts draw digits at one width already (Qt 6.4 cannot ask for tabular
// figures), so the count does not jitter as it changes.
QFont countFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont markFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(10);
    font.setWeight(QFont::ExtraBold);
    return font;
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

QColor baseColor(const std::optional<IconState>& state) {
    const SeverityColor::Rgb rgb = SeverityColor::of(state ? state->severity : std::nullopt);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QImage render(const std::optional<IconState>& state, bool pulseOn, qreal devicePixelRatio) {
    std::optional<QString> count;
    qreal width = imageHeight;
    if (state && state->severity) {
        count = QString::number(state->count);
        width = std::ceil(QFontMetricsF(countFont()).horizontalAdvance(*count)) + 21;
    }

    QImage image(static_cast<int>(std::ceil(width * devicePixelRatio)),
                 static_cast<int>(std::ceil(imageHeight * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);

    const QColor base = baseColor(state);
    const bool critical = state && state->hasUndismissedCritical;
    QColor dot = base;
    if (critical && pulseOn) {
        painter.setBrush(withAlpha(base, haloAlpha));
        painter.drawEllipse(dotRect.adjusted(-haloMargin, -haloMargin, haloMargin, haloMargin));
    } else if (critical) {
        dot = withAlpha(base, fadedAlpha);
    }
    painter.setBrush(dot);
    painter.drawEllipse(dotRect);

    if (critical) {
        const QFont font = markFont();
        const QFontMetricsF metrics(font);
        const QString mark = QStringLiteral("!");
        const QSizeF size(metrics.horizontalAdvance(mark), metrics.height());
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(dotRect.center() - QPointF(size.width(), size.height()) / 2, size),
                         Qt::AlignLeft | Qt::AlignTop, mark);
    }

    if (count) {
        const QFont font = countFont();
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(*count), metrics.height());
        painter.setFont(font);
        painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
        painter.drawText(
            QRectF(QPointF(dotRect.right() + countGap, (imageHeight - size.height()) / 2), size),
            Qt::AlignLeft | Qt::AlignTop, *count);
    }
    return image;
}

QImage squared(const QImage& image) {
    const int side = std::max(image.width(), image.height());
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QImage source = image;
    source.setDevicePixelRatio(1);
    {
        QPainter painter(&canvas);
        painter.drawImage(QPoint((side - image.width()) / 2, (side - image.height()) / 2), source);
    }
    canvas.setDevicePixelRatio(image.devicePixelRatio());
    return canvas;
}

QString tooltip(const std::optional<IconState>& state) {
    if (!state || !state->severity) {
        return QStringLiteral("KorvaneDock – nothing needs attention");
    }
    const std::string_view severity = SeverityInfo::label(*state->severity);
    return QStringLiteral("KorvaneDock – %1 · %2")
        .arg(state->count)
        .arg(QString::fromUtf8(severity.data(), static_cast<qsizetype>(severity.size())));
}

} // namespace korvane::IconRenderer
