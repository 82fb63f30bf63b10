/*
 * Builds the prize board's two result panels from fixed frames. Each panel is a full-screen,
 * half-dark view with a centred 280-point card, and the card carries picture, labels and image
 * buttons at set card coordinates. The prize card is 360 high and the thanks card 190. build
 * returns every piece in one struct; no button is connected here and neither panel is placed
 * anywhere.
 */
#include "UI/Lottery/LotteryPanelLayout.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"

namespace {

// Every card is this wide; the x positions below are measured from the card's left edge, so a
// 117-wide button at 81 is centred, since (280 − 117) / 2 = 81.5.
constexpr qreal kCardWidth = 280;
constexpr qreal kPrizeCardHeight = 360;
constexpr qreal kThanksCardHeight = 190;
constexpr qreal kBigImageSide = 160;

// Black at alpha 150 of 255, so the board stays visible, dimmed, behind the card.
ui::View* dimmedScreen(qreal w, qreal h) {
    auto* screen = new ui::View(QRectF(0, 0, w, h));
    screen->setBackgroundColor(QColor(0, 0, 0, 150));
    return screen;
}

ui::View* card(ui::View* screen, qreal height) {
    const QRectF bounds = screen->bounds();
    // Centred with the offsets cut to whole points: a 320×480 screen puts the prize card at (20,
    // 60) and the thanks card at (20, 145).
    auto* view = new ui::View(QRectF(int((bounds.width() - kCardWidth) / 2), int((bounds.height() - height) / 2),
                                     kCardWidth, height));
    auto* background = new ui::ImageView(view->bounds());
    // A small rounded card picture stretched over the card, corners kept.
    background->setImage(ui::Image::named(QStringLiteral("lottery_panel_bg.png")).stretchableImage(20, 20));
    view->addSubview(background);
    screen->addSubview(view);
    return view;
}

ui::Button* imageButton(ui::View* parent, const QString& image, const QRectF& frame) {
    auto* button = new ui::Button(frame);
    button->setBackgroundImage(ui::Image::named(image));
    parent->addSubview(button);
    return button;
}

ui::Label* whiteLabel(ui::View* parent, const QRectF& frame, qreal size) {
    auto* label = new ui::Label(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::white);
    label->setFont(platform::text::systemFont(size));
    label->setTextAlignment(ui::TextAlignment::Center);
    // Zero lets the text wrap over as many lines as the frame holds; the exchange code line sets
    // one line for itself.
    label->setNumberOfLines(0);
    parent->addSubview(label);
    return label;
}

}  // namespace

LotteryPanelLayout LotteryPanelLayout::build(qreal screenWidth, qreal screenHeight) {
    LotteryPanelLayout layout;

    layout.prizeView = dimmedScreen(screenWidth, screenHeight);
    ui::View* prizeCard = card(layout.prizeView, kPrizeCardHeight);
    // (280 − 160) / 2 = 60 centres the square picture; aspect fit keeps a prize picture of any
    // shape whole inside it.
    layout.prizeImageView = new ui::ImageView(QRectF((kCardWidth - kBigImageSide) / 2, 20, kBigImageSide, kBigImageSide));
    layout.prizeImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    prizeCard->addSubview(layout.prizeImageView);
    layout.seriesLabel = whiteLabel(prizeCard, QRectF(10, 190, kCardWidth - 20, 30), 16);
    layout.seriesLabel->setNumberOfLines(1);
    layout.seriesLabel->setTextColor(QColor(0xff, 0xf0, 0x00));
    // Copy and screenshot share one row with 16 points at each edge: 16 + 117 = 133, a 14-point
    // gap, then 147 + 117 = 264, leaving 16 up to 280.
    layout.copyButton = imageButton(prizeCard, QStringLiteral("lottery_button_copy.png"), QRectF(16, 232, 117, 31));
    layout.screenshotButton =
        imageButton(prizeCard, QStringLiteral("lottery_button_screenshot.png"), QRectF(147, 232, 117, 31));
    layout.fillWinnerButton =
        imageButton(prizeCard, QStringLiteral("lottery_button_claim.png"), QRectF(81, 280, 117, 31));
    // The again button takes the claim button's place once the claim form has been opened.
    layout.prizeAgainButton = imageButton(prizeCard, QStringLiteral("game_button_lottery_again.png"),
                                          QRectF(81, 318, 117, 31));

    layout.thanksView = dimmedScreen(screenWidth, screenHeight);
    ui::View* thanksCard = card(layout.thanksView, kThanksCardHeight);
    layout.thanksLabel = whiteLabel(thanksCard, QRectF(20, 24, kCardWidth - 40, 100), 16);
    layout.thanksAgainButton = imageButton(thanksCard, QStringLiteral("game_button_lottery_again.png"),
                                           QRectF(81, 138, 117, 31));
    // Only the cards sit inside their dimmed screens; the two screens come back with no superview.
    return layout;
}
