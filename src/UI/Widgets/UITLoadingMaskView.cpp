#include "UI/Widgets/UITLoadingMaskView.h"

#include "UI/Widgets/ViewExtensions.h"

UITLoadingMaskView::UITLoadingMaskView(const QRectF& frame, const QString&) : ui::View(frame) {
    setBackgroundImage(ui::Image::named(QStringLiteral("appBackground-iphone")));
    loadingView_ = new YLoadingView(bounds());
    loadingView_->prompt()->setText(QString());
    addSubview(loadingView_);
    loadingView_->animalStart();
}

UITLoadingMaskView::~UITLoadingMaskView() = default;

void UITLoadingMaskView::show() {
    setHidden(false);
    UIViewHierarchy::bringToFront(this);
    loadingView_->animalStart();
}

void UITLoadingMaskView::hide() {
    loadingView_->animalStop();
    UIViewHierarchy::sendToBack(this);
    setHidden(true);
}

UITHUDLoadingMaskView::UITHUDLoadingMaskView() : ui::View(QRectF()) {
    failedView_ = FailedView::loadFromLayout();
    // The mask's bounds are empty now, so the animation is centred on the loading view's origin.
    loadingView_ = new YLoadingView(bounds());
    loadingView_->prompt()->setText(QStringLiteral("正在加载...."));
    addSubview(failedView_);
    addSubview(loadingView_);
    setClipsToBounds(true);
    failedView_->initView();
    failedView_->setHidden(true);
    loadingView_->animalStart();
    failedView_->retryButton->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) {
        if (retryBlock_) {
            auto block = retryBlock_;
            block();
        }
    });
}

UITHUDLoadingMaskView::~UITHUDLoadingMaskView() = default;

void UITHUDLoadingMaskView::layout(bool covering) {
    failedView_->setHidden(!showFailed_);
    loadingView_->setHidden(showFailed_);
    ui::View* content = showFailed_ ? static_cast<ui::View*>(failedView_) : static_cast<ui::View*>(loadingView_);
    const QSizeF size = content->frame().size();
    ui::View* host = superview();
    const QSizeF hostSize = host ? host->frame().size() : QSizeF();
    if (covering) {
        setFrame(QRectF(0, 0, hostSize.width(), hostSize.height()));
        content->setFrame(QRectF((hostSize.width() - size.width()) / 2, (hostSize.height() - size.height()) / 2,
                                 size.width(), size.height()));
    } else {
        setFrame(QRectF((hostSize.width() - size.width()) / 2, (hostSize.height() - size.height()) / 2,
                        size.width(), size.height()));
        content->setFrame(QRectF(QPointF(0, 0), size));
    }
}

void UITHUDLoadingMaskView::showFailedOrNot(bool failed) {
    showFailed_ = failed;
    layout(false);
    setHidden(false);
}

void UITHUDLoadingMaskView::showFailedOrNotHUD(bool failed) {
    showFailed_ = failed;
    layout(true);
    setHidden(false);
}

void UITHUDLoadingMaskView::hide() {
    setHidden(true);
    loadingView_->animalStop();
}

void UITHUDLoadingMaskView::setContentTransparent(bool transparent) { failedView_->setTransparent(transparent); }
