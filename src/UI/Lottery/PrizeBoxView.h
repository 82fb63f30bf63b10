#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/WeakDelegate.h"

namespace ui {
class Animation;
class ImageView;
}

class PrizeBoxView;

// What a prize box tells of its state changes. All optional.
class PrizeBoxViewDelegate : public ui::DelegateTarget {
public:
    virtual void prizeBoxWillOpen(PrizeBoxView* box) { Q_UNUSED(box); }
    virtual void prizeBoxDidOpen(PrizeBoxView* box) { Q_UNUSED(box); }
    virtual void prizeBoxWillClose(PrizeBoxView* box) { Q_UNUSED(box); }
    virtual void prizeBoxDidClose(PrizeBoxView* box) { Q_UNUSED(box); }
    virtual void prizeBoxDidStopAnimation(PrizeBoxView* box) { Q_UNUSED(box); }
};

// One box of the prize board, 90 x 90: closed it shows its lid, open the small picture of the prize
// entry it was opened with. It opens and closes with three frames and can fly a path while spinning.
// A prize entry is an object whose `PrizeClientID` (0..9) picks the pictures; 0 is "thanks".
class PrizeBoxView : public ui::Button {
    Q_OBJECT

public:
    enum Status { Closed = 0, Closing = 1, Opening = 2, Open = 3 };

    static constexpr qreal kSize = 90;
    static constexpr double kFrameSeconds = 0.3;
    static constexpr double kSpinSeconds = 1.0;
    static constexpr double kFlightSeconds = 1.5;   // one way; the flight plays back again
    static constexpr const char* kAnimationKey = "autoAnimations";

    PrizeBoxView();
    ~PrizeBoxView() override;
    // A new box at the origin.
    static PrizeBoxView* prizeBox();

    // Picture names of an entry; any id outside 1..9, or none, gives those of "thanks".
    static int prizeId(const QJsonObject& prize);
    static QString imageNameWithPrize(const QJsonObject& prize);
    static QString bigImageNameWithPrize(const QJsonObject& prize);
    static ui::Image imageWithPrize(const QJsonObject& prize);
    static ui::Image bigImageWithPrize(const QJsonObject& prize);

    // Touches go off at once; only a closed box opens.
    void openWithPrize(const QJsonObject& prize, bool animated);
    void close(bool animated) { closeWithAnimation(animated, nullptr); }
    // An open box closes; animated, it then flies `animation` (a path of its position), if given.
    void closeWithAnimation(bool animated, std::shared_ptr<ui::Animation> animation);
    // Spins (and follows `path` when given) for 1.5 s and back again; nothing while already flying.
    void startAnimation(std::shared_ptr<ui::Animation> path);
    void startAnimation() { startAnimation(nullptr); }
    void stopAnimation();
    bool isFlying() const;

    Status status() const { return status_; }
    bool isOpen() const { return status_ == Open; }
    const std::optional<QJsonObject>& prizeDictionary() const { return prizeDictionary_; }
    ui::ImageView* boxImageView() const { return boxImageView_; }

    PrizeBoxViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(PrizeBoxViewDelegate* delegate) { delegate_ = delegate; }

private:
    void becomeClosed();

    Status status_ = Closed;
    std::optional<QJsonObject> prizeDictionary_;
    ui::ImageView* boxImageView_ = nullptr;
    ui::WeakDelegate<PrizeBoxViewDelegate> delegate_;
};
