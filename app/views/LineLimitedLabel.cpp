/*
 * Draws plain text wrapped into at most m_maxLines lines. layOut wraps the text with QTextLayout,
 * and linesFor caches its result by width; heightForWidth, visibleLines and paintEvent all go
 * through linesFor, so the height a layout reserves matches the lines painted. The cache is
 * emptied when the text differs from the text it was built for, checked on each lookup, and on a
 * font or style change, a new elide mode, or once eight widths are stored.
 */
#include "views/LineLimitedLabel.hpp"

#include <QPainter>
#include <QTextLayout>

namespace korvane {

LineLimitedLabel::LineLimitedLabel(const QString& text, int maxLines, const QFont& font,
                                   QWidget* parent)
    : QLabel(parent)
    , m_maxLines(maxLines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(font);
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The last line's ellipsis depends on the mode, so lines cached with the old mode would be stale.
void LineLimitedLabel::setElideMode(Qt::TextElideMode mode) {
    m_elideMode = mode;
    m_linesByWidth.clear();
    update();
}

void LineLimitedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_linesByWidth.clear();
    }
    QLabel::changeEvent(event);
}

QStringList LineLimitedLabel::linesFor(int width) const {
    constexpr qsizetype widthsKept = 8;
    // When eight widths are already stored, the next lookup empties the whole cache before adding
    // its own width.
    if (m_linesText != text() || m_linesByWidth.size() >= widthsKept) {
        m_linesByWidth.clear();
        m_linesText = text();
    }
    const auto known = m_linesByWidth.constFind(width);
    if (known != m_linesByWidth.constEnd()) {
        return *known;
    }
    // insert returns an iterator to the stored list, so the lines are laid out once and read from
    // the cache.
    return *m_linesByWidth.insert(width, layOut(width));
}

QStringList LineLimitedLabel::layOut(int width) const {
    QString flat = text();
    // Newlines become spaces so the text flows as one paragraph that only the width breaks.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList lines;
    // Empty text or no width gives no lines; heightForWidth still reserves one line.
    if (flat.isEmpty() || width <= 0) {
        return lines;
    }
    QTextLayout layout(flat, font());
    QTextOption option;
    // A word wider than the line is broken inside, so it cannot run past the right edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // On the last allowed line, everything from that line's start is elided to the width. With
        // two lines, the first line is kept as laid out and the second receives all remaining
        // text, shortened with an ellipsis.
        if (lines.size() == m_maxLines - 1) {
            const QString rest = flat.mid(line.textStart());
            lines << fontMetrics().elidedText(rest, m_elideMode, width);
            break;
        }
        // Trimming drops the space left at the break.
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList LineLimitedLabel::visibleLines() const {
    return linesFor(contentsRect().width());
}

int LineLimitedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // Lines are counted at the width inside the margins, and at least one line is reserved.
    const int lines = qMax(1, int(linesFor(width - margins.left() - margins.right()).size()));
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize LineLimitedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // Short text asks for its own width; longer text asks for 40 average characters and wraps
    // below that.
    const int width =
        qMin(fontMetrics().horizontalAdvance(text()), 40 * fontMetrics().averageCharWidth()) +
        margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // Four average characters wide and one line high.
    const int width = 4 * fontMetrics().averageCharWidth() + margins.left() + margins.right();
    return {width, fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

void LineLimitedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    // A disabled label takes its colour from the disabled palette group.
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = contentsRect();
    const QStringList lines = linesFor(area.width());
    // Centred in the height it was given, as QLabel places its text.
    int y =
        area.top() + qMax(0, (area.height() - int(lines.size()) * fontMetrics().lineSpacing()) / 2);
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), y, area.width(), fontMetrics().lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += fontMetrics().lineSpacing();
    }
}

} // namespace korvane
