#include "UI/Widgets/UIExtendedTableView.h"

#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/Animation.h"
#include "Service/SharedFunctions.h"

#include <cmath>

UIExtendedTableView::UIExtendedTableView(const QRectF& frame) : ui::TableView(frame, ui::TableViewStyle::Plain) {
    build(true);
}

UIExtendedTableView::UIExtendedTableView(const QRectF& frame, NoPagerInset)
    : ui::TableView(frame, ui::TableViewStyle::Plain) {
    build(false);
}

UIExtendedTableView::~UIExtendedTableView() = default;

void UIExtendedTableView::build(bool withPagerInset) {
    networkConnected_ = isNetworkReachable();
    networkObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(platform::Reachability::kReachabilityChangedNotification),
        [this](const platform::Notification&) { networkStatusChanged(); });

    supportRefresh_ = true;
    supportPager_ = true;
    if (withPagerInset) {
        pagerInset_ = contentInset();
        pagerInset_.bottom += kPagerHeight;
    }
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

    refreshView_ = new BLRefreshView();
    refreshView_->setDelegate(this);
    refreshView_->setUpInset(0);
    refreshView_->setSlimeMissWhenGoingBack(true);
    BLSlimeView* slime = refreshView_->slime();
    slime->setBodyColor(Qt::transparent);
    slime->setSkinColor(Qt::white);
    slime->setLineWith(1);
    slime->setShadowBlur(4);
    slime->setShadowColor(Qt::black);
    addSubview(refreshView_);

    pagerView_ = new NetWorkWorkingView(QRectF(0, -bounds().height(), bounds().width(), kPagerHeight));
    addSubview(pagerView_);
    addSubview(refreshView_);   // above the pager

    setHeaderState(1);
    setBackgroundColor(Qt::transparent);
    if (!isNetworkReachable()) {
        refreshView_->setHidden(true);
        pagerView_->setHidden(true);
    }
}

void UIExtendedTableView::setSupportRefresh(bool support) {
    supportRefresh_ = support;
    refreshView_->setHidden(!support);
}

void UIExtendedTableView::setSupportPager(bool support) {
    supportPager_ = support;
    pagerView_->setHidden(!support);
}

void UIExtendedTableView::networkStatusChanged() {
    networkConnected_ = isNetworkReachable();
    if (networkConnected_) {
        if (supportRefresh_)
            refreshView_->setHidden(false);
        pagerView_->setHidden(!supportPager_);
    } else {
        refreshView_->setHidden(true);
        pagerView_->setHidden(true);
    }
}

void UIExtendedTableView::firstRefreshTable() {
    refreshView_->slime()->setHidden(true);
    refreshView_->loadingView()->show();
    setContentInset(ui::EdgeInsets(kPagerHeight, 0, 0, 0));
}

void UIExtendedTableView::setHeaderState(int state) {
    switch (state) {
        case 0:
            refreshView_->loadingView()->hide();
            break;
        case 1:
            refreshView_->loadingView()->hide();
            updateDataSourceUpdatedTime();
            break;
        case 2:
            refreshView_->loadingView()->show();
            break;
        default:
            break;
    }
}

void UIExtendedTableView::setPagerState(int state) {
    if (!supportPager_) {
        pagerView_->setHidden(true);
        return;
    }
    pagerView_->setHidden(false);
    switch (state) {
        case 2:
            pagerView_->show();
            setContentInset(pagerInset_);
            break;
        case 0:
        case 1:
        case 3:
            pagerView_->hide();
            break;
        default:
            break;
    }
}

void UIExtendedTableView::slimeRefreshStartRefresh(BLRefreshView*) {
    if (UIExtendedTableViewDelegate* d = extendedDelegate_.get()) {
        requestType_ = RequestRefresh;
        d->extendedTableDidTriggerRefresh(this);
    }
}

qreal UIExtendedTableView::pullOffset(const ui::ScrollView* scrollView) const {
    return scrollView->contentOffset().y();
}

bool UIExtendedTableView::isPulledDown(qreal y) const { return std::trunc(y) < 0; }

void UIExtendedTableView::restoreInsetsDuringDrag(ui::ScrollView* scrollView) {
    if (scrollView->contentInset().top != 0)
        scrollView->setContentInset(ui::EdgeInsets());
}

bool UIExtendedTableView::hideWhileOffline() {
    if (networkConnected_)
        return false;
    pagerView_->setHidden(true);
    refreshView_->setHidden(true);
    return true;
}

bool UIExtendedTableView::delegateIsRequesting() {
    UIExtendedTableViewDelegate* d = extendedDelegate_.get();
    return d && d->extendedTableDataSourceIsRequesting(this);
}

