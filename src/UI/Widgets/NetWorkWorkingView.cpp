#include "UI/Widgets/NetWorkWorkingView.h"

NetWorkWorkingView::NetWorkWorkingView(const QRectF& frame) : ui::View(frame) {
    netWorkLoading_ = new ui::PageControl(bounds());
    netWorkLoading_->setNumberOfPages(3);
    netWorkLoading_->setCurrentPage(0);
    // Dots on a light list background: grey, the lit one darker.
    netWorkLoading_->setPageIndicatorTintColor(QColor(0xc8, 0xc8, 0xc8));
    netWorkLoading_->setCurrentPageIndicatorTintColor(QColor(0x80, 0x80, 0x80));
    netWorkLoading_->setUserInteractionEnabled(false);
    addSubview(netWorkLoading_);
    timer_.start(kIntervalMs, [this] { changePageControll(); });
    hide();
}

NetWorkWorkingView::~NetWorkWorkingView() { timer_.invalidate(); }

void NetWorkWorkingView::changePageControll() {
    if (page_ > 2)
        page_ = 0;
    netWorkLoading_->setCurrentPage(page_);
    ++page_;
}

void NetWorkWorkingView::show() {
    page_ = 0;
    changePageControll();
    setHidden(false);
    timer_.resumeTimer();
}

void NetWorkWorkingView::hide() { setHidden(true); }

void NetWorkWorkingView::setHidden(bool hidden) {
    ui::View::setHidden(hidden);
    if (hidden)
        timer_.pauseTimer();
}

void NetWorkWorkingView::boundsSizeChanged(const QSizeF&) {
    netWorkLoading_->setFrame(bounds());
}
