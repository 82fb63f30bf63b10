/*
 * Builds the album cards and lays a fixed pool of them over the table's scroll content by hand.
 * updateData creates ten cards on first use, parked out of sight. It then swaps in the new
 * records, parks cards whose album has left the list, prunes the two tracking lists and reruns the
 * scroll layout. scrollViewScrolling maps the content offset to a row index: activityCells_ holds
 * the records whose cards are stacked as 30-pt heads, the next two pool cards sit at their rows'
 * natural places, and oldCells_ keeps the previous stack. Cards are addressed by pool index
 * through place and fill, which ignore indexes outside the pool.
 */
#include "UI/Category/Album/UIAlbumTableView.h"

#include "Model/AppSubjects.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Service/AppGlobal.h"
#include "Service/SharedFunctions.h"
#include "UI/Category/Album/CategoryAlbumDetailVC.h"
#include "UI/Category/CategoryCommon.h"
#include "UI/Category/CategoryViewController.h"
#include "UI/Widgets/KVWebCacheCategory.h"

#include <QPointer>

#include <algorithm>

// ---- AlbumCell: the layout "AlbumCell" ----

AlbumCell::AlbumCell() : ui::View(QRectF(10, 0, 300, kHeight)) {
    setBackgroundColor(colorFromHexString(QStringLiteral("1C2626")));
    // The shadow falls 2 pt above the card, onto the card it overlaps in the stack.
    layer()->setShadowOpacity(0.6);
    layer()->setShadowOffset(QSizeF(0, -2));
    // The picture fills the 155 pt below the 30-pt head.
    icon = new ui::ImageView(QRectF(0, 30, 300, kHeight - 30));
    icon->setContentMode(ui::ContentMode::ScaleAspectFill);
    icon->setClipsToBounds(true);
    addSubview(icon);
    headView = new ui::View(QRectF(0, 0, 300, 30));
    headView->setBackgroundColor(colorFromHexString(QStringLiteral("263434")));
    addSubview(headView);
    name = new ui::Label(QRectF(10, 0, 240, 30));
    name->setBackgroundColor(Qt::transparent);
    name->setFont(platform::text::boldSystemFont(15));
    name->setTextColor(Qt::white);
    name->setLineBreakMode(platform::text::LineBreakMode::TailTruncation);
    headView->addSubview(name);
    btnKeep = new ui::Button(QRectF(262, 2, 30, 26), ui::ButtonType::Custom);
    // The card decides what a tap on the button means.
    btnKeep->setUserInteractionEnabled(false);
    headView->addSubview(btnKeep);
}

AlbumCell::~AlbumCell() = default;

AlbumCell* AlbumCell::loadFromLayout() { return new AlbumCell(); }

void AlbumCell::initViewWithDefault() {
    // The weak pointer makes a tap that arrives after the card is gone do nothing.
    QPointer<AlbumCell> self(this);
    auto* tap = new ui::TapGestureRecognizer([self](ui::GestureRecognizer* g) {
        if (self)
            self->viewBeTaped(g->locationInView(self));
    });
    addGestureRecognizer(tap);
}

void AlbumCell::fillWithData(const std::shared_ptr<AppSubjects>& album) {
    // Comparison is by pointer, so refilling the same album during scrolling reloads neither text
    // nor image; only the keep image is refreshed separately, by setBtnAlbumStatis.
    if (album == album_)
        return;
    album_ = album;
    // A null album, as from park, clears the name and shows the placeholder picture.
    name->setText(album ? album->Name : QString());
    UIImageViewKVWebCache::setImageWithString(icon, album ? album->bigIcon : QString(),
                                              ui::Image::named(QStringLiteral("category_album_icon_bg")));
    setBtnAlbumStatis();
}

void AlbumCell::setBtnAlbumStatis() {
    const bool kept = album_ && album_->isKeeped;
    btnKeep->setImage(ui::Image::named(kept ? QStringLiteral("category_album_keep_ed") : QStringLiteral("category_album_keep")));
}

void AlbumCell::viewBeTaped(const QPointF& point) {
    // With a delegate set, every tap, the keep button included, goes to it and the card itself
    // does nothing.
    if (AlbumCellDelegate* d = delegate_.get()) {
        d->albumCell(this, -1);
        return;
    }
    // The button's frame is in head coordinates, so it is converted to card coordinates before
    // testing the tap point.
    if (headView->convertRectToView(btnKeep->frame(), this).contains(point)) {
        keepAlbumTaped();
        return;
    }
    // A parked card with no album ignores the tap.
    if (album_)
        CategoryViewController::pushOnTab(new CategoryAlbumDetailVC(album_, QStringLiteral("album")));
}

