#pragma once

#include <QRectF>

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

// The game home screen's pause / game-over panel: a dimmed cover of the whole screen with a card holding
// the score, chances, rank and (unused) probability labels and the continue, play-again, rank-list,
// lottery and back buttons. The continue button carries tag 11: it shows for a paused game only.
struct GameHomePanelLayout {
    static constexpr int kContinueTag = 11;

    ui::View* gamePasueView = nullptr;  // the whole panel; its caller owns it
    ui::Label* currentScoreLabel = nullptr;
    ui::Label* chanceCountLabel = nullptr;
    ui::Label* currenRankLabel = nullptr;
    ui::Label* probabilisticLabel = nullptr;
    ui::Button* continueButton = nullptr;
    ui::Button* playAgainButton = nullptr;
    ui::Button* rankListButton = nullptr;
    ui::Button* lotteryButton = nullptr;
    ui::Button* backButton = nullptr;

    // Builds the panel to cover `bounds`.
    static GameHomePanelLayout build(const QRectF& bounds);
};
