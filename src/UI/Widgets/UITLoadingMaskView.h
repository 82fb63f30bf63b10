#pragma once

#include "Platform/Ui/View.h"
#include "UI/Widgets/FailedView.h"
#include "UI/Widgets/YLoadingView.h"

#include <functional>

// The full-area mask of the list screens until their first reply: the app background with the loading
// animation.
class UITLoadingMaskView : public ui::View {
    Q_OBJECT

public:
    // initWithFrameAndMessage: the message is not shown.
    explicit UITLoadingMaskView(const QRectF& frame, const QString& message = QString());
    ~UITLoadingMaskView() override;

    // Unhide, bring to the front, animate.
    void show();
    // Stop, send to the back, hide.
    void hide();

    YLoadingView* loadingView() const { return loadingView_; }

private:
    YLoadingView* loadingView_ = nullptr;
};

// The detail screen's mask: the loading animation, or a failure panel with a retry button, either as a
// panel centred in the superview or covering it.
class UITHUDLoadingMaskView : public ui::View {
    Q_OBJECT

public:
    UITHUDLoadingMaskView();
    ~UITHUDLoadingMaskView() override;

    // Panel form: the mask is the content's size, centred in the superview.
    void showFailedOrNot(bool failed);
    // Covering form: the mask covers the superview, the content centred in it.
    void showFailedOrNotHUD(bool failed);
    void hide();
    void setRetryBlock(std::function<void()> block) { retryBlock_ = std::move(block); }
    void setContentTransparent(bool transparent);

    FailedView* failedView() const { return failedView_; }
    YLoadingView* loadingView() const { return loadingView_; }
    bool showFailed() const { return showFailed_; }

private:
    void layout(bool covering);

    FailedView* failedView_ = nullptr;
    YLoadingView* loadingView_ = nullptr;
    bool showFailed_ = false;
    std::function<void()> retryBlock_;
};
