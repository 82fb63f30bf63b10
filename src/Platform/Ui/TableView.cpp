/*
 * Lays out a scrolling list of sections and rows from a data source and keeps live cells only for
 * the rows in sight, reusing the rest by identifier. reloadData and the update calls first hold
 * the old cells, then rebuildGeometry works out every section's top and each row's offset, then
 * tile recycles cells whose rows left the visible rect, asks the data source for the new rows and
 * places the section headers, and putAwayHeldCells settles the held cells last. visible_,
 * reusable_, held_ and asking_ tie these steps together, so dequeueReusableCell can give a row
 * back its own cell. Touches highlight a pressed row and select it on release through the
 * delegate, and RowSwipe reports horizontal swipes on editable rows to rowSwiped.
 */
#include "Platform/Ui/TableView.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Cells kept for reuse per identifier, beyond which cells that scroll away are deleted.
constexpr int kReusePoolLimit = 12;

// The plain header drawn for a section title.
class TitleHeaderView : public View {
public:
    explicit TitleHeaderView(const QString& title) : title_(title) {}

protected:
    // Fills the rect with a vertical gradient, then draws the title twice with 12 points of inset
    // on each side: first in a translucent dark pen one point lower, then in white on top, so the
    // text gets a drop shadow.
    void drawRect(QPainter* p, const QRectF& r) override {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x90, 0x9d, 0xab, 240));
        g.setColorAt(1, QColor(0xb8, 0xc1, 0xc9, 240));
        p->fillRect(r, g);
        p->setFont(platform::text::boldSystemFont(18));
        p->setPen(QColor(0, 0, 0, 80));
        p->drawText(r.adjusted(12, 1, -12, 1), Qt::AlignVCenter | Qt::AlignLeft, title_);
        p->setPen(Qt::white);
        p->drawText(r.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }

private:
    QString title_;
};

class SelectionBackground : public View {
public:
    // Takes no touches, so a press on a selected row still reaches the cell and the table.
    explicit SelectionBackground(bool blue) : blue_(blue) { setUserInteractionEnabled(false); }

protected:
    // blue_ picks one of two fixed gradients. It is set by showSelection from the cell's selection
    // style.
    void drawRect(QPainter* p, const QRectF& r) override {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        if (blue_) {
            g.setColorAt(0, QColor(0x05, 0x8c, 0xf5));
            g.setColorAt(1, QColor(0x01, 0x5e, 0xe6));
        } else {
            g.setColorAt(0, QColor(0xba, 0xba, 0xba));
            g.setColorAt(1, QColor(0x9a, 0x9a, 0x9a));
        }
        p->fillRect(r, g);
    }

private:
    bool blue_;
};

// The first responder gives up when it lies in view.
void endEditingIn(View* view) {
    // The cast yields null when the first responder is not a View, and then nothing is resigned.
    if (auto* v = dynamic_cast<View*>(Responder::currentFirstResponder()); v && v->isDescendantOfView(view))
        v->resignFirstResponder();
}

}  // namespace

// ---- TableViewCell ----