void UIExtendedTableView::exScrollViewDidScroll(ui::ScrollView* scrollView) {
    if (!scrollView || hideWhileOffline())
        return;
    QPointer<UIExtendedTableView> self(this);
    QPointer<ui::ScrollView> sv(scrollView);
    const qreal y = pullOffset(scrollView);
    if (isPulledDown(y) && supportRefresh_)
        refreshView_->scrollViewDidScroll();
    if (!scrollView->isDragging())
        return;

    if (!delegateIsRequesting()) {
        if (!self || !sv)
            return;
        // Header look: the dots show while the list is pulled more than 65 pt.
        if (supportRefresh_ && y < 0) {
            if (y > -kLoadingLookPull)
                setHeaderState(1);
            else if (y < -kLoadingLookPull)
                setHeaderState(2);
        }
        // Pager: only while the user drags more than 10 pt past the end of the content.
        const qreal contentHeight = scrollView->contentSize().height();
        const qreal frameHeight = scrollView->frame().height();
        if (supportPager_ && y > contentHeight - frameHeight + 10) {
            const QRectF pf = pagerView_->frame();
            if (!pagerView_->isHidden() && pf.y() > contentHeight) {
                if (y < 10)
                    pagerView_->setHidden(true);
            } else {
                pagerView_->setFrame(QRectF(0, contentHeight, pf.width(), pf.height()));
                pagerView_->setHidden(false);
            }
            if (y > 0 && y > contentHeight - scrollView->bounds().height() - 200 && supportPager_) {
                // The loading look first: an owner may end its request inside the trigger (a list that
                // has all its rows), and that end must find the look it ends.
                setPagerState(2);
                requestType_ = RequestNextPage;
                if (UIExtendedTableViewDelegate* d = extendedDelegate_.get())
                    d->extendedTableDidTriggerLoadNextPage(this);
                if (!self || !sv)
                    return;
            } else {
                setPagerState(1);
            }
        }
    }
    if (!self || !sv)
        return;
    restoreInsetsDuringDrag(scrollView);
}

void UIExtendedTableView::exScrollViewDidEndDragging(ui::ScrollView* scrollView) {
    if (!scrollView || hideWhileOffline())
        return;
    if (std::trunc(pullOffset(scrollView)) < 0 && supportRefresh_)
        refreshView_->scrollViewDidEndDraging();
    // Asked as the platform's table does; the answer changes nothing here.
    (void)delegateIsRequesting();
}

void UIExtendedTableView::extendTableViewDidEndDecelerating(ui::ScrollView*) {
    if (!extendedDelegate_)
        return;
    if (delegateIsRequesting() && requestType_ != RequestRefresh)
        return;
    // A pager left in sight by a drag that triggered nothing goes away when the list comes to rest.
    pagerView_->setHidden(true);
}

void UIExtendedTableView::setPagerHiddenOutOfSight() {
    const QRectF pf = pagerView_->frame();
    pagerView_->setFrame(QRectF(0, -bounds().height(), pf.width(), pf.height()));
    pagerView_->setHidden(true);
}

void UIExtendedTableView::dataSourceDidFinishedRequesting(ui::ScrollView* scrollView) {
    refreshView_->endRefresh();
    QPointer<ui::ScrollView> sv(scrollView);
    const ui::EdgeInsets resting = restingInsets();
    ui::animate(0.3, [sv, resting] {
        if (sv)
            sv->setContentInset(resting);
    });
    if (requestType_ == RequestNextPage) {
        setPagerState(1);
        setPagerHiddenOutOfSight();
    } else if (requestType_ == RequestRefresh) {
        setHeaderState(1);
        setPagerHiddenOutOfSight();
    }
    requestType_ = RequestNone;
}

void UIExtendedTableView::updateDataSourceUpdatedTime() {
    UIExtendedTableViewDelegate* d = extendedDelegate_.get();
    const std::optional<QDateTime> date = d ? d->extendedTableDataSourceLastUpdate(this) : std::nullopt;
    if (!date || !date->isValid()) {
        lastUpdateText_ = QString();
        return;
    }
    const int hour = date->time().hour();
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const QString formatted = date->toString(QStringLiteral("MM/dd/yyyy ")) +
                              QStringLiteral("%1:%2:").arg(hour12, 2, 10, QLatin1Char('0')).arg(date->time().minute(), 2, 10, QLatin1Char('0')) +
                              (hour < 12 ? QStringLiteral("上午") : QStringLiteral("下午"));
    lastUpdateText_ = QStringLiteral("最后更新: %1").arg(formatted);
    platform::UserDefaults::setObject(QString::fromLatin1(kLastRefreshKey), lastUpdateText_);
    platform::UserDefaults::synchronize();
}

// ---------------------------------------------------------------------------------------------------------

UIExtendedTableView_Hacked::UIExtendedTableView_Hacked(const QRectF& frame)
    : UIExtendedTableView(frame, NoPagerInset{}) {}

UIExtendedTableView_Hacked::~UIExtendedTableView_Hacked() = default;

void UIExtendedTableView_Hacked::setExEdgeInsets(const ui::EdgeInsets& insets) {
    ui::EdgeInsets current = contentInset();
    current.top += insets.top;
    current.left += insets.left;
    current.bottom += insets.bottom;
    current.right += insets.right;
    setContentInset(current);
    exInset_ = insets;
    refreshView()->setUpInset(insets.top);
}

qreal UIExtendedTableView_Hacked::pullOffset(const ui::ScrollView* scrollView) const {
    // Measured from the resting position: at rest the offset is -exInset.top.
    return scrollView->contentOffset().y() + exInset_.top;
}

void UIExtendedTableView_Hacked::restoreInsetsDuringDrag(ui::ScrollView* scrollView) {
    if (scrollView->contentInset().top != exInset_.top)
        scrollView->setContentInset(exInset_);
}

void UIExtendedTableView_Hacked::setPagerState(int state) {
    pagerView()->setHidden(false);
    if (state == 2) {
        pagerView()->show();
        ui::EdgeInsets insets = exInset_;
        insets.bottom += kPagerHeight;
        setContentInset(insets);
    } else {
        pagerView()->hide();
    }
}
