/*
 * Implements the prize box button, a background plus an image view showing a lid, a prize picture
 * or the frame animation. Opening moves a box from Closed through Opening to Open, and closing
 * moves it from Open through Closing to Closed. The delegate hears before and after each of these,
 * and opening only proceeds from Closed. The id in PrizeClientID indexes two picture tables, with
 * 0 and any unknown id meaning thanks. A flight is a spin plus an optional path grouped under one
 * layer key; that key's presence is what isFlying checks. A finished flight re-enables taps and
 * tells the delegate.
 */
#include "UI/Lottery/PrizeBoxView.h"

#include <QVariant>

#include <numbers>

#include "Platform/Core/Values.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/ImageView.h"

namespace {

// Ten picture rows: ids 1 to 9 are prizes and 0 is thanks. prizeId keeps every lookup inside this
// range.
constexpr int kPrizeKinds = 10;

// Small and big picture of each prize id; row 0 is "thanks".
constexpr const char* kSmallImages[kPrizeKinds] = {
    "prize_thanks.png",     "prize_iphone5S.png", "prize_top-up300.png",   "prize_top-up100.png",
    "prize_backpack.png",   "prize_bigBear.png",  "prize_t-shirt.png",     "prize_mediumBear.png",
    "prize_top-up30.png",   "prize_top-up10.png",
};
constexpr const char* kBigImages[kPrizeKinds] = {
    "prize_thanks_big@2x.png",     "prize_iphone5S_big@2x.png", "prize_top-up300_big@2x.png",
    "prize_top-up100_big@2x.png",  "prize_backpack_big@2x.png", "prize_bigBear_big@2x.png",
    "prize_t-shirt_big@2x.png",    "prize_mediumBear_big@2x.png", "prize_top-up30_big@2x.png",
    "prize_top-up10_big@2x.png",
};

// The three box frames in order 0, 1, 2, or 2, 1, 0 when reversed for closing.
QList<ui::Image> frames(bool reversed) {
    QList<ui::Image> images;
    for (int i = 0; i < 3; ++i) {
        const ui::Image frame = ui::Image::named(QStringLiteral("game_box_status_%1.png").arg(i));
        if (reversed)
            images.prepend(frame);
        else
            images.append(frame);
    }
    return images;
}

ui::Image lid() { return ui::Image::named(QStringLiteral("game_box_status_0.png")); }

}  // namespace

PrizeBoxView::PrizeBoxView() : ui::Button(QRectF(0, 0, kSize, kSize)) {
    const ui::Image background = ui::Image::named(QStringLiteral("game_box_bg.png"));
    setBackgroundImage(background, ui::ControlStateNormal);
    setBackgroundImage(background, ui::ControlStateDisabled);
    boxImageView_ = new ui::ImageView(bounds());
    boxImageView_->setAnimationDuration(kFrameSeconds);
    boxImageView_->setAnimationRepeatCount(1);
    boxImageView_->setImage(lid());
    addSubview(boxImageView_);
}

PrizeBoxView::~PrizeBoxView() = default;

PrizeBoxView* PrizeBoxView::prizeBox() { return new PrizeBoxView(); }

int PrizeBoxView::prizeId(const QJsonObject& prize) {
    const QJsonValue id = prize.value(QStringLiteral("PrizeClientID"));
    // A missing or null id counts as thanks, and out-of-range ids such as 12 or -1 fall back to 0
    // too, so the tables are never indexed past their ten rows.
    if (id.isUndefined() || id.isNull()) return 0;
    const int value = platform::values::jsonInt(id);
    return value >= 0 && value < kPrizeKinds ? value : 0;
}

QString PrizeBoxView::imageNameWithPrize(const QJsonObject& prize) {
    return QString::fromLatin1(kSmallImages[prizeId(prize)]);
}

QString PrizeBoxView::bigImageNameWithPrize(const QJsonObject& prize) {
    return QString::fromLatin1(kBigImages[prizeId(prize)]);
}

ui::Image PrizeBoxView::imageWithPrize(const QJsonObject& prize) { return ui::Image::named(imageNameWithPrize(prize)); }

