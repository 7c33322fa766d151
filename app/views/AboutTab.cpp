/*
 * Builds a centred column of shield symbol, program name and a wrapped description. Stretches
 * above and below keep the column vertically centred in the tab.
 */
#include "views/AboutTab.hpp"

#include "views/SymbolView.hpp"
#include "views/ViewStyle.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

AboutTab::AboutTab(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(new SymbolView(Symbols::Symbol::shieldLeftHalf, 44, ViewStyle::red(), this),
                      0, Qt::AlignHCenter);
    layout->addWidget(ViewStyle::plainLabel(tr("KorvaneDock"), ViewStyle::title(), this), 0,
                      Qt::AlignHCenter);
    QLabel* about = ViewStyle::plainLabel(
        tr("Free. No accounts and no API keys. It reads public security feeds and "
           "scores incidents on your computer."),
        QApplication::font(), this);
    about->setObjectName(QStringLiteral("about"));
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignHCenter);
    // A fixed width makes the text wrap at the same place whatever the tab's width.
    about->setFixedWidth(360);
    ViewStyle::makeSecondary(about);
    // Centred between stretches rather than by alignment, so the wrapped height is kept.
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(about);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
}

} // namespace korvane
