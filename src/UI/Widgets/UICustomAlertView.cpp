#include "UI/Widgets/UICustomAlertView.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Window.h"

namespace {

QPointer<UIShowBusyView>& busyPanel() {
    static QPointer<UIShowBusyView> panel;
    return panel;
}

}  // namespace

UICustomAlertView::UICustomAlertView() : ui::View(QRectF(QPointF(0, 0), ui::Window::mainScreenSize())) {
    setBackgroundColor(Qt::transparent);
    const QRectF b = bounds();
    centerMaskView_ = new ui::View(QRectF((b.width() - 100) / 2, (b.height() - 100) / 2, 100, 100));
    centerMaskView_->setBackgroundColor(Qt::darkGray);
    centerMaskView_->layer()->setCornerRadius(10);
    centerMaskView_->setClipsToBounds(true);
    centerMaskView_->setAlpha(0.7);
    addSubview(centerMaskView_);

    descriptionLabel_ = new ui::Label(QRectF(5, 5, 90, 90));
    descriptionLabel_->setBackgroundColor(Qt::transparent);
    descriptionLabel_->setTextColor(Qt::white);
    descriptionLabel_->setTextAlignment(ui::TextAlignment::Center);
    descriptionLabel_->setFont(platform::text::systemFont(16));
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setLineBreakMode(ui::LineBreakMode::CharacterWrap);
    centerMaskView_->addSubview(descriptionLabel_);
}

UICustomAlertView::~UICustomAlertView() = default;

void UICustomAlertView::show() {
    if (window())
        return;
    ui::Window* key = ui::Application::shared().keyWindow();
    if (!key || !key->overlayLevel())
        return;
    // The window's overlay level: a screen that enters the window after the panel (the board presented
    // while its first draw is on its way) stays behind it.
    key->overlayLevel()->addSubview(this);
    ui::performWithoutAnimation([this] {
        setAlpha(0);
        setTransform(QTransform::fromScale(0.01, 0.01));
    });
    ui::animate(kZoomSeconds, [this] {
        setAlpha(1);
        setTransform(QTransform());
    });
}

void UICustomAlertView::hide() {
    autoHide_.invalidate();
    ui::animate(kZoomSeconds, [this] {
        setTransform(QTransform::fromScale(0.01, 0.01));
        setAlpha(0);
    });
    if (superview())
        superview()->sendSubviewToBack(this);
    removeFromSuperview();
    ui::cancelAnimations(this);
    if (discardWhenHidden_)
        deleteLater();
}

void UICustomAlertView::showAsAutoHide() {
    if (window())
        return;
    show();
    if (!window())
        return;
    // The kit has no status-bar orientation other than portrait: the label is never turned.
    QPointer<UICustomAlertView> self(this);
    autoHide_.start(int(kZoomSeconds * 1000) + kAutoHideDelayMs, false, [self] {
        if (self)
            self->hide();
    });
}

UICustomAlertView* UICustomAlertView::showAlert(const QString& text, bool) {
    auto* alert = new UICustomAlertView();
    alert->discardWhenHidden_ = true;
    alert->descriptionLabel_->setText(text);
    alert->showAsAutoHide();
    if (!alert->window()) {
        delete alert;
        return nullptr;
    }
    return alert;
}

UIShowBusyView::UIShowBusyView() {
    spinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorViewStyle::WhiteLarge);
    const QRectF panel = centerMaskView()->bounds();
    spinner_->setCenter(QPointF(panel.width() / 2, panel.height() / 2));
    centerMaskView()->addSubview(spinner_);
    spinner_->startAnimating();
}

UIShowBusyView::~UIShowBusyView() = default;

UIShowBusyView* UIShowBusyView::sharedBusyView() { return busyPanel().data(); }

void UIShowBusyView::show() {
    if (!busyPanel())
        busyPanel() = new UIShowBusyView();
    busyPanel()->UICustomAlertView::show();
}

void UIShowBusyView::showMessage(const QString& message) {
    if (!busyPanel())
        busyPanel() = new UIShowBusyView();
    busyPanel()->descriptionLabel()->setText(message);
    busyPanel()->UICustomAlertView::show();
}

void UIShowBusyView::hide() {
    UIShowBusyView* panel = busyPanel().data();
    if (!panel)
        return;
    panel->descriptionLabel()->setText(QString());
    panel->UICustomAlertView::hide();
}