ui::Image PrizeBoxView::bigImageWithPrize(const QJsonObject& prize) {
    return ui::Image::named(bigImageNameWithPrize(prize));
}

void PrizeBoxView::openWithPrize(const QJsonObject& prize, bool animated) {
    // Taps are locked before the status check, so even an open that returns early leaves the box
    // untappable.
    setUserInteractionEnabled(false);
    if (status_ != Closed) return;
    status_ = Opening;
    prizeDictionary_ = prize;
    if (auto* d = delegate()) d->prizeBoxWillOpen(this);
    // The prize picture is set before the frames start, so it is what remains once the single play
    // (repeat count 1) is over.
    boxImageView_->setImage(imageWithPrize(prize));
    if (animated) {
        // The frames cover the prize picture until they have played.
        boxImageView_->setAnimationImages(frames(false));
        boxImageView_->startAnimating();
    }
    // The status turns Open at once rather than after the frames, so did-open reaches the delegate
    // within this same call.
    status_ = Open;
    if (auto* d = delegate()) d->prizeBoxDidOpen(this);
}

void PrizeBoxView::closeWithAnimation(bool animated, std::shared_ptr<ui::Animation> animation) {
    // A box that is not Open only gets its lid back, and no delegate is told.
    if (status_ != Open) {
        boxImageView_->setImage(lid());
        return;
    }
    status_ = Closing;
    // The prize is dropped before the delegate hears will-close.
    prizeDictionary_.reset();
    if (auto* d = delegate()) d->prizeBoxWillClose(this);
    if (!animated) {
        becomeClosed();
        return;
    }
    setUserInteractionEnabled(false);
    boxImageView_->setAnimationImages(frames(true));
    boxImageView_->startAnimating();
    boxImageView_->stopAnimating();
    // The box reaches Closed within this call, and the optional flight then starts from the closed
    // box.
    becomeClosed();
    if (animation) startAnimation(std::move(animation));
}

void PrizeBoxView::becomeClosed() {
    boxImageView_->setImage(lid());
    status_ = Closed;
    if (auto* d = delegate()) d->prizeBoxDidClose(this);
}

bool PrizeBoxView::isFlying() const { return layer()->animationForKey(QString::fromLatin1(kAnimationKey)) != nullptr; }

void PrizeBoxView::startAnimation(std::shared_ptr<ui::Animation> path) {
    // A flight already under the key is left running, and the new path is ignored.
    if (isFlying()) return;
    setUserInteractionEnabled(false);

    auto spin = ui::BasicAnimation::animationWithKeyPath(QStringLiteral("transform.rotation.z"));
    // Four full turns, 8π radians, over kSpinSeconds with ease in and out.
    spin->toValue = QVariant::fromValue<qreal>(8 * std::numbers::pi);
    spin->duration = kSpinSeconds;
    spin->timingFunction = ui::AnimationCurve::EaseInOut;

    auto group = std::make_shared<ui::AnimationGroup>();
    group->animations.push_back(spin);
    if (path) {
        // The path is given the flight's duration, so spin and path share the group's timing.
        path->duration = kFlightSeconds;
        group->animations.push_back(std::move(path));
    }
    group->duration = kFlightSeconds;
    group->repeatCount = 0;
    // The group runs for kFlightSeconds and then autoreverses, bringing the box back along the
    // same path.
    group->autoreverses = true;
    // A weak pointer, so the stop callback skips a box destroyed mid-flight.
    QPointer<PrizeBoxView> self(this);
    group->didStop = [self](bool finished) {
        // A removal (stopAnimation, or a new flight) is handled by whoever removed it.
        if (!finished || !self) return;
        self->setUserInteractionEnabled(true);
        if (auto* d = self->delegate()) d->prizeBoxDidStopAnimation(self);
    };
    layer()->addAnimation(group, QString::fromLatin1(kAnimationKey));
}

void PrizeBoxView::stopAnimation() {
    layer()->removeAnimation(QString::fromLatin1(kAnimationKey));
    // didStop ignores stops that did not finish, so after a removal taps are re-enabled here
    // directly.
    setUserInteractionEnabled(true);
}