void AlbumCell::keepAlbumTaped() {
    if (!album_)
        return;
    // The image is refreshed afterwards from isKeeped, so it shows whatever state the toggle left.
    category::toggleKept(album_);
    setBtnAlbumStatis();
}

// ---- UIAlbumTableView ----

UIAlbumTableView::UIAlbumTableView(const QRectF& frame) : UIExtendedTableView(frame) {}

UIAlbumTableView::~UIAlbumTableView() = default;

void UIAlbumTableView::setExCellDelegate(AlbumCellDelegate* delegate) {
    // Stored as well, so cards created later in updateData also receive it.
    cellDelegate_ = delegate;
    for (AlbumCell* v : std::as_const(views_)) v->setDelegate(delegate);
}

void UIAlbumTableView::clearData() { cells_.clear(); }

void UIAlbumTableView::updateData(const QList<std::shared_ptr<AppSubjects>>& records) {
    // The pool is built once, with ten cards whatever the record count, each starting at y -600.
    if (views_.isEmpty()) {
        for (int i = 0; i < kPoolSize; ++i) {
            AlbumCell* card = AlbumCell::loadFromLayout();
            const QRectF f = card->frame();
            card->setFrame(QRectF(f.x(), kParkedY, f.width(), f.height()));
            card->initViewWithDefault();
            addSubview(card);
            views_.append(card);
            // Cards get the delegate only if it is still alive.
            if (AlbumCellDelegate* d = cellDelegate_.get())
                card->setDelegate(d);
        }
    }
    clearData();
    cells_.append(records);
    // A card still holding an album of the previous list (another filter, a shorter page 1) leaves
    // the screen and forgets it, so it can neither show nor open that album.
    for (int k = 0; k < views_.size(); ++k) {
        // Membership is by shared_ptr equality, so an album object kept in the new list keeps its
        // card and position.
        if (views_[k]->album() && !cells_.contains(views_[k]->album()))
            park(k);
    }
    // Both tracking lists are pruned to records still present, so the stack never refers to a
    // removed album.
    activityCells_.removeIf([this](const std::shared_ptr<AppSubjects>& a) { return !cells_.contains(a); });
    oldCells_.removeIf([this](const std::shared_ptr<AppSubjects>& a) { return !cells_.contains(a); });
    // At rest the first cards are placed again even after a pull-down, which the scrolling skips.
    if (contentOffset().y() <= 0)
        layoutAtRest();
    // Lays the cards out for the current offset, with the table passed as its own scroll view.
    scrollViewScrolling(this);
}

void UIAlbumTableView::park(int view) {
    place(view, kParkedY);
    fill(view, nullptr);
}

bool UIAlbumTableView::layoutAtRest() {
    // Example: with two records, cards 0 and 1 go to y 0 and 190, card 2 is parked and the result
    // is false; with none, cards 0 to 2 are parked.
    for (int i = 0; i < 3; ++i) {
        if (i >= cells_.size()) {
            for (int k = i; k < 3 && k < views_.size(); ++k) park(k);
            return false;
        }
        place(i, i * cellHeight);
        fill(i, cells_[i]);
    }
    return true;
}

void UIAlbumTableView::updateCellFavoriteStatic() {
    for (AlbumCell* v : std::as_const(views_)) v->setBtnAlbumStatis();
}

void UIAlbumTableView::place(int view, qreal y) {
    if (view < 0 || view >= views_.size())
        return;
    AlbumCell* card = views_[view];
    const QRectF f = card->frame();
    // Unchanged positions are skipped, and moves are applied without animation so cards jump with
    // the scroll.
    if (f.y() != y)
        ui::performWithoutAnimation([&] { card->setFrame(QRectF(f.x(), y, f.width(), f.height())); });
}

void UIAlbumTableView::fill(int view, const std::shared_ptr<AppSubjects>& record) {
    if (view >= 0 && view < views_.size())
        views_[view]->fillWithData(record);
}

