#pragma once

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

#include <cstdint>

namespace ui {

class ScrollView;
class PanGestureRecognizer;
class GestureRecognizer;

// The scroll view's delegate. scrollViewDidScroll comes on every change of the content offset, changes
// made in code included.
class ScrollViewDelegate : public DelegateTarget {
public:
    ~ScrollViewDelegate() override = default;
    virtual void scrollViewDidScroll(ScrollView* scrollView) { Q_UNUSED(scrollView); }
    virtual void scrollViewWillBeginDragging(ScrollView* scrollView) { Q_UNUSED(scrollView); }
    virtual void scrollViewDidEndDragging(ScrollView* scrollView, bool willDecelerate) {
        Q_UNUSED(scrollView); Q_UNUSED(willDecelerate);
    }
    virtual void scrollViewWillBeginDecelerating(ScrollView* scrollView) { Q_UNUSED(scrollView); }
    virtual void scrollViewDidEndDecelerating(ScrollView* scrollView) { Q_UNUSED(scrollView); }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView* scrollView) { Q_UNUSED(scrollView); }
};

// A view whose bounds origin is the content offset, moved by dragging with rubber-band resistance past
// the edges, deceleration with a friction curve and a bounce back, or paging.
//
// The offset goes below -inset.top when the content is pulled down and past the end when dragged beyond
// it. While a finger is on it (tracking) and while it decelerates, it holds the shared scheduler in
// tracking, so default-mode timers wait and fire once afterwards. Deceleration, bounce and animated
// offsets run on a common-mode scheduler timer (~60 Hz).
//
// A touch while it still moves from a drag stops it and reaches no content. An offset animation started by
// code goes on under a tap, which reaches the content shown there; a drag takes over from it.
class ScrollView : public View {
    Q_OBJECT

public:
    explicit ScrollView(const QRectF& frame = QRectF());
    ~ScrollView() override;

    ScrollViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }

    QPointF contentOffset() const { return bounds().topLeft(); }
    // Sets the offset (any value; nothing clamps). Animated: moves there over 0.3 s with didScroll on
    // every step, then scrollViewDidEndScrollingAnimation. Stops a deceleration or animation under way.
    void setContentOffset(const QPointF& offset, bool animated = false);
    QSizeF contentSize() const { return contentSize_; }
    void setContentSize(const QSizeF& size);
    // Insets on four sides; settable during a drag (the drag goes on from where it is). When the view
    // is at rest a change brings the offset back into the new range (animated inside an animation).
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& insets);
    EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const EdgeInsets& insets) { indicatorInsets_ = insets; }

    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool p) { pagingEnabled_ = p; }
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool d) { directionalLock_ = d; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e);
    bool showsHorizontalScrollIndicator() const { return showsH_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsH_ = s; }
    bool showsVerticalScrollIndicator() const { return showsV_; }
    void setShowsVerticalScrollIndicator(bool s) { showsV_ = s; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool s) { scrollsToTop_ = s; }
    // Remaining velocity kept per millisecond while decelerating (normal 0.998, fast 0.99).
    qreal decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(qreal r) { decelerationRate_ = std::clamp<qreal>(r, 0.5, 0.9999); }
    static constexpr qreal kDecelerationRateNormal = 0.998;
    static constexpr qreal kDecelerationRateFast = 0.99;

    // A finger is down on it (from touch-down, before any drag).
    bool isTracking() const { return tracking_; }
    // The finger has moved it.
    bool isDragging() const { return dragging_; }
    // Moving on its own after a drag: momentum, bounce back or settling on a page.
    bool isDecelerating() const { return decelerating_; }

    void scrollRectToVisible(const QRectF& rect, bool animated);
    void flashScrollIndicators();

    PanGestureRecognizer* panGestureRecognizer() const;

    // The offsets a resting view may take (insets included); max is never below min.
    QPointF minimumContentOffset() const;
    QPointF maximumContentOffset() const;

    // Rubber band: past an edge the content moves this fraction of the finger's way.
    static constexpr qreal kRubberBandFactor = 0.5;

    // A change of the bounds origin is a change of the content offset (didScroll follows).
    void setBounds(const QRectF& bounds) override;

protected:
    // After every content offset change, before the delegate hears of it (subclasses lay out here).
    virtual void contentOffsetDidChange() {}
    void boundsSizeChanged(const QSizeF& oldSize) override;

private:
    class Pan;
    class Stopper;
    class Indicators;
    friend class Pan;
    friend class Stopper;

    bool canScrollX() const;
    bool canScrollY() const;
    void touchDown();
    void touchUpWithoutDrag();
    void panBegan();
    void panChanged();
    void panEnded(bool cancelled);
    void startDeceleration(const QPointF& velocity);
    void startPaging(const QPointF& velocity);
    // The page offset a release with this velocity settles on.
    QPointF pageTarget(const QPointF& velocity) const;
    void tick();
    void stopMotion();
    void endDeceleration(bool notify);
    void setOffsetInternal(const QPointF& offset);
    void updateHold();
    void ensureTimer();
    void clampIfIdle();
    void updateIndicators();

    WeakDelegate<ScrollViewDelegate> delegate_;
    QSizeF contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets indicatorInsets_;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false;
    bool directionalLock_ = false;
    bool scrollEnabled_ = true;
    bool showsH_ = true;
    bool showsV_ = true;
    bool scrollsToTop_ = true;
    qreal decelerationRate_ = kDecelerationRateNormal;

    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool animating_ = false;
    bool holding_ = false;
    bool notifying_ = false;
    // The current touch stopped a motion (it came down while the view moved).
    bool movingAtTouchDown_ = false;
    int lockAxis_ = 0;   // 0 none, 1 horizontal, 2 vertical

    QPointF lastFinger_;   // window coordinates
    QPointF velocity_;     // points per millisecond, content direction
    // Paging and animated offsets: from/to over a time span.
    QPointF animFrom_;
    QPointF animTo_;
    std::int64_t animStart_ = 0;
    std::int64_t animDuration_ = 0;
    bool pagingMotion_ = false;
    std::int64_t lastTick_ = 0;
    std::int64_t flashUntil_ = 0;
    platform::TimerId timer_ = 0;

    Pan* pan_ = nullptr;
    Stopper* stopper_ = nullptr;
    Indicators* indicators_ = nullptr;
};

}  // namespace ui
