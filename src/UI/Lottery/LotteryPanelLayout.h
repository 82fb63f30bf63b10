#pragma once

#include <QString>

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// The prize board's panels as its layout resource lays them out: full-screen dimmed views with a card in
// the middle. The prize panel shows the big prize picture, the exchange code line and its tools (copy,
// screenshot, claim, again); the thanks panel a message and the again button. The owner connects the
// buttons and puts the panels on screen.
struct LotteryPanelLayout {
    ui::View* prizeView = nullptr;
    ui::ImageView* prizeImageView = nullptr;
    ui::Label* seriesLabel = nullptr;
    ui::Button* copyButton = nullptr;
    ui::Button* screenshotButton = nullptr;
    ui::Button* fillWinnerButton = nullptr;
    ui::Button* prizeAgainButton = nullptr;

    ui::View* thanksView = nullptr;
    ui::Label* thanksLabel = nullptr;
    ui::Button* thanksAgainButton = nullptr;

    // Both panels sized for a screen of that size; the caller owns the two views.
    static LotteryPanelLayout build(qreal screenWidth, qreal screenHeight);
};
