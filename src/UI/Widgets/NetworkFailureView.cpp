#include "UI/Widgets/NetworkFailureView.h"

#include "UI/Widgets/ViewExtensions.h"

NetworkFailureView::NetworkFailureView(const QRectF& frame) : ui::View(frame) {
    const qreal w = frame.width();
    const qreal h = frame.height();
    setClipsToBounds(true);
    backgroundImage_ = new ui::ImageView(bounds());
    backgroundImage_->setImage(ui::Image::named(QStringLiteral("main_screen_background")));
    addSubview(backgroundImage_);

    const qreal promptY = (h - 111 - 61) / 2 - 20;
    prompt_ = new ui::ImageView(QRectF(w / 2 - 54, promptY, 108, 111));
    prompt_->setImage(ui::Image::named(QStringLiteral("prompt")));
    addSubview(prompt_);

    reload_ = new ui::Button(QRectF(w / 2 - 29, promptY + 111 + 10, 59, 61));
    reload_->setBackgroundImage(ui::Image::named(QStringLiteral("reload_default")));
    reload_->setBackgroundImage(ui::Image::named(QStringLiteral("reload_pressed")), ui::ControlStateSelected);
    reload_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) {
        if (NetworkFailureDelegate* d = delegate_.get())
            d->reload();
    });
    addSubview(reload_);
}

NetworkFailureView::~NetworkFailureView() = default;

void NetworkFailureView::show() {
    setHidden(false);
    UIViewHierarchy::bringToFront(this);
}

void NetworkFailureView::hide() {
    UIViewHierarchy::sendToBack(this);
    setHidden(true);
}