TableViewCell::TableViewCell(TableViewCellStyle style, const QString& reuseIdentifier)
    : View(QRectF(0, 0, kScreenWidth, 44)), reuseIdentifier_(reuseIdentifier), style_(style) {
    // A new cell is 44 points tall and screen wide. The content view fills it and resizes with it,
    // and the labels and image view go into the content view so layoutSubviews can narrow it for
    // an accessory.
    setBackgroundColor(Qt::white);
    contentView_ = new View(bounds());
    contentView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

Label* TableViewCell::textLabel() {
    // Created on first use. setNeedsLayout lets the next layout pass place it. The font is 18
    // points for Subtitle cells and 20 for the rest.
    if (!textLabel_) {
        textLabel_ = new Label();
        textLabel_->setBackgroundColor(Qt::transparent);
        textLabel_->setFont(platform::text::boldSystemFont(style_ == TableViewCellStyle::Subtitle ? 18 : 20));
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

Label* TableViewCell::detailTextLabel() {
    // Default-style cells never get a detail label, so this returns null for them. Value1 detail
    // text is right-aligned in its own colour; the other styles use grey. The font is 14 points in
    // Subtitle cells and 17 otherwise.
    if (!detailTextLabel_ && style_ != TableViewCellStyle::Default) {
        detailTextLabel_ = new Label();
        detailTextLabel_->setBackgroundColor(Qt::transparent);
        detailTextLabel_->setFont(platform::text::systemFont(style_ == TableViewCellStyle::Subtitle ? 14 : 17));
        detailTextLabel_->setTextColor(style_ == TableViewCellStyle::Value1 ? QColor(0x38, 0x54, 0x87)
                                                                            : QColor(0x80, 0x80, 0x80));
        if (style_ == TableViewCellStyle::Value1)
            detailTextLabel_->setTextAlignment(TextAlignment::Right);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

ImageView* TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = new ImageView();
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setBackgroundView(View* view) {
    // Passing the current view again does nothing; any other call deletes the old view, so the
    // cell owns whatever it is given. Index 0 puts the view under every other subview.
    if (backgroundView_ == view)
        return;
    delete backgroundView_.data();
    backgroundView_ = view;
    if (view) {
        view->setFrame(bounds());
        view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        insertSubview(view, 0);
    }
}

void TableViewCell::setSelectedBackgroundView(View* view) {
    // The new view starts hidden unless the cell is selected or highlighted. It goes just under
    // the content view, which keeps it above a background view at index 0.
    if (selectedBackgroundView_ == view)
        return;
    delete selectedBackgroundView_.data();
    selectedBackgroundView_ = view;
    if (view) {
        view->setFrame(bounds());
        view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        view->setHidden(!(selected_ || highlighted_));
        insertSubviewBelow(view, contentView_);
    }
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
    // The accessory mark is painted in drawRect, so a repaint is needed as well as a new layout
    // that reserves its width.
    accessoryType_ = t;
    setNeedsLayout();
    update();
}

void TableViewCell::setAccessoryView(View* view) {
    // The old accessory view is deleted. The new one keeps its own size and is placed by
    // layoutSubviews.
    if (accessoryView_ == view)
        return;
    delete accessoryView_.data();
    accessoryView_ = view;
    if (view)
        addSubview(view);
    setNeedsLayout();
}

void TableViewCell::showSelection(bool on, bool animated) {
    // Selection style None forces the look off whatever the flags say. The selection background is
    // created lazily the first time the look turns on.
    if (selectionStyle_ == TableViewCellSelectionStyle::None)
        on = false;
    if (on && !selectedBackgroundView_)
        setSelectedBackgroundView(new SelectionBackground(selectionStyle_ == TableViewCellSelectionStyle::Blue));
    if (textLabel_)
        textLabel_->setHighlighted(on);
    if (detailTextLabel_)
        detailTextLabel_->setHighlighted(on);
    if (imageView_)
        imageView_->setHighlighted(on);
    View* sel = selectedBackgroundView_.data();
    if (!sel)
        return;
    cancelAnimations(sel);
    if (on) {
        sel->setFrame(bounds());
        sel->setAlpha(1);
        sel->setHidden(false);
    } else if (animated && !sel->isHidden()) {
        QPointer<View> guard(sel);
        QPointer<TableViewCell> self(this);
        animate(0.3, [sel] { sel->setAlpha(0); }, [guard, self](bool finished) {
            if (!guard || !self || !finished)
                return;
            if (!self->selected_ && !self->highlighted_)
                guard->setHidden(true);
            guard->setAlpha(1);
        });
    } else {
        sel->setHidden(true);
    }
}

void TableViewCell::setSelected(bool selected, bool animated) {
    // The look is on while either flag is set: clearing selected on a highlighted cell keeps the
    // selection background.
    selected_ = selected;
    showSelection(selected_ || highlighted_, animated);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    showSelection(selected_ || highlighted_, animated);
}

void TableViewCell::setHidden(bool hidden) {
    // Two separate reasons to hide: the owner's wish and sitting in the pool. The view stays
    // hidden while either holds, so an owner calling setHidden(false) on a pooled cell does not
    // show it.
    ownerHidden_ = hidden;
    View::setHidden(hidden || pooled_);
}

void TableViewCell::setPooled(bool pooled) {
    pooled_ = pooled;
    View::setHidden(ownerHidden_ || pooled_);
}

void TableViewCell::prepareForReuse() {
    // Both flags are cleared without animation, so a dequeued cell never shows the previous row's
    // selection.
    selected_ = false;
    highlighted_ = false;
    showSelection(false, false);
}

void TableViewCell::layoutSubviews() {
    // An accessory view is set 10 points in from the right edge and centred on a rounded y, and
    // reserves its width plus 20. For example, in a 320-wide cell a 24-wide view sits at x 286 and
    // the content view shrinks to 276. A drawn accessory type with no view reserves 30.
    const QRectF b = bounds();
    qreal accessoryWidth = 0;
    if (View* a = accessoryView_.data()) {
        const QSizeF s = a->frame().size();
        a->setFrame(QRectF(b.right() - 10 - s.width(), std::round(b.center().y() - s.height() / 2), s.width(), s.height()));
        accessoryWidth = s.width() + 20;
    } else if (accessoryType_ != TableViewCellAccessoryType::None) {
        accessoryWidth = 30;
    }
    contentView_->setFrame(QRectF(b.x(), b.y(), b.width() - accessoryWidth, b.height()));
    const QRectF c = contentView_->bounds();
    // The image view gets its image's own size at x 10, and the labels start 10 points after it. A
    // 29-wide image gives labels x 49 and width 276 - 49 - 10 = 217.
    qreal x = 10;
    if (imageView_ && !imageView_->image().isNull()) {
        const QSizeF s = imageView_->image().size();
        imageView_->setFrame(QRectF(x, std::round(c.center().y() - s.height() / 2), s.width(), s.height()));
        x += s.width() + 10;
    }
    const qreal w = c.width() - x - 10;
    switch (style_) {
    case TableViewCellStyle::Subtitle: {
        // Without a subtitle the title stands alone in the middle of the row.
        const bool subtitle =
            detailTextLabel_ && !detailTextLabel_->isHidden() && !detailTextLabel_->text().isEmpty();
        if (textLabel_)
            textLabel_->setFrame(subtitle ? QRectF(x, 2, w, c.height() / 2 + 2)
                                          : QRectF(x, 0, w, c.height()));
        if (detailTextLabel_)
            detailTextLabel_->setFrame(QRectF(x, c.height() / 2 + 2, w, c.height() / 2 - 4));
        break;
    }
    case TableViewCellStyle::Value1:
    case TableViewCellStyle::Value2:
        // Value1 and Value2 split the label width in equal halves, title on the left and detail on
        // the right.
        if (textLabel_)
            textLabel_->setFrame(QRectF(x, 0, w / 2, c.height()));
        if (detailTextLabel_)
            detailTextLabel_->setFrame(QRectF(x + w / 2, 0, w / 2, c.height()));
        break;
    case TableViewCellStyle::Default:
        if (textLabel_)
            textLabel_->setFrame(QRectF(x, 0, w, c.height()));
        break;
    }
}

void TableViewCell::drawRect(QPainter* p, const QRectF& r) {
    // Only a drawn accessory is painted here, centred 15 points in from the right edge. Checkmark
    // draws a tick, and every other non-None type draws the chevron.
    if (accessoryView_ || accessoryType_ == TableViewCellAccessoryType::None)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(r.right() - 15, r.center().y());
    if (accessoryType_ == TableViewCellAccessoryType::Checkmark) {
        p->setPen(QPen(QColor(0x38, 0x54, 0x87), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPolyline(QPolygonF({c + QPointF(-6, 0), c + QPointF(-2, 4), c + QPointF(5, -6)}));
    } else {
        p->setPen(QPen(QColor(0x80, 0x80, 0x80), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p->drawPolyline(QPolygonF({c + QPointF(-3, -5), c + QPointF(2, 0), c + QPointF(-3, 5)}));
    }
    p->restore();
}

void TableViewCell::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    // The separator is drawn after the normal painting as a one-point line on the bottom edge. It
    // needs both the flag and a valid colour, which configureCell sets from the table.
    View::paint(painter, option, widget);
    if (separator_ && separatorColor_.isValid()) {
        const QRectF b = bounds();
        painter->fillRect(QRectF(b.left(), b.bottom() - 1, b.width(), 1), separatorColor_);
    }
}

// ---- the row swipe ----

// A mostly horizontal move of 10 points on a row: the table asks the row's editing style, once.
class TableView::RowSwipe : public GestureRecognizer {
public:
    explicit RowSwipe(TableView* table) : table_(table) {}
    // The recognizer takes part only when the data source handles committed editing styles.
    bool wantsTouch(View*) const override {
        TableViewDataSource* ds = table_->dataSource();
        return ds && ds->respondsToCommitEditingStyle();
    }
    void touchesBegan(const TouchSet& touches, Event*) override {
        // Positions are taken in window coordinates (no view). isEditableRowAt and rowSwiped
        // convert them back into the table's coordinates.
        start_ = touches.first()->locationInView(nullptr);
        startMs_ = touches.first()->timestamp();
        // Only a drag that starts on an editable row is a swipe; elsewhere the move belongs to the views
        // around the table (a paging container, say).
        if (!table_->isEditableRowAt(start_))
            setState(State::Failed);
    }
    void touchesMoved(const TouchSet& touches, Event*) override {
        // Once failed or recognized, later moves are ignored.
        if (state() != State::Possible)
            return;
        const QPointF d = touches.first()->locationInView(nullptr) - start_;
        // A move that comes more than 600 timestamp units after the start fails the swipe.
        if (touches.first()->timestamp() - startMs_ > 600) {
            setState(State::Failed);
            return;
        }
        // A vertical move of 10 points or more that is at least as large as the horizontal one
        // fails the swipe, so the scroll view keeps it.
        if (std::abs(d.y()) >= 10 && std::abs(d.y()) >= std::abs(d.x())) {
            setState(State::Failed);
            return;
        }
        // Recognized only when the horizontal move is at least 10 and more than twice the vertical
        // one. A move of (12, 5) is recognized. A move of (12, 7) is not, because 12 is not more
        // than 14, and it stays possible.
        if (std::abs(d.x()) >= 10 && std::abs(d.x()) > 2 * std::abs(d.y())) {
            setState(Recognized);
            table_->rowSwiped(start_);
        }
    }

private:
    TableView* table_;
    QPointF start_;
    std::int64_t startMs_ = 0;
};

// ---- TableView ----

TableView::TableView(const QRectF& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setBackgroundColor(Qt::white);
    // The table always bounces vertically, even when its content is shorter than the view.
    setAlwaysBounceVertical(true);
    swipe_ = new RowSwipe(this);
    addGestureRecognizer(swipe_);
}

TableView::~TableView() {
    // Subviews go with the view; the lists only point at them. Cells their owners keep go back to them.
    QList<TableViewCell*> kept;
    // Kept cells are gathered from the visible map and from the subviews, since a pooled kept cell
    // is a subview but not in visible_, and each is counted once. Removing them from the table
    // before it dies keeps them from going with it.
    for (TableViewCell* c : std::as_const(visible_)) {
        if (c->isKeptByOwner())
            kept.append(c);
    }
    for (View* v : subviews()) {
        auto* c = qobject_cast<TableViewCell*>(v);
        if (c && c->isKeptByOwner() && !kept.contains(c))
            kept.append(c);
    }
    visible_.clear();
    reusable_.clear();
    for (TableViewCell* c : kept)
        c->removeFromSuperview();
}

void TableView::willRemoveSubview(View* subview) {
    ScrollView::willRemoveSubview(subview);
    // Compared by address only: the subview may be half destroyed already.
    const void* gone = subview;
    const auto same = [gone](const TableViewCell* c) { return static_cast<const void*>(c) == gone; };
    // Every entry that points at the leaving view is dropped from visible_ and from every pool,
    // and a press on that row is forgotten.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (same(it.value())) {
            if (pressed_ && *pressed_ == it.key())
                pressed_.reset();
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& pool : reusable_)
        pool.removeIf(same);
}

void TableView::setDataSource(TableViewDataSource* dataSource) {
    // Clearing loaded_ makes the next layout pass run a full reloadData.
    dataSource_ = dataSource;
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    tableDelegate_ = delegate;
    // The same object also becomes the scroll view's delegate. Heights and headers come from it,
    // so an already loaded table is marked for reload.
    ScrollView::setDelegate(delegate);
    if (loaded_) {
        loaded_ = false;
        setNeedsLayout();
    }
}

void TableView::setRowHeight(qreal h) {
    // The height used for rows whose delegate height is negative. A table not yet loaded picks it
    // up on its first reload.
    rowHeight_ = h;
    if (loaded_)
        reloadData();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
    // Only visible cells are updated now. Pooled cells get the new style from configureCell when
    // tile shows them again.
    separatorStyle_ = s;
    for (TableViewCell* c : std::as_const(visible_))
        configureCell(c);
}

void TableView::setSeparatorColor(const QColor& c) {
    separatorColor_ = c;
    for (TableViewCell* cell : std::as_const(visible_))
        configureCell(cell);
}

void TableView::configureCell(TableViewCell* cell) {
    // The separator flag follows the table's style, and the colour is copied even when the
    // separator is off.
    cell->separator_ = separatorStyle_ != TableViewCellSeparatorStyle::None;
    cell->separatorColor_ = separatorColor_;
    cell->update();
}

void TableView::setTableHeaderView(View* view) {
    // Passing the same header again is taken as a height change: rows move down or up and visible
    // cells are moved with their rows without asking the data source again.
    if (view && tableHeaderView_ == view) {
        // The owner changed the header's height: rows move, cells in sight stay with their rows.
        if (loaded_) {
            rebuildGeometry();
            for (auto it = visible_.begin(); it != visible_.end(); ++it)
                it.value()->setFrame(rectForRowAtIndexPath(it.key()));
            tile();
        }
        return;
    }
    // This check catches null replacing null, after the same-view case above.
    if (tableHeaderView_ == view)
        return;
    // The old header is deleted, so the table owns its header and footer views.
    delete tableHeaderView_.data();
    tableHeaderView_ = view;
    if (view)
        insertSubview(view, 0);
    if (loaded_)
        reloadData();
}

void TableView::setTableFooterView(View* view) {
    if (tableFooterView_ == view)
        return;
    delete tableFooterView_.data();
    tableFooterView_ = view;
    if (view)
        insertSubview(view, 0);
    if (loaded_)
        reloadData();
}

void TableView::rebuildGeometry() {
    sections_.clear();
    TableViewDataSource* ds = dataSource_.get();
    TableViewDelegate* dg = tableDelegate_.get();
    // Section tops are absolute content offsets starting below the table header. Row tops are
    // relative to their section and start after the section header.
    qreal y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    rowsTop_ = y;
    const int ns = ds ? std::max(0, ds->numberOfSectionsInTableView(this)) : 0;
    sections_.reserve(size_t(ns));
    for (int s = 0; s < ns; ++s) {
        Section sec;
        sec.top = y;
        sec.headerTitle = ds->titleForHeaderInSection(this, s);
        sec.footerTitle = ds->titleForFooterInSection(this, s);
        qreal hh = dg ? dg->heightForHeaderInSection(this, s) : -1;
        // A negative height from the delegate, or no delegate, means the default: the section's
        // standard height when it has a title and 0 without one.
        if (hh < 0)
            hh = sec.headerTitle.isEmpty() ? 0 : sectionHeaderHeight_;
        qreal fh = dg ? dg->heightForFooterInSection(this, s) : -1;
        if (fh < 0)
            fh = sec.footerTitle.isEmpty() ? 0 : sectionFooterHeight_;
        sec.headerHeight = hh;
        sec.footerHeight = fh;
        // Negative counts from the data source count as zero rows.
        const int rows = std::max(0, ds->numberOfRowsInSection(this, s));
        sec.rowTops.resize(size_t(rows));
        sec.rowHeights.resize(size_t(rows));
        qreal ry = hh;
        for (int r = 0; r < rows; ++r) {
            qreal h = dg ? dg->heightForRowAtIndexPath(this, IndexPath(s, r)) : -1;
            if (h < 0)
                h = rowHeight_;
            sec.rowTops[size_t(r)] = ry;
            sec.rowHeights[size_t(r)] = h;
            ry += h;
        }
        // Example: a 100-point header and one titled section with a 22-point header and three
        // 44-point rows give sec.top 100, rowTops 22, 66 and 110, and height 154. Content height
        // is then 254 plus any footer.
        sec.height = ry + fh;
        y += sec.height;
        sections_.push_back(std::move(sec));
    }
    const qreal footer = tableFooterView_ ? tableFooterView_->frame().height() : 0;
    placeTableHeaderFooter();
    setContentSize(QSizeF(bounds().width(), y + footer));
}

void TableView::placeTableHeaderFooter() {
    const qreal w = bounds().width();
    // Header and footer keep their own heights and take the table's width.
    if (View* h = tableHeaderView_.data())
        h->setFrame(QRectF(0, 0, w, h->frame().height()));
    if (View* f = tableFooterView_.data()) {
        // With no sections the footer sits right under the table header.
        const qreal end = sections_.empty() ? rowsTop_ : sections_.back().top + sections_.back().height;
        f->setFrame(QRectF(0, end, w, f->frame().height()));
    }
}

void TableView::reloadData() {
    // loaded_ is set first, so the lazy getters and tile, which check it, do not start another
    // reload while this one runs.
    loaded_ = true;
    const QMap<IndexPath, TableViewCell*> held = std::exchange(visible_, {});
    // Section headers are rebuilt from scratch. Selection and press are cleared, since the old
    // index paths may no longer mean the same rows.
    for (auto& h : headers_)
        delete h.data();
    headers_.clear();
    selected_.reset();
    pressed_.reset();
    // Held before the geometry changes: a new content size may move the offset, and that tiles.
    holdForReload(held);
    QPointer<TableView> self(this);
    rebuildGeometry();
    // Data source and delegate calls may delete the table, so every step after one checks the
    // guard.
    if (!self)
        return;
    tile();
    if (self)
        putAwayHeldCells();
}

void TableView::holdForReload(const QMap<IndexPath, TableViewCell*>& cells) {
    // In the pool but still shown, so a row given back its own cell takes it as it stands: hiding it would
    // end the editing of a field in it.
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) {
        // Every old cell is remembered in held_ under its old row, but only reusable ones enter
        // the pool: not kept by an owner, with an identifier, and still a subview. They are not
        // marked pooled, so they stay visible.
        TableViewCell* c = it.value();
        if (pressed_ && *pressed_ == it.key())
            pressed_.reset();
        held_.insert(it.key(), c);
        const QString id = c->reuseIdentifier();
        if (!c->isKeptByOwner() && !id.isEmpty() && c->superview() == this)
            reusable_[id].append(c);
    }
}

void TableView::putAwayHeldCells() {
    // Runs after tile, once every row has taken its cell. The loop stops if a cell's handling
    // deletes the table.
    const QMap<IndexPath, QPointer<TableViewCell>> held = std::exchange(held_, {});
    QPointer<TableView> self(this);
    for (auto it = held.constBegin(); it != held.constEnd() && self; ++it) {
        TableViewCell* c = it.value().data();
        if (!c)
            continue;
        const std::optional<IndexPath> now = indexPathForCell(c);
        // Same row as before: the cell stays as it is.
        if (now == it.key())
            continue;
        if (now) {
            // Shown for another record: what was being typed belongs to the row it left.
            endEditingIn(c);
            continue;
        }
        if (c->isKeptByOwner()) {
            // A cell its owner keeps is hidden while it stays a subview and is never put in a pool
            // or deleted.
            if (c->superview() == this)
                c->setPooled(true);
            continue;
        }
        // As recycle() does, with the pool's limit counted now that the rows took what they wanted. A cell
        // the data source took from the pool and did not return stays out of sight, as a dequeued one does.
        QList<TableViewCell*>& pool = reusable_[c->reuseIdentifier()];
        if (c->reuseIdentifier().isEmpty() || c->superview() != this ||
            (pool.contains(c) && pool.size() > kReusePoolLimit)) {
            pool.removeOne(c);
            delete c;
        } else {
            c->setPooled(true);
        }
    }
}

void TableView::beginUpdates() { ++updates_; }

void TableView::endUpdates() {
    if (updates_ > 0)
        --updates_;
    if (updates_ == 0 && loaded_) {
        // Heights and counts are asked again; cells in sight keep their rows where rows stay.
        rebuildGeometry();
        // Cells keep their index paths, not their records: a cell stays at the same section and
        // row if that row still exists. Cells whose row is gone are recycled by tile, since the
        // new needed list lacks them.
        for (auto it = visible_.begin(); it != visible_.end(); ++it) {
            if (it.key().section < int(sections_.size()) &&
                it.key().row < int(sections_[size_t(it.key().section)].rowTops.size()))
                it.value()->setFrame(rectForRowAtIndexPath(it.key()));
        }
        tile();
    }
}

void TableView::insertRowsAtIndexPaths(const QList<IndexPath>&, TableViewRowAnimation) {
    // Paths and animation are not used. Outside an update block the whole table reloads, and
    // inside one endUpdates rebuilds it.
    if (updates_ == 0)
        reloadData();
}
void TableView::deleteRowsAtIndexPaths(const QList<IndexPath>&, TableViewRowAnimation) {
    if (updates_ == 0)
        reloadData();
}
void TableView::reloadRowsAtIndexPaths(const QList<IndexPath>& paths, TableViewRowAnimation) {
    // Only the named rows' cells leave visible_ and are held, so tile asks the data source for
    // just those rows. A named row with no visible cell is skipped.
    if (!loaded_ || updates_ > 0)
        return;
    QMap<IndexPath, TableViewCell*> held;
    for (const IndexPath& ip : paths) {
        if (TableViewCell* c = visible_.take(ip))
            held.insert(ip, c);
    }
    holdForReload(held);
    QPointer<TableView> self(this);
    tile();
    if (self)
        putAwayHeldCells();
}
void TableView::reloadSections(const QList<int>&, TableViewRowAnimation) {
    // As with inserts and deletes, the sections named are not used. The whole table reloads
    // outside an update block.
    if (updates_ == 0)
        reloadData();
}

TableViewCell* TableView::dequeueReusableCell(const QString& identifier) {
    auto it = reusable_.find(identifier);
    // Returns null when the pool for the identifier is empty or missing, and the data source then
    // makes a new cell.
    if (it == reusable_.end() || it->isEmpty())
        return nullptr;
    // While tile asks for row asking_, the cell that row held before a reload comes first if it is
    // still pooled. Otherwise the most recently pooled cell is taken: for a pool of [B, A] where A
    // was the row's own, A is returned; for any other row, A as the last entry.
    TableViewCell* own = asking_ ? held_.value(*asking_).data() : nullptr;
    TableViewCell* cell = own && it->removeOne(own) ? own : it->takeLast();
    cell->prepareForReuse();
    // Its texts are about to change, and where they stand depends on them.
    cell->setNeedsLayout();
    return cell;
}

void TableView::recycle(TableViewCell* cell) {
    if (!cell)
        return;
    // A press on the row whose cell leaves is dropped, so no later release acts on it.
    if (pressed_ && visible_.value(*pressed_) == cell)
        pressed_.reset();
    if (cell->isKeptByOwner()) {
        // Out of sight until its owner returns it for a row again.
        if (cell->superview() == this)
            cell->setPooled(true);
        return;
    }
    const QString id = cell->reuseIdentifier();
    QList<TableViewCell*>& pool = reusable_[id];
    // The cell is deleted when it has no identifier, its pool already holds 12 cells, or it no
    // longer sits in this table.
    if (id.isEmpty() || pool.size() >= kReusePoolLimit || cell->superview() != this) {
        delete cell;
        return;
    }
    cell->setPooled(true);
    pool.append(cell);
}

int TableView::cellCount() const {
    // Kept-by-owner cells never enter a pool, so a hidden kept cell is not counted here.
    int n = int(visible_.size());
    for (const auto& pool : reusable_)
        n += int(pool.size());
    return n;
}

int TableView::numberOfSections() const {
    // Asking before the first layout loads the data on the spot, and the rect and row queries
    // below go through here too.
    if (!loaded_)
        const_cast<TableView*>(this)->reloadData();
    return int(sections_.size());
}

int TableView::numberOfRowsInSection(int section) const {
    if (section < 0 || section >= numberOfSections())
        return 0;
    // An out-of-range section counts as having no rows.
    return int(sections_[size_t(section)].rowTops.size());
}

QRectF TableView::rectForSection(int section) const {
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = sections_[size_t(section)];
    // Section rects are in content coordinates, as wide as the current bounds. An out-of-range
    // section gives a null rect.
    return QRectF(0, s.top, bounds().width(), s.height);
}

QRectF TableView::rectForHeaderInSection(int section) const {
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = sections_[size_t(section)];
    return QRectF(0, s.top, bounds().width(), s.headerHeight);
}

QRectF TableView::rectForFooterInSection(int section) const {
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = sections_[size_t(section)];
    // The footer is the last footerHeight points of the section, so its rect has zero height when
    // the section has no footer.
    return QRectF(0, s.top + s.height - s.footerHeight, bounds().width(), s.footerHeight);
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
    // An empty QRectF means no such row. selectRowAtIndexPath and scrollToRowAtIndexPath test it
    // with isNull.
    if (ip.section < 0 || ip.section >= numberOfSections())
        return {};
    const Section& s = sections_[size_t(ip.section)];
    if (ip.row < 0 || ip.row >= int(s.rowTops.size()))
        return {};
    return QRectF(0, s.top + s.rowTops[size_t(ip.row)], bounds().width(), s.rowHeights[size_t(ip.row)]);
}

int TableView::sectionAtY(qreal y) const {
    // Last section whose top is at or above y.
    auto it = std::upper_bound(sections_.begin(), sections_.end(), y,
                               [](qreal v, const Section& s) { return v < s.top; });
    if (it == sections_.begin())
        return -1;
    return int(std::distance(sections_.begin(), it)) - 1;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF& point) const {
    // The point is in content coordinates. Points beside the table's width or above the first
    // section match no row.
    if (numberOfSections() == 0 || point.x() < 0 || point.x() >= bounds().width())
        return std::nullopt;
    const int s = sectionAtY(point.y());
    if (s < 0)
        return std::nullopt;
    const Section& sec = sections_[size_t(s)];
    const qreal local = point.y() - sec.top;
    // Points in a section's header area, before the first row top, match no row.
    if (sec.rowTops.empty() || local < sec.rowTops.front())
        return std::nullopt;
    auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), local);
    const int r = int(std::distance(sec.rowTops.begin(), it)) - 1;
    // Using the 100-point example, y 190 is local 90. upper_bound over [22, 66, 110] gives index
    // 2, so r is 1, and 90 is below 66 + 44, so the row is (0, 1). Local 160 lies in the footer
    // past row 2's end at 154 and matches nothing.
    if (r < 0 || local >= sec.rowTops[size_t(r)] + sec.rowHeights[size_t(r)])
        return std::nullopt;
    return IndexPath(s, r);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    // Only visible cells are searched, so pooled or held cells give no path.
    for (auto it = visible_.constBegin(); it != visible_.constEnd(); ++it) {
        if (it.value() == cell)
            return it.key();
    }
    return std::nullopt;
}

QList<IndexPath> TableView::indexPathsForRowsInRect(const QRectF& rect) const {
    QList<IndexPath> out;
    // The result is in section and row order, which tile's binary_search needs.
    if (numberOfSections() == 0 || rect.isEmpty())
        return out;
    const qreal y0 = rect.top(), y1 = rect.bottom();
    int s = std::max(0, sectionAtY(y0));
    for (; s < int(sections_.size()); ++s) {
        const Section& sec = sections_[size_t(s)];
        if (sec.top >= y1)
            break;
        if (sec.top + sec.height <= y0 || sec.rowTops.empty())
            continue;
        const qreal from = y0 - sec.top;
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), from);
        // Starts from the row containing the rect's top, or from row 0 when the top is in the
        // header. A rect from y 150 to 250 over the example section starts at local 50, r 0, and
        // yields rows 0, 1 and 2.
        int r = std::max(0, int(std::distance(sec.rowTops.begin(), it)) - 1);
        for (; r < int(sec.rowTops.size()); ++r) {
            const qreal top = sec.top + sec.rowTops[size_t(r)];
            if (top >= y1)
                break;
            // Rows of zero height never count as visible, so they never get a cell.
            if (top + sec.rowHeights[size_t(r)] > y0 && sec.rowHeights[size_t(r)] > 0)
                out.append(IndexPath(s, r));
        }
    }
    return out;
}

QList<TableViewCell*> TableView::visibleCells() const {
    if (!loaded_)
        const_cast<TableView*>(this)->reloadData();
    return visible_.values();   // QMap: in row order
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const {
    if (!loaded_)
        const_cast<TableView*>(this)->reloadData();
    return visible_.keys();
}

// Unlike visibleCells, this does not load the data. It gives null for rows without a visible cell.
TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& ip) const { return visible_.value(ip, nullptr); }

// Null for sections whose header is not shown now.
View* TableView::headerViewForSection(int section) const { return headers_.value(section).data(); }

void TableView::layoutSubviews() {
    // The first layout pass loads the data; later ones only tile.
    if (!loaded_)
        reloadData();
    else
        tile();
}

void TableView::contentOffsetDidChange() {
    // Each scroll re-tiles, so cells follow the content offset.
    if (loaded_)
        tile();
}

void TableView::boundsSizeChanged(const QSizeF& oldSize) {
    ScrollView::boundsSizeChanged(oldSize);
    if (!loaded_)
        return;
    // A width change resets the content width and reframes the header, footer and visible cells.
    // Row heights are not asked again.
    if (oldSize.width() != bounds().width()) {
        setContentSize(QSizeF(bounds().width(), contentSize().height()));
        placeTableHeaderFooter();
        for (auto it = visible_.begin(); it != visible_.end(); ++it)
            it.value()->setFrame(rectForRowAtIndexPath(it.key()));
    }
    tile();
}

void TableView::tile() {
    // tiling_ keeps data source, delegate or frame changes that scroll the table from starting a
    // nested tile on a half-updated map.
    if (tiling_ || !loaded_)
        return;
    tiling_ = true;
    TableViewDataSource* ds = dataSource_.get();
    const QRectF visibleRect(contentOffset(), bounds().size());
    // The visible rect is in content coordinates: the offset plus the bounds size. With no data
    // source no row is needed, so every cell is recycled.
    const QList<IndexPath> needed = ds ? indexPathsForRowsInRect(visibleRect) : QList<IndexPath>();

    // Rows that left the screen give their cells back first, so the new rows can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!std::binary_search(needed.begin(), needed.end(), it.key())) {
            TableViewCell* c = it.value();
            it = visible_.erase(it);
            recycle(c);
        } else {
            ++it;
        }
    }
    QPointer<TableView> self(this);
    for (const IndexPath& ip : needed) {
        if (visible_.contains(ip))
            continue;
        // asking_ tells dequeueReusableCell which row is being filled. If the table was deleted
        // during the call, the method returns right away.
        asking_ = ip;
        TableViewCell* cell = ds->cellForRowAtIndexPath(this, ip);
        if (!self)
            return;
        asking_.reset();
        // A null cell leaves the row empty until a later tile asks again.
        if (!cell)
            continue;
        // A cell the data source returned without dequeuing it is taken out of every pool, so it
        // is never handed to two rows.
        for (auto& pool : reusable_)
            pool.removeOne(cell);
        // New cells go to index 0, under the section headers and the owner's views.
        if (cell->superview() != this)
            insertSubview(cell, 0);
        configureCell(cell);
        // Placed without animation, so a reused cell does not slide over from its previous row.
        performWithoutAnimation([&] { cell->setFrame(rectForRowAtIndexPath(ip)); });
        cell->setPooled(false);
        const bool sel = selected_ && *selected_ == ip;
        // The cell's selection follows selected_ and any leftover highlight is cleared, both
        // without animation.
        if (cell->isSelected() != sel || cell->isHighlighted())
            cell->setSelected(sel, false);
        if (cell->isHighlighted())
            cell->setHighlighted(false, false);
        visible_.insert(ip, cell);
        // Laid out before willDisplayCell, so the delegate sees final label frames.
        cell->layoutIfNeeded();
        if (TableViewDelegate* dg = tableDelegate_.get())
            dg->willDisplayCell(this, cell, ip);
        if (!self)
            return;
    }
    // Headers of the sections in sight.
    int first = -1, last = -1;
    // first and last are the sections that overlap the visible rect. They stay -1 when none do.
    for (int s = std::max(0, sectionAtY(visibleRect.top())); s < int(sections_.size()); ++s) {
        const Section& sec = sections_[size_t(s)];
        if (sec.top >= visibleRect.bottom())
            break;
        if (sec.top + sec.height <= visibleRect.top())
            continue;
        if (first < 0)
            first = s;
        last = s;
    }
    layoutHeaders(first, last);
    tiling_ = false;
}

