// Every text the views show reads at least 4.5:1 against what is behind it, measured on the
// rendered pictures in both appearances.
#include "shell/Appearance.hpp"
#include "tools/ViewScreenshots.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

constexpr double minimumRatio = 4.5;

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb rgb) {
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The background is the most common colour of the area; the text is the pixel that stands out
// most from it (a glyph's stem, fully covered, carries the text colour itself).
double measuredContrast(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xff000000];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        best = std::max(best, contrast(it.key(), background));
    }
    return best;
}

// Where a widget draws its text, in its own coordinates; empty when it shows none.
QRect textArea(QWidget* widget) {
    if (!widget->isEnabled()) {
        return {}; // inactive controls are exempt
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A separator such as "·" is punctuation, not text to read.
        const QString text = label->text();
        const bool words =
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
        return words ? label->contentsRect() : QRect();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text().isEmpty() && edit->placeholderText().isEmpty() ? QRect() : edit->rect();
    }
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button || button->text().isEmpty()) {
        return {};
    }
    // Inside the frame or beside the indicator, where only the text is drawn.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    if (qobject_cast<QCheckBox*>(button)) {
        return button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    }
    if (qobject_cast<QPushButton*>(button)) {
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    return button->rect();
}

QString describe(QWidget* widget) {
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    }
    return QString::fromLatin1(widget->metaObject()->className()) + u" "_s + widget->objectName() +
           u" \""_s + text.left(40) + u'"';
}

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT

private slots:
    void everyTextReadsAtLeastFourAndAHalfToOne_data() {
        QTest::addColumn<int>("scheme");
        QTest::newRow("light") << int(Appearance::Scheme::light);
        QTest::newRow("dark") << int(Appearance::Scheme::dark);
    }

    void everyTextReadsAtLeastFourAndAHalfToOne() {
        QFETCH(int, scheme);
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        // Built in the other appearance and then switched, as when the user changes it.
        const auto other = Appearance::Scheme(scheme) == Appearance::Scheme::light
                               ? Appearance::Scheme::dark
                               : Appearance::Scheme::light;
        QApplication::setPalette(Appearance::palette(other));
        ViewGallery gallery(false);
        QApplication::setPalette(Appearance::palette(Appearance::Scheme(scheme)));
        QStringList failures;
        int measured = 0;
        for (const ViewGallery::Shot& shot : gallery.shots()) {
            const QImage image = gallery.render(shot);
            for (QWidget* widget : shot.widget->findChildren<QWidget*>()) {
                if (!widget->isVisibleTo(shot.widget)) {
                    continue;
                }
                const QRect area = textArea(widget);
                // Only what is on screen: rows scrolled out of the list are not in the picture.
                const QRect shown =
                    widget->visibleRegion().boundingRect().intersected(area).translated(
                        widget->mapTo(shot.widget, QPoint()));
                if (shown.width() < 3 || shown.height() < 3) {
                    continue;
                }
                ++measured;
                const double ratio = measuredContrast(image, shown.intersected(image.rect()));
                if (ratio < minimumRatio) {
                    failures << shot.name + u": "_s + describe(widget) + u" "_s +
                                    QString::number(ratio, 'f', 2);
                }
            }
        }
        QVERIFY(measured > 100);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }
};

int main(int argc, char** argv) {
    ::setenv("TZ", "UTC", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    QApplication app(argc, argv);
    ContrastTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ContrastTest.moc"
