#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace korvane {

// The popover (empty, with incidents, with an open row, history search, offline, cut at its row
// limit, after "Clear all"), the onboarding window
// and every settings tab over a made-up store at a fixed time, so that they come out the same on
// every run: for pictures, for the contrast test and for the accessibility-tree check.
class ViewGallery {
public:
    struct Shot {
        QString name;
        QWidget* widget;
        // Brings the widget into the state of the shot (a settings tab).
        std::function<void()> prepare = {};
    };

    // Off screen, the views are laid out and painted without a window appearing.
    explicit ViewGallery(bool onScreen);
    ~ViewGallery();

    std::vector<Shot> shots();
    // The shot as painted in the application's current style and palette.
    QImage render(const Shot& shot);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// Saves a PNG of every shot in light and dark appearance into dir. Needs a QApplication; changes
// its style and palette.
void saveViewScreenshots(const QString& dir);

// Shows every view on the display until the application quits (for accessibility tools).
int showViews();

} // namespace korvane
