/*
 * Checks IconRenderer by sampling pixels of the images it draws. render gives a square image for a
 * state, pulse phase, look, side and pixel ratio, while countText and tooltip give the strings.
 * The helpers in the anonymous namespace measure what a reader would see: the height of the white
 * digits, the dark outline inside the disc, the disc colour above the count, and grey pixels in
 * the corner where the stale mark goes. Data-driven tests repeat the checks for each tray size,
 * both panel brightnesses and each severity.
 */
#include "shell/IconRenderer.hpp"

#include <QtTest>

#include <cmath>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// Reference colours for the grey dot and the four severities, always compared through near within
// a tolerance, never exactly.
const QColor grey(142, 142, 147), blue(10, 132, 255), orange(255, 149, 0), red(255, 59, 48),
    deepRed(176, 18, 40);

// Compares only the red, green and blue channels, each within tolerance. Alpha is ignored, so a
// faded disc still matches its colour.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Requires full opacity and every channel above 240, so partly transparent glyph edges are not
// counted.
bool isWhite(const QColor& c) {
    return c.alpha() == 255 && c.red() > 240 && c.green() > 240 && c.blue() > 240;
}

// The rows spanned by the white glyphs: how tall the count is drawn.
int glyphHeight(const QImage& image) {
    // Starting top past the last row and bottom at -1 marks that no rows were found, which returns
    // 0. For example, white pixels in rows 5 and 16 give a height of 12.
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isWhite(image.pixelColor(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return bottom < 0 ? 0 : bottom - top + 1;
}

// Dark pixels well inside the disc: the outline that lets the count read on a disc of any colour
// (the rim, dark on a light panel, is left out).
int outlinePixels(const QImage& image) {
    const double centre = image.width() / 2.0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Measures from pixel centres. With side 22 the centre is 11, and only pixels closer
            // than 8.8 count, which keeps the rim out; opaque pixels with lightness under 100 are
            // the outline.
            const bool inside = std::hypot(x + 0.5 - centre, y + 0.5 - centre) < centre * 0.8;
            count += inside && c.alpha() == 255 && c.lightness() < 100;
        }
    }
    return count;
}

QImage draw(const IconState& state, bool dark, int side, bool pulseOn = true) {
    return IconRenderer::render(state, pulseOn, {dark, false}, side, 1);
}

// Above the count, inside the disc.
QColor discColour(const QImage& image) {
    // On a 22-pixel image this samples (11, 2), on the vertical centre line a tenth of the way
    // down.
    return image.pixelColor(image.width() / 2, image.height() / 10);
}

// Grey pixels in the lower right quarter, where the stale mark goes.
int greyInCorner(const QImage& image) {
    int count = 0;
    // Scans from the centre row and column to the far edges; with side 44 that is x and y from 22
    // to 43.
    for (int y = image.height() / 2; y < image.height(); ++y) {
        for (int x = image.width() / 2; x < image.width(); ++x) {
            count += image.pixelColor(x, y).alpha() == 255 && near(image.pixelColor(x, y), grey, 6);
        }
    }
    return count;
}

} // namespace

// Registers IconState so addColumn and QFETCH can carry it in the data tables.
Q_DECLARE_METATYPE(IconState)

