// Saves PNGs of what the program shows, for review: korvane_screenshots OUTDIR. With --show it
// shows the views on the display instead, for accessibility tools.
#include "tools/Screenshots.hpp"

#include "shell/IconRenderer.hpp"
#include "tools/ViewScreenshots.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <iostream>
#include <string_view>

namespace korvane {

namespace {

// Large enough to judge the drawing, at the ratio of a high-density screen.
constexpr qreal reviewRatio = 4;

// Writes the image as NAME.png inside dir. A failed write is reported on standard error and
// returns false, so the caller can carry on and fold the result into its own.
bool save(const QImage& image, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (!image.save(path)) {
        std::cerr << "cannot write " << path.toStdString() << '\n';
        return false;
    }
    return true;
}

} // namespace

// Saves each state as a single icon, then one strip for each panel colour and each symbolic
// choice. Two panels times two choices gives four strips alongside the seven single icons.
bool saveIconScreenshots(const QDir& dir) {
    // One icon state as it is rendered. pulseOn picks the phase, so "critical" and
    // "critical-faded" differ only in it.
    struct Shot {
        const char* name;
        std::optional<IconState> state;
        bool pulseOn;
    };
    const Shot shots[] = {
        {"quiet", IconState{0, std::nullopt, false}, true},
        {"low", IconState{4, Severity::low, false}, true},
        {"medium", IconState{3, Severity::medium, false}, true},
        {"high", IconState{12, Severity::high, false}, true},
        {"critical", IconState{2, Severity::critical, true}, true},
        {"critical-faded", IconState{2, Severity::critical, true}, false},
        {"stale", IconState{3, Severity::high, false, true}, true},
    };
    struct Panel {
        const char* name;
        QColor colour;
        bool dark;
    };
    const Panel panels[] = {{"light", QColor(246, 245, 244), false},
                            {"dark", QColor(36, 31, 49), true}};
    bool saved = true;
    for (const Shot& shot : shots) {
        const QImage icon = IconRenderer::render(shot.state, shot.pulseOn, {}, 22, reviewRatio);
        // save is called before the && so that every icon is attempted even after an earlier
        // failure. Once any write fails, saved stays false.
        saved = save(icon, dir, QStringLiteral("icon-") + QString::fromLatin1(shot.name)) && saved;
    }
    for (const Panel& panel : panels) {
        for (const bool symbolic : {false, true}) {
            // Every state in a row on the panel's colour, as the tray shows them.
            const int side = IconRenderer::traySizes.front();
            const int cell = side + 8;
            // Each state gets a cell of side plus 8 points, with the icon drawn 4 points in from
            // the cell's left and top. For a side of 16 that gives 24-point cells, and at the 4x
            // ratio the seven-cell strip is 672 by 96 pixels.
            QImage strip(static_cast<int>(cell * std::size(shots) * reviewRatio),
                         static_cast<int>(cell * reviewRatio), QImage::Format_ARGB32_Premultiplied);
            strip.setDevicePixelRatio(reviewRatio);
            strip.fill(panel.colour);
            QPainter painter(&strip);
            for (std::size_t i = 0; i < std::size(shots); ++i) {
                const QImage icon = IconRenderer::render(shots[i].state, shots[i].pulseOn,
                                                         {panel.dark, symbolic}, side, reviewRatio);
                painter.drawImage(QPointF(cell * qreal(i) + 4, 4), icon);
            }
            // The painter is ended before the strip is saved, so all drawing on the image is
            // finished.
            painter.end();
            // For example "icon-dark-symbolic", or "icon-light" when the second argument is empty.
            const QString name = QStringLiteral("icon-%1%2")
                                     .arg(QString::fromLatin1(panel.name),
                                          symbolic ? QStringLiteral("-symbolic") : QString());
            saved = save(strip, dir, name) && saved;
        }
    }
    return saved;
}

} // namespace korvane

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Exactly one argument is expected: "--show" opens the views on screen, and anything else is
    // taken as the output folder.
    if (argc == 2 && std::string_view(argv[1]) == "--show") {
        return korvane::showViews();
    }
    if (argc != 2) {
        std::cerr << "usage: korvane_screenshots OUTDIR | --show\n";
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder and any missing parents; an existing folder also succeeds.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::cerr << "cannot create " << argv[1] << '\n';
        return 1;
    }
    const bool saved = korvane::saveIconScreenshots(dir);
    korvane::saveViewScreenshots(dir.absolutePath());
    return saved ? 0 : 1;
}
