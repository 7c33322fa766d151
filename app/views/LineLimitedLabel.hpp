#pragma once

#include <QHash>
#include <QLabel>

namespace korvane {

// Plain text wrapped to at most a given number of lines; the last shown line ends in an ellipsis
// when the text is longer.
class LineLimitedLabel : public QLabel {
    Q_OBJECT
public:
    LineLimitedLabel(const QString& text, int maxLines, const QFont& font,
                     QWidget* parent = nullptr);

    // How the last shown line is shortened; at the end unless set.
    void setElideMode(Qt::TextElideMode mode);
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lines as drawn at the current width.
    QStringList visibleLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesFor(int width) const;
    QStringList layOut(int width) const;

    int m_maxLines;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    // A layout pass asks for the height at the same few widths many times over; laying the text
    // out once per width keeps a redraw of the popover's rows cheap.
    mutable QHash<int, QStringList> m_linesByWidth;
    mutable QString m_linesText;
};

} // namespace korvane
