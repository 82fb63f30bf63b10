/*
 * Builds the pause and game-over panel from plain views and returns pointers to its parts; the
 * caller wires the buttons and takes ownership of the whole panel.
 */
#include "UI/Lottery/GameHomePanelLayout.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"

namespace {

ui::Label* panelLabel(ui::View* card, qreal y, qreal size, const QColor& color) {
    // The label spans the card with 16 pt margins on each side, at a fixed height of 26 pt.
    auto* label = new ui::Label(QRectF(16, y, card->bounds().width() - 32, 26));
    label->setFont(platform::text::boldSystemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(Qt::transparent);
    card->addSubview(label);
    return label;
}

ui::Button* panelButton(ui::View* card, const QRectF& frame, const QString& title, bool lottery) {
    // Only the lottery button gets the lottery background image.
    auto* button = new ui::Button(frame);
    button->setBackgroundImage(ui::Image::named(lottery ? QStringLiteral("game_home_panel_button_lottery")
                                                        : QStringLiteral("game_home_panel_button")));
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->titleLabel()->setFont(platform::text::boldSystemFont(16));
    card->addSubview(button);
    return button;
}

}  // namespace

GameHomePanelLayout GameHomePanelLayout::build(const QRectF& bounds) {
    GameHomePanelLayout layout;
    auto* panel = new ui::View(bounds);
    // Half-transparent black dims the screen under the card.
    panel->setBackgroundColor(QColor(0, 0, 0, 128));
    layout.gamePasueView = panel;

    const QSizeF cardSize(280, 320);
    auto* card = new ui::ImageView(ui::Image::named(QStringLiteral("game_home_panel_bg")));
    // The 280 x 320 card is centred: on a 320 x 480 screen its frame starts at (20, 80).
    card->setFrame(QRectF((bounds.width() - cardSize.width()) / 2, (bounds.height() - cardSize.height()) / 2,
                          cardSize.width(), cardSize.height()));
    // Enabled so that the buttons placed on the image view can receive taps.
    card->setUserInteractionEnabled(true);
    panel->addSubview(card);

    const QColor gold(0xff, 0xd8, 0x5a);
    layout.currentScoreLabel = panelLabel(card, 26, 20, Qt::white);
    layout.chanceCountLabel = panelLabel(card, 62, 17, gold);
    layout.currenRankLabel = panelLabel(card, 94, 15, QColor(0xdd, 0xee, 0xdd));
    layout.probabilisticLabel = panelLabel(card, 124, 13, QColor(0xdd, 0xee, 0xdd));

    // Two 116 pt columns with 18 pt outer margins: the right column starts at 280 - 18 - 116 =
    // 146.
    const qreal left = 18, right = cardSize.width() - 18 - 116;
    layout.continueButton = panelButton(card, QRectF(left, 162, 116, 38), QStringLiteral("继续游戏"), false);
    // Only this button is tagged, so showPanel can find it with viewWithTag and hide it after a
    // game over.
    layout.continueButton->setTag(kContinueTag);
    layout.playAgainButton =
        panelButton(card, QRectF(right, 162, 116, 38), QStringLiteral("再玩一次"), false);
    layout.rankListButton = panelButton(card, QRectF(left, 212, 116, 38), QStringLiteral("排行榜"), false);
    layout.lotteryButton = panelButton(card, QRectF(right, 212, 116, 38), QStringLiteral("去抽奖"), true);
    // The back button is centred alone on the last row, at x (280 - 116) / 2 = 82.
    layout.backButton =
        panelButton(card, QRectF((cardSize.width() - 116) / 2, 262, 116, 38), QStringLiteral("返回"), false);
    return layout;
}
