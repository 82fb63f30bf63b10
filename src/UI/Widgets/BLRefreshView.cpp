#include "UI/Widgets/BLRefreshView.h"

#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Image.h"

#include <algorithm>
#include <cmath>

namespace {

qreal pointDistance(const QPointF& a, const QPointF& b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

// Cancels a pending scheduler call and clears its id.
void cancelPending(platform::TimerId& id) {
    if (id != 0)
        platform::Scheduler::shared().cancel(id);
    id = 0;
}

}  // namespace

BLRefreshView::BLRefreshView(qreal height) : ui::View(QRectF(0, 0, 320, height)) {
    slime_ = new BLSlimeView(QRectF(0, 0, 320, height));
    slime_->setStartPoint(QPointF(160, height / 2));
    addSubview(slime_);

    refleshView_ = new ui::ImageView(QRectF(0, 0, 17, 17));
    refleshView_->setImage(ui::Image::named(QStringLiteral("sr_refresh")));
    refleshView_->setCenter(slime_->startPoint());
    slime_->addSubview(refleshView_);

    loadingView_ = new NetWorkWorkingView(bounds());
    loadingView_->hide();
    addSubview(loadingView_);

    slime_->setPullApartTarget(this, [this](BLSlimeView* s) { pullApart(s); });
    dragingHeight_ = height;
}

BLRefreshView::~BLRefreshView() {
    cancelPending(pendingStart_);
    cancelPending(pendingRestore_);
    cancelPending(pendingUnbreak_);
    cancelPending(pendingRestoreEnd_);
}

void BLRefreshView::setFrame(const QRectF& frame) {
    ui::View::setFrame(frame);
    if (!slime_)
        return;
    if (slime_->state() == BLSlimeView::Normal) {
        slime_->setFrame(QRectF(0, 0, frame.width(), frame.height()));
        slime_->setStartPoint(QPointF(frame.width() / 2, dragingHeight_ / 2));
    }
    refleshView_->setCenter(slime_->startPoint());
}

void BLRefreshView::didMoveToSuperview() {
    auto* sv = qobject_cast<ui::ScrollView*>(superview());
    scrollView_ = sv;
    if (!sv)
        return;
    const QRectF f = frame();
    const qreal h = f.height() > 0 ? f.height() : dragingHeight_;
    setFrame(QRectF(f.x(), -h, sv->bounds().width(), f.height()));
    slime_->setToPoint(slime_->startPoint());
    setScrollTopInset(upInset_);
}

void BLRefreshView::setScrollTopInset(qreal top) {
    if (!scrollView_)
        return;
    ui::EdgeInsets insets = scrollView_->contentInset();
    insets.top = top;
    scrollView_->setContentInset(insets);
}

qreal BLRefreshView::fadeAlpha(qreal offsetY) const {
    if (dragingHeight_ <= 0)
        return offsetY + upInset_ < 0 ? 1.0 : 0.0;
    return std::clamp(-(offsetY + upInset_) / dragingHeight_, 0.0, 1.0);
}

void BLRefreshView::setUpInset(qreal inset) {
    upInset_ = inset;
    setScrollTopInset(inset);
}

void BLRefreshView::setSlimeMissWhenGoingBack(bool miss) {
    slimeMissWhenGoingBack_ = miss;
    if (!miss) {
        slime_->setAlpha(1);
    } else {
        setAlpha(fadeAlpha(scrollView_ ? scrollView_->contentOffset().y() : 0));
    }
}

void BLRefreshView::scaleArrow(qreal length) {
    const qreal v = slime_->viscous();
    const qreal ratio = v > 0 ? std::clamp(length / v, 0.0, 1.0) : 1.0;
    const qreal p = (1 - ratio) * 0.3 + 0.7;
    refleshView_->setTransform(QTransform::fromScale(p, p));
}

void BLRefreshView::scrollViewDidScroll() {
    if (!scrollView_)
        return;
    const qreal y = scrollView_->contentOffset().y();
    const qreal h = dragingHeight_;
    const qreal u = upInset_;
    const QRectF f = frame();
    if (y <= -h - u) {
        // Pulled beyond the header's height: the header fills the whole gap above the content.
        setFrame(QRectF(f.x(), y + u, f.width(), std::ceil(-y)));
        if (!broken_) {
            qreal l = -(y + h + u);
            const QPointF start = slime_->startPoint();
            if (l <= oldLength_) {
                l = std::min(pointDistance(start, slime_->toPoint()), l);
                slime_->setToPoint(QPointF(start.x(), start.y() + l));
                scaleArrow(l);
            } else if (scrollView_->isDragging()) {
                slime_->setToPoint(QPointF(start.x(), start.y() + l));
                scaleArrow(l);
            }
            // Growing without a finger (the list bouncing) does not stretch the drop.
            oldLength_ = l;
        }
        if (!loading_)
            slime_->redraw();
        if (alpha() != 1)
            setAlpha(1);
    } else if (y < -u) {
        setFrame(QRectF(f.x(), -h, f.width(), h));
        slime_->redraw();
        slime_->setToPoint(slime_->startPoint());
        if (slimeMissWhenGoingBack_)
            setAlpha(fadeAlpha(y));
    }
    // The display pass of this scroll event: a drop stretched to its limit tears now.
    slime_->displayIfNeeded();
}

void BLRefreshView::pullApart(BLSlimeView*) {
    broken_ = true;
    unmissSlime_ = true;
    setLoading(true);
    if (delegate_) {
        // Not inside the scroll event: on the next turn, also while the finger is still down.
        cancelPending(pendingStart_);
        QPointer<BLRefreshView> self(this);
        pendingStart_ = platform::Scheduler::shared().schedule(
            0,
            [self] {
                if (!self)
                    return;
                self->pendingStart_ = 0;
                if (BLRefreshDelegate* d = self->delegate_.get())
                    d->slimeRefreshStartRefresh(self.data());
            },
            platform::RunLoopMode::Common);
    }
    if (block_) {
        auto block = block_;
        block(this);
    }
    loadingView_->show();
}

void BLRefreshView::setLoading(bool loading) {
    if (loading == loading_)
        return;
    loading_ = loading;
    if (loading) {
        refleshView_->setHidden(true);
        if (scrollView_ && !scrollView_->isDragging())
            setScrollTopInset(dragingHeight_ + upInset_);
        if (unmissSlime_)
            unmissSlime_ = false;   // the torn drop goes on shrinking
        else
            slime_->setState(BLSlimeView::Gone);
    } else {
        slime_->setHidden(false);
        refleshView_->setHidden(false);
        refleshView_->setTransform(QTransform());
        QPointer<BLRefreshView> self(this);
        ui::AnimationOptions options;
        options.curve = ui::AnimationCurve::EaseOut;
        ui::animate(0.3, options, [self] {
            if (!self || !self->scrollView_)
                return;
            self->setScrollTopInset(self->upInset_);
            if (self->scrollView_->contentOffset().y() == -self->upInset_ && self->slimeMissWhenGoingBack_)
                self->setAlpha(0);
        });
    }
}

void BLRefreshView::scrollViewDidEndDraging() {
    if (!broken_)
        return;
    if (!loading_) {
        cancelPending(pendingUnbreak_);
        QPointer<BLRefreshView> self(this);
        pendingUnbreak_ = platform::Scheduler::shared().schedule(kReleaseMs, [self] {
            if (!self)
                return;
            self->pendingUnbreak_ = 0;
            self->broken_ = false;
        });
        setLoading(false);
        return;
    }
    // Released while loading: the content settles with the header and its running dots in sight.
    QPointer<BLRefreshView> self(this);
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::EaseOut;
    ui::animate(
        kReleaseMs / 1000.0, options,
        [self] {
            if (self)
                self->setScrollTopInset(self->dragingHeight_ + self->upInset_);
        },
        [self](bool) {
            if (self)
                self->broken_ = false;
        });
}

void BLRefreshView::endRefresh() {
    slime_->setHidden(false);
    loadingView_->hide();
    if (loading_) {
        cancelPending(pendingRestore_);
        QPointer<BLRefreshView> self(this);
        pendingRestore_ = platform::Scheduler::shared().schedule(
            0,
            [self] {
                if (!self)
                    return;
                self->pendingRestore_ = 0;
                self->restore();
            },
            platform::RunLoopMode::Common);
    }
    oldLength_ = 0;
}

void BLRefreshView::restore() {
    slime_->setToPoint(slime_->startPoint());
    cancelPending(pendingRestoreEnd_);
    QPointer<BLRefreshView> self(this);
    pendingRestoreEnd_ = platform::Scheduler::shared().schedule(
        kRestoreMs,
        [self] {
            if (!self)
                return;
            self->pendingRestoreEnd_ = 0;
            self->setLoading(false);
            BLSlimeView* slime = self->slime_;
            slime->setState(BLSlimeView::Normal);
            // The drop is whole again at rest, wherever its shrinking left the end point.
            slime->setToPoint(slime->startPoint());
        },
        platform::RunLoopMode::Common);
}
