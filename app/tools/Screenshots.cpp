// Saves PNGs of what the program shows, for review: korvane_screenshots OUTDIR. With --show it
// shows the views on the display instead, for accessibility tools.
#include "tools/Screenshots.hpp"

#include "shell/IconRenderer.hpp"
#include "tools/ViewScreenshots.hpp"

#include <QApplication>
#include <QImage>

#include <iostream>
#include <string_view>

namespace korvane {

namespace {

// Large enough to judge the drawing, at the ratio of a high-density screen.
constexpr qreal reviewRatio = 4;

bool save(const QImage& image, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (!image.save(path)) {
        std::cerr << "cannot write " << path.toStdString() << '\n';
        return false;
    }
    return true;
}

} // namespace

bool saveIconScreenshots(const QDir& dir) {
    struct Shot {
        const char* name;
        std::optional<IconState> state;
        bool pulseOn;
    };
    const Shot shots[] = {
        {"icon-grey", std::nullopt, true},
        {"icon-grey-nothing-active", IconState{0, std::nullopt, false}, true},
        {"icon-green-count", IconState{4, Severity::low, false}, true},
        {"icon-orange", IconState{3, Severity::medium, false}, true},
        {"icon-red", IconState{12, Severity::high, false}, true},
        {"icon-critical-pulse-on", IconState{2, Severity::critical, true}, true},
        {"icon-critical-pulse-off", IconState{2, Severity::critical, true}, false},
    };
    bool saved = true;
    for (const Shot& shot : shots) {
        const QString name = QString::fromLatin1(shot.name);
        const QImage image = IconRenderer::render(shot.state, shot.pulseOn, reviewRatio);
        saved = save(image, dir, name) && saved;
        saved = save(IconRenderer::squared(image), dir, name + QStringLiteral("-tray")) && saved;
    }
    return saved;
}

} // namespace korvane

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 2 && std::string_view(argv[1]) == "--show") {
        return korvane::showViews();
    }
    if (argc != 2) {
        std::cerr << "usage: korvane_screenshots OUTDIR | --show\n";
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::cerr << "cannot create " << argv[1] << '\n';
        return 1;
    }
    const bool saved = korvane::saveIconScreenshots(dir);
    korvane::saveViewScreenshots(dir.absolutePath());
    return saved ? 0 : 1;
}