class IconRendererTest : public QObject {
    Q_OBJECT

private slots:
    void aCountReadsAtEveryTraySizeOnLightAndDarkPanels_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("dark");
        // Two rows per tray size, one for each panel brightness, each named by both.
        for (const int side : IconRenderer::traySizes) {
            for (const bool dark : {false, true}) {
                QTest::addRow("%d px, %s panel", side, dark ? "dark" : "light") << side << dark;
            }
        }
    }

    void aCountReadsAtEveryTraySizeOnLightAndDarkPanels() {
        QFETCH(int, side);
        QFETCH(bool, dark);
        const QImage image = draw(IconState{3, Severity::high, false}, dark, side);
        QCOMPARE(image.size(), QSize(side, side));
        // Digits as tall as the disc allows: half the square and more (they were 6 of 22 px).
        QVERIFY2(glyphHeight(image) >= side / 2, qPrintable(QString::number(glyphHeight(image))));
        // The outline must cover at least half a side's worth of pixels, for example 11 for side
        // 22.
        QVERIFY(outlinePixels(image) >= side / 2);
        QVERIFY(near(discColour(image), red));
        // The disc's rim contrasts with the panel: dark on a light one, light on a dark one.
        const QColor rim = image.pixelColor(0, side / 2);
        QVERIFY2(dark ? rim.lightness() > 180 : rim.lightness() < 90, qPrintable(rim.name()));
    }

    void eachSeverityHasItsColourAndCriticalItsMark_data() {
        QTest::addColumn<IconState>("state");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("text");
        QTest::newRow("low: blue, not the all-quiet green")
            << IconState{4, Severity::low, false} << blue << u"4"_s;
        QTest::newRow("medium: orange")
            << IconState{3, Severity::medium, false} << orange << u"3"_s;
        QTest::newRow("high: red") << IconState{12, Severity::high, false} << red << u"12"_s;
        QTest::newRow("critical: deeper red and a mark")
            << IconState{2, Severity::critical, true} << deepRed << u"2!"_s;
        QTest::newRow("a zero count is still drawn with a severity")
            << IconState{0, Severity::low, false} << blue << u"0"_s;
        // Counts above 99 are capped as 99+.
        QTest::newRow("above 99") << IconState{120, Severity::high, false} << red << u"99+"_s;
    }

    void eachSeverityHasItsColourAndCriticalItsMark() {
        QFETCH(IconState, state);
        QFETCH(QColor, colour);
        QFETCH(QString, text);
        // countText is compared first; then the disc drawn at 22 pixels on a light panel is
        // sampled for its colour.
        QCOMPARE(IconRenderer::countText(state), std::optional<QString>(text));
        const QColor disc = discColour(draw(state, false, 22));
        QVERIFY2(near(disc, colour), qPrintable(disc.name()));
    }

    void nothingToCountIsASmallGreyDot() {
        // Having no state at all and having a zero count without a severity must both draw the
        // grey dot: grey at the centre (11, 11), transparent at (11, 3), and no white glyphs.
        for (const auto& state : {std::optional<IconState>(),
                                  std::optional<IconState>(IconState{0, std::nullopt, false})}) {
            QCOMPARE(IconRenderer::countText(state), std::nullopt);
            const QImage image = IconRenderer::render(state, true, {}, 22, 1);
            QVERIFY(near(image.pixelColor(11, 11), grey));
            QCOMPARE(image.pixelColor(11, 3).alpha(), 0);
            QCOMPARE(glyphHeight(image), 0);
        }
        // A Critical incident without a severity still shows its mark.
        QCOMPARE(IconRenderer::countText(IconState{0, std::nullopt, true}),
                 std::optional<QString>(u"!"_s));
    }

    void theCriticalPulseFadesTheDiscAndKeepsTheCount() {
        const IconState state{2, Severity::critical, true};
        const QImage on = draw(state, false, 44, true);
        const QImage off = draw(state, false, 44, false);
        QCOMPARE(discColour(on).alpha(), 255);
        // The faded phase lowers only the disc's alpha, to about 115 of 255. It keeps the disc's
        // colour and leaves the digits the same height.
        QVERIFY(std::abs(discColour(off).alpha() - 115) <= 3);
        QVERIFY(near(discColour(off), deepRed));
        QCOMPARE(glyphHeight(off), glyphHeight(on));
    }

    void theSymbolicIconIsOneColourWithTheCountCutOut_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light panel") << false;
        QTest::newRow("dark panel") << true;
    }

    void theSymbolicIconIsOneColourWithTheCountCutOut() {
        QFETCH(bool, dark);
        const IconRenderer::Look look{dark, true};
        for (const int side : IconRenderer::traySizes) {
            const QImage image = IconRenderer::render(IconState{7, Severity::critical, true, true},
                                                      true, look, side, 1);
            int inked = 0;
            int holes = 0;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Every pixel at least a quarter opaque must be the look's ink colour within
                    // 6. Fully transparent pixels within a quarter side of the centre are the
                    // count cut out of the disc.
                    if (c.alpha() >= 64) {
                        QVERIFY2(near(c, IconRenderer::ink(look), 6), qPrintable(c.name()));
                        ++inked;
                    }
                    holes +=
                        c.alpha() == 0 && std::hypot(x - side / 2.0, y - side / 2.0) < side / 4.0;
                }
            }
            // More than a quarter of the square must be inked, for example above 121 pixels at
            // side 22.
            QVERIFY(inked > side * side / 4);
            QVERIFY(holes > 0);
        }
    }

    void aStaleStateCarriesAClockMarkAndSaysSoInTheTooltip() {
        const IconState fresh{3, Severity::high, false};
        IconState stale = fresh;
        stale.stale = true;
        const QImage image = draw(stale, false, 44);
        // The clock's grey face in the corner; the rest of the icon as it was.
        QCOMPARE(greyInCorner(draw(fresh, false, 44)), 0);
        // Over 40 grey pixels appear in the corner while the centre pixel is unchanged, so the
        // mark is added on top of the icon.
        QVERIFY(greyInCorner(image) > 40);
        QCOMPARE(image.pixelColor(22, 22), draw(fresh, false, 44).pixelColor(22, 22));
        QCOMPARE(IconRenderer::tooltip(stale),
                 u"KorvaneDock – 3 · High · no source has answered lately"_s);
    }

    void renderingIsPureAndFollowsThePixelRatio() {
        const IconState state{5, Severity::medium, false};
        const QImage image = IconRenderer::render(state, true, {}, 22, 2);
        // Two calls with equal arguments give equal images. Ratio 2 doubles the pixel size, and
        // the image reports ratio 2.
        QCOMPARE(image, IconRenderer::render(state, true, {}, 22, 2));
        QCOMPARE(image.size(), QSize(44, 44));
        QCOMPARE(image.devicePixelRatio(), 2.0);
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