void UIAlbumTableView::rebuildActivity(int m) {
    activityCells_.clear();
    // Takes rows m-3 to m, clipped to the list; for example m = 1 gives rows 0 and 1, and m = 5
    // gives rows 2 to 5.
    for (int i = m - indexCount + 1; i <= m; ++i) {
        if (i >= 0 && i < cells_.size())
            activityCells_.append(cells_[i]);
    }
}

void UIAlbumTableView::scrollViewScrolling(ui::ScrollView* scrollView) {
    if (views_.isEmpty())
        return;
    const qreal y = scrollView ? scrollView->contentOffset().y() : 0;
    // Shorthand for 30, 190, 480 (that is, 160 × 3) and 160.
    const qreal h = headHeight, H = cellHeight, K = keyOffset, Wc = willChangeIndexHeight;
    const int n = int(activityCells_.size());
    const int count = int(cells_.size());

    if (y <= 0) {
        // At or above the top, the rest layout runs once when coming from a non-negative offset;
        // if it runs out of records, lastOffsetY_ is left unchanged, so the next call tries again.
        if (lastOffsetY_ >= 0 && !layoutAtRest())
            return;
        lastOffsetY_ = y;
        return;
    }

    // Row index and remainder by integer truncation; for example t = 500 gives m = 2, r = 120.
    const auto split = [&](qreal t, int& m, int& r) {
        m = int(t / H);
        r = int(qint64(t) % qint64(H));
    };
    // The two cards after the stack, at pool index equal to the stack's size at call time, show
    // rows m+1 and m+2 at their natural y; a missing row's card goes 500 pt below its spot only
    // when parking is asked for.
    const auto placeFollowers = [&](int m, bool parkMissing) {
        for (int c = 0; c < 2; ++c) {
            const int k = int(activityCells_.size()) + c;
            const int r = m + 1 + c;
            if (k >= kPoolSize)
                continue;
            if (r < count) {
                place(k, r * H);
                fill(k, cells_[r]);
            } else if (parkMissing) {
                place(k, r * H + 500);
            }
        }
    };

    if (y > lastOffsetY_) {
        int allowance;
        // Scrolling down: the offset is pushed forward by one head per stacked card, by one fewer
        // from 480 on and by two fewer from 540 on.
        if (y < K)
            allowance = n;
        else if (y < K + 2 * h)
            allowance = std::max(n - 1, 0);
        else
            allowance = std::max(n - 2, 0);
        int m = 0, r = 0;
        split(y + allowance * h, m, r);
        // Unsigned on purpose: an empty list never stops here.
        if (quint64(m) >= quint64(qint64(count) - 1))
            return;
        // In a row's last 30 pt past 480, only the card after the previous stack slides to 30 pt
        // below the card before it, and nothing is refilled.
        if (r > Wc && y >= K) {
            if (oldCells_.isEmpty())
                return;
            const int k = int(oldCells_.size());
            if (k < views_.size())
                place(k, views_[k - 1]->frame().y() + h);
        } else {
            // Example: y 300 with two heads gives t 360, m 1, so records 0 and 1 sit at 300 and
            // 330, and the followers put records 2 and 3 at 380 and 570.
            rebuildActivity(m);
            for (int j = 0; j < activityCells_.size(); ++j) {
                // From 510 on, the stack shifts up by one head, so its first head leaves the top.
                place(j, y < K + h ? y + j * h : y + j * h - h);
                fill(j, activityCells_[j]);
            }
            placeFollowers(m, true);
        }
    } else {
        int factor;
        // Scrolling up, or a repeated offset, uses its own head counts and never parks followers.
        if (y < K)
            factor = std::max(n - 1, 0);
        else if (y < K + h)
            factor = std::max(n - 2, 0);
        else if (y < K + 2 * h)
            factor = n;
        else
            factor = std::max(n - 2, 0);
        int m = 0, r = 0;
        split(y + factor * h, m, r);
        if (r > Wc && y >= K) {
            placeFollowers(m, false);
        } else {
            rebuildActivity(m);
            for (int j = 0; j < activityCells_.size(); ++j) {
                place(j, y <= K ? y + j * h : y + j * h - h);
                fill(j, activityCells_[j]);
            }
            placeFollowers(m, false);
        }
    }
    // Every early return above skips this, so the next call compares against the last completed
    // layout.
    lastOffsetY_ = y;
    oldCells_ = activityCells_;
}
