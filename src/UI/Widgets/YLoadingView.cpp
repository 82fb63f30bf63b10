#include "UI/Widgets/YLoadingView.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Net/Reachability.h"
#include "Service/SharedFunctions.h"

namespace {

bool& sharedNetworkFlag() {
    static bool reachable = true;
    return reachable;
}

}  // namespace

bool YLoadingView::networkReachableAtLastCheck() { return sharedNetworkFlag(); }

YLoadingView::YLoadingView(const QRectF& frame) : ui::View(frame) {
    const qreal w = frame.width();
    const qreal h = frame.height();

    const ui::Image last = ui::Image::named(QStringLiteral("loading_29"));

    notWorkView_ = new ui::View(QRectF(0, (h - 60) / 2 - 25, w, 110));
    notWorkView_->setBackgroundColor(Qt::transparent);
    notWorkView_->setHidden(true);
    bgView_ = new ui::ImageView(QRectF((w - 60) / 2, 0, 60, 60));
    bgView_->setBackgroundImage(ui::Image::named(QStringLiteral("loading_BG")));
    bgView_->setImage(last);
    notWorkView_->addSubview(bgView_);
    addSubview(notWorkView_);

    animalView_ = new ui::ImageView(QRectF((w - 46) / 2, (h - 46) / 2, 46, 46));
    animalView_->setAnimationDuration(kAnimationSeconds);
    addSubview(animalView_);

    prompt_ = new ui::Label();
    prompt_->setBackgroundColor(Qt::transparent);
    prompt_->setTextColor(colorFromHexString(QStringLiteral("c8c8c8")));
    prompt_->setFont(platform::text::systemFont(15));
    prompt_->setTextAlignment(ui::TextAlignment::Center);
    prompt_->setNumberOfLines(0);
    prompt_->setText(QStringLiteral("网络加载失败下拉重新加载"));
    // Half the one-line width, twice the height: the prompt wraps onto two lines.
    const QSizeF one = platform::text::sizeWithFont(prompt_->text(), prompt_->font(), QSizeF(1000, 0),
                                                    platform::text::LineBreakMode::WordWrap);
    const qreal half = one.width() / 2;
    prompt_->setFrame(QRectF((w - half) / 2, animalView_->frame().bottom() + 5, half, one.height() * 2));
    addSubview(prompt_);

    networkObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(platform::Reachability::kReachabilityChangedNotification),
        [](const platform::Notification&) { sharedNetworkFlag() = isNetworkReachable(); });
    sharedNetworkFlag() = isNetworkReachable();
}

YLoadingView::~YLoadingView() = default;

// The frames are held only while the animation runs: a list keeps its loading views for good, mostly
// stopped and hidden, and would otherwise keep 30 decoded frames for nothing.
void YLoadingView::holdFrames(bool hold) {
    if (!hold) {
        animalView_->setAnimationImages({});
        arrImages_.clear();
        return;
    }
    if (!arrImages_.isEmpty()) return;
    // 30 pictures, then the last one held for 15 more frames (one second of the three).
    for (int i = 0; i < 30; ++i)
        arrImages_.append(ui::Image::named(QStringLiteral("loading_%1").arg(i)));
    for (int i = 0; i < 15; ++i)
        arrImages_.append(arrImages_.last());
    animalView_->setAnimationImages(arrImages_);
}

void YLoadingView::animalStart() {
    if (!sharedNetworkFlag()) {
        notWorkView_->setHidden(false);
        animalView_->setHidden(true);
        animalView_->stopAnimating();
        holdFrames(false);
    } else {
        animalView_->setHidden(false);
        notWorkView_->setHidden(true);
        holdFrames(true);
        animalView_->startAnimating();
    }
    prompt_->setHidden(false);
}

void YLoadingView::animalStop() {
    animalView_->stopAnimating();
    holdFrames(false);
    animalView_->setHidden(true);
    if (!sharedNetworkFlag())
        notWorkView_->setHidden(false);
    prompt_->setHidden(false);
}

bool YLoadingView::isAninal() const { return animalView_->isAnimating(); }
