#include "shell/IconRenderer.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QtTest>

#include <cmath>

using namespace korvane;

namespace {

constexpr qreal ratio = 4;

// The pixel under a point of the 18-point-high icon.
QColor at(const QImage& image, qreal x, qreal y) {
    return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

// Opaque white pixels inside the dot: the "!".
int whitePixelsInDot(const QImage& image) {
    int count = 0;
    for (int y = 3 * ratio; y < 15 * ratio; ++y) {
        for (int x = 2 * ratio; x < 14 * ratio; ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.alpha() == 255 && c.red() == 255 && c.green() == 255 && c.blue() == 255;
        }
    }
    return count;
}

bool anyInkRightOf(const QImage& image, qreal x) {
    for (int py = 0; py < image.height(); ++py) {
        for (int px = static_cast<int>(x * ratio); px < image.width(); ++px) {
            if (image.pixelColor(px, py).alpha() > 0) {
                return true;
            }
        }
    }
    return false;
}

int countWidth(int count) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return static_cast<int>(
        std::ceil(QFontMetricsF(font).horizontalAdvance(QString::number(count))));
}

bool sameRgb(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<IconState>)

class IconRendererTest : public QObject {
    Q_OBJECT

private slots:
    void dotColourAndWidthFollowTheState_data() {
        QTest::addColumn<std::optional<IconState>>("state");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("width");
        const QColor grey(142, 142, 147), green(52, 199, 89), orange(255, 149, 0), red(255, 59, 48);
        QTest::newRow("no state: grey, no count") << std::optional<IconState>() << grey << 18;
        QTest::newRow("nothing needs attention: grey, no count")
            << std::optional<IconState>(IconState{0, std::nullopt, false}) << grey << 18;
        QTest::newRow("low: green with its count")
            << std::optional<IconState>(IconState{1, Severity::low, false}) << green
            << countWidth(1) + 21;
        QTest::newRow("medium 3: orange")
            << std::optional<IconState>(IconState{3, Severity::medium, false}) << orange
            << countWidth(3) + 21;
        QTest::newRow("high 120: red, wider")
            << std::optional<IconState>(IconState{120, Severity::high, false}) << red
            << countWidth(120) + 21;
        QTest::newRow("critical: red")
            << std::optional<IconState>(IconState{2, Severity::critical, true}) << red
            << countWidth(2) + 21;
        QTest::newRow("a zero count is still drawn with a severity")
            << std::optional<IconState>(IconState{0, Severity::low, false}) << green
            << countWidth(0) + 21;
    }

    void dotColourAndWidthFollowTheState() {
        QFETCH(std::optional<IconState>, state);
        QFETCH(QColor, colour);
        QFETCH(int, width);

        const QImage image = IconRenderer::render(state, true, ratio);
        QCOMPARE(image.devicePixelRatio(), ratio);
        QCOMPARE(image.height(), 18 * ratio);
        QCOMPARE(image.width(), width * ratio);
        // Left of the centre, clear of the "!".
        const QColor dot = at(image, 5, 9);
        QVERIFY2(sameRgb(dot, colour), qPrintable(dot.name()));
        QCOMPARE(dot.alpha(), 255);
        QCOMPARE(anyInkRightOf(image, 17), state && state->severity.has_value());
    }

    void aCalmIconHasNoHaloAndNoMark() {
        const QImage image = IconRenderer::render(IconState{3, Severity::high, false}, true, ratio);
        QCOMPARE(at(image, 8, 2).alpha(), 0);
        QCOMPARE(whitePixelsInDot(image), 0);
    }

    void criticalPulseShowsHaloThenFadedDot() {
        const IconState state{2, Severity::critical, true};

        const QImage on = IconRenderer::render(state, true, ratio);
        // Between the dot (radius 6) and the halo's edge (radius 7.5) around (8, 9).
        const QColor halo = at(on, 8, 2);
        QVERIFY2(std::abs(halo.alpha() - 77) <= 3, qPrintable(QString::number(halo.alpha())));
        QVERIFY(sameRgb(halo, QColor(255, 59, 48)));
        QCOMPARE(at(on, 5, 9).alpha(), 255);
        QVERIFY(whitePixelsInDot(on) > 0);

        const QImage off = IconRenderer::render(state, false, ratio);
        QCOMPARE(at(off, 8, 2).alpha(), 0);
        const QColor faded = at(off, 5, 9);
        QVERIFY2(std::abs(faded.alpha() - 115) <= 3, qPrintable(QString::number(faded.alpha())));
        QVERIFY(sameRgb(faded, QColor(255, 59, 48)));
        QVERIFY(whitePixelsInDot(off) > 0);
        QCOMPARE(off.size(), on.size());
    }

    void criticalWithoutSeverityIsAGreyDotWithMarkAndNoCount() {
        const QImage image = IconRenderer::render(IconState{0, std::nullopt, true}, true, ratio);
        QCOMPARE(image.width(), 18 * ratio);
        QVERIFY(sameRgb(at(image, 5, 9), QColor(142, 142, 147)));
        QVERIFY(whitePixelsInDot(image) > 0);
        QVERIFY(at(image, 8, 2).alpha() > 0);
    }

    void renderingIsPure() {
        const IconState state{5, Severity::medium, false};
        QCOMPARE(IconRenderer::render(state, true, 2), IconRenderer::render(state, true, 2));
    }

    void trayImageIsTheIconCentredOnATransparentSquare() {
        const QImage icon = IconRenderer::render(IconState{42, Severity::high, false}, true, ratio);
        const QImage square = IconRenderer::squared(icon);
        QCOMPARE(square.width(), icon.width());
        QCOMPARE(square.height(), icon.width());
        QCOMPARE(square.devicePixelRatio(), ratio);
        const int top = (icon.width() - icon.height()) / 2;
        for (int x = 0; x < square.width(); ++x) {
            QCOMPARE(square.pixelColor(x, top - 1).alpha(), 0);
            QCOMPARE(square.pixelColor(x, top + icon.height()).alpha(), 0);
        }
        QCOMPARE(square.pixelColor(5 * ratio, top + 9 * ratio),
                 icon.pixelColor(5 * ratio, 9 * ratio));
    }

    void tooltipCarriesCountAndSeverity() {
        QCOMPARE(IconRenderer::tooltip(IconState{2, Severity::critical, true}),
                 QStringLiteral("KorvaneDock – 2 · Critical"));
        QCOMPARE(IconRenderer::tooltip(std::nullopt),
                 QStringLiteral("KorvaneDock – nothing needs attention"));
    }
};

QTEST_MAIN(IconRendererTest)
#include "IconRendererTest.moc"