void TableView::layoutHeaders(int first, int last) {
    for (auto it = headers_.begin(); it != headers_.end();) {
        // Headers of sections outside first..last, or with no header height, are deleted. With
        // first and last at -1 this removes every header, since the table owns the header views it
        // got from the delegate too.
        if (it.key() < first || it.key() > last || sections_[size_t(it.key())].headerHeight <= 0) {
            delete it.value().data();
            it = headers_.erase(it);
        } else {
            ++it;
        }
    }
    if (first < 0)
        return;
    const qreal pinTop = contentOffset().y() + contentInset().top;
    const qreal w = bounds().width();
    for (int s = first; s <= last; ++s) {
        const Section& sec = sections_[size_t(s)];
        if (sec.headerHeight <= 0)
            continue;
        View* header = headers_.value(s).data();
        if (!header) {
            if (TableViewDelegate* dg = tableDelegate_.get())
                header = dg->viewForHeaderInSection(this, s);
            if (!header && !sec.headerTitle.isEmpty())
                header = new TitleHeaderView(sec.headerTitle);
            if (!header)
                continue;
            headers_.insert(s, header);
            // Above the rows, below what the owner added.
            int at = 0;
            for (View* v : subviews()) {
                if (qobject_cast<TableViewCell*>(v) || v == tableHeaderView_ || v == tableFooterView_)
                    ++at;
            }
            insertSubview(header, at);
        }
        qreal y = sec.top;
        // Plain-style headers stick to the top edge of the visible area but never move below their
        // section's last header-height slot. With sec.top 100, height 154 and header 22, pinTop
        // 200 puts it at 200, and pinTop 240 stops it at 232, so the next section pushes it away.
        if (style_ == TableViewStyle::Plain) {
            y = std::max(y, pinTop);
            y = std::min(y, sec.top + sec.height - sec.headerHeight);
        }
        performWithoutAnimation([&] { header->setFrame(QRectF(0, y, w, sec.headerHeight)); });
    }
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition scrollPosition) {
    // Selecting in code calls no delegate. A different row or nullopt first deselects the old one.
    if (selected_ && (!indexPath || *selected_ != *indexPath)) {
        if (TableViewCell* c = cellForRowAtIndexPath(*selected_))
            c->setSelected(false, animated);
        selected_.reset();
    }
    // A path with no row leaves nothing selected, even when an old selection was just cleared.
    if (!indexPath || rectForRowAtIndexPath(*indexPath).isNull())
        return;
    selected_ = *indexPath;
    if (TableViewCell* c = cellForRowAtIndexPath(*indexPath))
        c->setSelected(true, animated);
    if (scrollPosition != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(*indexPath, scrollPosition, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    if (selected_ && *selected_ == indexPath)
        selected_.reset();
    if (TableViewCell* c = cellForRowAtIndexPath(indexPath))
        c->setSelected(false, animated);
}

// Middle centres the row in the height left after the insets. A row centred at 300 in a 460-point
// view with no insets gives an offset of 70. Every result is clamped to the scroll range.
void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
    const QRectF r = rectForRowAtIndexPath(indexPath);
    if (r.isNull())
        return;
    const qreal h = bounds().height();
    const EdgeInsets in = contentInset();
    qreal y = contentOffset().y();
    switch (position) {
    case TableViewScrollPosition::Top:
        y = r.top() - in.top;
        break;
    case TableViewScrollPosition::Middle:
        y = r.center().y() - (h - in.top - in.bottom) / 2 - in.top;
        break;
    case TableViewScrollPosition::Bottom:
        y = r.bottom() - h + in.bottom;
        break;
    case TableViewScrollPosition::None:
        // None only scrolls as far as needed to bring the row into view.
        scrollRectToVisible(r, animated);
        return;
    }
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    setContentOffset(QPointF(contentOffset().x(), std::clamp(y, lo.y(), hi.y())), animated);
}

void TableView::touchesBegan(const TouchSet& touches, Event* event) {
    // A press is tracked only when selection is allowed. Its start is kept in window coordinates
    // for the drift test in touchesMoved, and the row highlights at once. The scroll view always
    // gets the touch too.
    pressed_.reset();
    if (allowsSelection_ && !touches.isEmpty()) {
        pressStart_ = touches.first()->locationInView(nullptr);
        pressed_ = indexPathForRowAtPoint(touches.first()->locationInView(this));
        if (pressed_) {
            if (TableViewCell* c = cellForRowAtIndexPath(*pressed_); c && c->selectionStyle() != TableViewCellSelectionStyle::None)
                c->setHighlighted(true, false);
        }
    }
    ScrollView::touchesBegan(touches, event);
}

void TableView::touchesMoved(const TouchSet& touches, Event* event) {
    // A finger that wanders off its start is not a tap on the row.
    if (pressed_ && QLineF(pressStart_, touches.first()->locationInView(nullptr)).length() > 10) {
        if (TableViewCell* c = cellForRowAtIndexPath(*pressed_))
            c->setHighlighted(false, false);
        pressed_.reset();
    }
    ScrollView::touchesMoved(touches, event);
}

void TableView::touchesEnded(const TouchSet& touches, Event* event) {
    // The press is copied and cleared before any delegate call, so a reentrant touch or reload
    // sees no stale press.
    const std::optional<IndexPath> pressed = pressed_;
    pressed_.reset();
    if (pressed) {
        TableViewCell* cell = cellForRowAtIndexPath(*pressed);
        if (cell)
            cell->setHighlighted(false, false);
        const auto now = indexPathForRowAtPoint(touches.first()->locationInView(this));
        // A tap selects only when the finger lifts over the row it went down on.
        if (now && *now == *pressed) {
            std::optional<IndexPath> target = *pressed;
            QPointer<TableView> self(this);
            if (TableViewDelegate* dg = tableDelegate_.get())
                target = dg->willSelectRowAtIndexPath(this, *pressed);
            if (!self)
                return;
            if (target) {
                const std::optional<IndexPath> old = selected_;
                if (old && *old != *target) {
                    if (TableViewCell* c = cellForRowAtIndexPath(*old))
                        c->setSelected(false, false);
                    selected_.reset();
                    if (TableViewDelegate* dg = tableDelegate_.get())
                        dg->didDeselectRowAtIndexPath(this, *old);
                    // Each delegate call may delete the table. In that case it returns before
                    // touching members, and the scroll view gets no touchesEnded.
                    if (!self)
                        return;
                }
                selected_ = target;
                if (TableViewCell* c = cellForRowAtIndexPath(*target))
                    c->setSelected(true, false);
                if (TableViewDelegate* dg = tableDelegate_.get())
                    dg->didSelectRowAtIndexPath(this, *target);
                if (!self)
                    return;
            }
        }
    }
    ScrollView::touchesEnded(touches, event);
}

void TableView::touchesCancelled(const TouchSet& touches, Event* event) {
    // A cancelled touch only removes the highlight; selection is unchanged.
    if (pressed_) {
        if (TableViewCell* c = cellForRowAtIndexPath(*pressed_))
            c->setHighlighted(false, false);
        pressed_.reset();
    }
    ScrollView::touchesCancelled(touches, event);
}

bool TableView::isEditableRowAt(const QPointF& windowPoint) {
    const auto ip = indexPathForRowAtPoint(convertPointFromView(windowPoint, nullptr));
    if (!ip)
        return false;
    TableViewDataSource* ds = dataSource_.get();
    // With no data source every row that exists counts as editable.
    return !ds || ds->canEditRowAtIndexPath(this, *ip);
}

void TableView::rowSwiped(const QPointF& windowPoint) {
    // The row is looked up again when the swipe is recognized and checked again against the data
    // source before the delegate is asked for its editing style.
    const auto ip = indexPathForRowAtPoint(convertPointFromView(windowPoint, nullptr));
    if (!ip)
        return;
    TableViewDataSource* ds = dataSource_.get();
    if (ds && !ds->canEditRowAtIndexPath(this, *ip))
        return;
    if (TableViewDelegate* dg = tableDelegate_.get())
        dg->editingStyleForRowAtIndexPath(this, *ip);
}

}  // namespace ui
