#pragma once

#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"
#include "UI/Widgets/BLSlimeView.h"
#include "UI/Widgets/NetWorkWorkingView.h"

#include <QPointer>

#include <functional>

class BLRefreshView;

// Told when the slime has torn and a refresh starts (on the next turn of the event loop).
class BLRefreshDelegate : public ui::DelegateTarget {
public:
    ~BLRefreshDelegate() override = default;
    virtual void slimeRefreshStartRefresh(BLRefreshView* refreshView) { Q_UNUSED(refreshView); }
};

// The pull-to-refresh header above a scroll view's content: a drop of slime under an arrow stretches while
// the list is pulled down and tears past `dragingHeight` + the slime's `viscous`; then the header loads
// (three dots) and tells its delegate, until endRefresh(). The scroll view forwards its scroll events.
class BLRefreshView : public ui::View {
    Q_OBJECT

public:
    static constexpr qreal kDefaultHeight = 32;
    static constexpr int kRestoreMs = 300;
    static constexpr int kReleaseMs = 200;

    // initWithHeight: a 320 pt wide header of that height; the default is initWithFrame's 32.
    explicit BLRefreshView(qreal height = kDefaultHeight);
    ~BLRefreshView() override;

    void setFrame(const QRectF& frame) override;

    qreal upInset() const { return upInset_; }
    void setUpInset(qreal inset);
    bool slimeMissWhenGoingBack() const { return slimeMissWhenGoingBack_; }
    void setSlimeMissWhenGoingBack(bool miss);
    qreal dragingHeight() const { return dragingHeight_; }

    // The scroll view's events (names spelled so).
    void scrollViewDidScroll();
    void scrollViewDidEndDraging();
    // The refresh request ended.
    void endRefresh();
    void setLoading(bool loading);
    // The slime's tear.
    void pullApart(BLSlimeView* slime);
    void restore();

    BLSlimeView* slime() const { return slime_; }
    ui::ImageView* refleshView() const { return refleshView_; }
    NetWorkWorkingView* loadingView() const { return loadingView_; }
    ui::ScrollView* scrollView() const { return scrollView_.data(); }
    bool loading() const { return loading_; }
    bool broken() const { return broken_; }

    BLRefreshDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(BLRefreshDelegate* delegate) { delegate_ = delegate; }
    std::function<void(BLRefreshView*)> block() const { return block_; }
    void setBlock(std::function<void(BLRefreshView*)> block) { block_ = std::move(block); }

protected:
    void didMoveToSuperview() override;

private:
    // The header's alpha while it fades in with the pull: the pull over the header's height, 0..1.
    qreal fadeAlpha(qreal offsetY) const;
    void setScrollTopInset(qreal top);
    void scaleArrow(qreal length);

    BLSlimeView* slime_ = nullptr;
    ui::ImageView* refleshView_ = nullptr;
    NetWorkWorkingView* loadingView_ = nullptr;
    QPointer<ui::ScrollView> scrollView_;
    ui::WeakDelegate<BLRefreshDelegate> delegate_;
    std::function<void(BLRefreshView*)> block_;
    qreal dragingHeight_ = kDefaultHeight;
    qreal upInset_ = 0;
    bool slimeMissWhenGoingBack_ = false;
    bool loading_ = false;
    bool broken_ = false;
    bool unmissSlime_ = false;
    qreal oldLength_ = 0;
    platform::TimerId pendingStart_ = 0;
    platform::TimerId pendingRestore_ = 0;
    platform::TimerId pendingUnbreak_ = 0;
    platform::TimerId pendingRestoreEnd_ = 0;
};
