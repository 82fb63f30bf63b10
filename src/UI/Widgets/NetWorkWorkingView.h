#pragma once

#include "Platform/Ui/PageControl.h"
#include "Platform/Ui/View.h"
#include "UI/Widgets/TimerAddition.h"

// The three-dot indicator: the pager under a list and the loading look of the pull-to-refresh header. The
// lit dot moves every 0.2 s while it shows; the timer is paused while it is hidden.
class NetWorkWorkingView : public ui::View {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 200;

    explicit NetWorkWorkingView(const QRectF& frame = QRectF());
    ~NetWorkWorkingView() override;

    // page := 0, one step at once (dot 0 lit), unhide, resume the timer.
    void show();
    // Hide and pause the timer.
    void hide();
    // One step: the lit dot cycles 0, 1, 2.
    void changePageControll();
    // Hiding the view by any way pauses the dots; only show() starts them again.
    void setHidden(bool hidden) override;

    int page() const { return page_; }
    ui::PageControl* netWorkLoading() const { return netWorkLoading_; }
    const PausableTimer& timer() const { return timer_; }

protected:
    void boundsSizeChanged(const QSizeF& oldSize) override;

private:
    int page_ = 0;
    ui::PageControl* netWorkLoading_ = nullptr;
    PausableTimer timer_;
};
