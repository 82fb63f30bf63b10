/*
 * Provides a bottom tab bar and the controller that swaps child views above it. Every TabBarItem
 * setter emits changed, and TabBar connects that signal to its own repaint. The bar splits its
 * width into equal cells, turns a press and lift in the same cell into onSelect, and draws a
 * picture, title and badge in each cell. TabBarController owns the child controllers and a
 * selected index. It keeps the bar's items and selection in step through syncItems and select, and
 * moves the selected child's view into a content view with appearance calls around each swap.
 */
#include "Platform/Ui/TabBarController.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

// ---- TabBarItem ----

TabBarItem::TabBarItem(const QString& title, const Image& image, int tag) : title_(title), image_(image), tag_(tag) {}
TabBarItem::~TabBarItem() = default;

void TabBarItem::setTitle(const QString& title) {
    title_ = title;
    emit changed();
}
void TabBarItem::setImage(const Image& image) {
    image_ = image;
    emit changed();
}
void TabBarItem::setSelectedImage(const Image& image) {
    selectedImage_ = image;
    emit changed();
}
void TabBarItem::setFinishedSelectedImage(const Image& selected, const Image& unselected) {
    finishedSelected_ = selected;
    finishedUnselected_ = unselected;
    emit changed();
}
void TabBarItem::setBadgeValue(const QString& badge) {
    // Null and empty strings compare equal, so nullness is checked too. A null badge draws nothing
    // and an empty one draws a blank badge, so switching between the two must emit changed.
    if (badge_ == badge && badge_.isNull() == badge.isNull())
        return;
    badge_ = badge;
    emit changed();
}
void TabBarItem::setImageInsets(const EdgeInsets& insets) {
    imageInsets_ = insets;
    emit changed();
}
void TabBarItem::setEnabled(bool e) {
    enabled_ = e;
    emit changed();
}

// ---- TabBar ----

TabBarAppearance& TabBar::appearance() {
    // One instance is shared by every bar. A bar's own background and indicator images take
    // precedence over it in drawRect.
    static TabBarAppearance a;
    return a;
}

TabBar::TabBar(const QRectF& frame) : View(frame) {
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
}

TabBar::~TabBar() = default;

QList<TabBarItem*> TabBar::items() const {
    QList<TabBarItem*> out;
    for (const auto& i : items_) {
        if (i)
            out.append(i.data());
    }
    return out;
}

void TabBar::setItems(const QList<TabBarItem*>& items) {
    // Drops the old connections first, so items removed from the list stop repainting this bar and
    // items passed again are not connected twice.
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    items_.clear();
    for (TabBarItem* i : items) {
        items_.append(i);
        if (i)
            connections_.append(connect(i, &TabBarItem::changed, this, [this] { update(); }));
    }
    // The selection survives only if its item is in the new list; otherwise no cell draws as
    // selected.
    if (selected_ && !items.contains(selected_.data()))
        selected_.clear();
    update();
}

void TabBar::setSelectedItem(TabBarItem* item) {
    selected_ = item;
    update();
}

void TabBar::setBackgroundImage(const Image& image) {
    background_ = image;
    update();
}
void TabBar::setSelectionIndicatorImage(const Image& image) {
    indicator_ = image;
    update();
}
void TabBar::setTintColor(const QColor& c) {
    tint_ = c;
    update();
}
void TabBar::setSelectedImageTintColor(const QColor& c) {
    selectedTint_ = c;
    update();
}

QRectF TabBar::itemRect(int index) const {
    const int n = int(items_.size());
    if (index < 0 || index >= n)
        return {};
    const QRectF b = bounds();
    // Cells have equal widths: 320 units and 4 items give 80 each, so index 2 starts at x 160. An
    // index out of range gives an empty rectangle, which contains no point.
    const qreal w = b.width() / n;
    return QRectF(b.x() + index * w, b.y(), w, b.height());
}

void TabBar::touchesBegan(const TouchSet& touches, Event*) {
    const QPointF p = touches.first()->locationInView(this);
    pressed_ = -1;
    // Only the first touch counts. The loop keeps the last cell that contains the point, so a
    // point exactly on a shared edge goes to the right-hand cell.
    for (int i = 0; i < items_.size(); ++i) {
        if (itemRect(i).contains(p))
            pressed_ = i;
    }
}

void TabBar::touchesEnded(const TouchSet& touches, Event*) {
    const QPointF p = touches.first()->locationInView(this);
    const int i = pressed_;
    pressed_ = -1;
    // Selection needs the lift to land in the same cell that was pressed. Dragging off the cell
    // before lifting selects nothing.
    if (i < 0 || !itemRect(i).contains(p))
        return;
    TabBarItem* item = items_.value(i).data();
    // Null and disabled items are ignored, and pressed_ has already been reset, so the next press
    // starts fresh.
    if (!item || !item->isEnabled())
        return;
    if (onSelect)
        onSelect(i);
}

void TabBar::touchesCancelled(const TouchSet&, Event*) { pressed_ = -1; }

void TabBar::drawRect(QPainter* p, const QRectF& r) {
    p->save();
    const Image bg = !background_.isNull() ? background_ : appearance().backgroundImage;
    const Image indicator = !indicator_.isNull() ? indicator_ : appearance().selectionIndicatorImage;
    // Layers the background: the shared colour first, then any image over it. The default gradient
    // is drawn only when neither exists.
    if (appearance().backgroundColor.isValid())
        p->fillRect(r, appearance().backgroundColor);
    if (!bg.isNull()) {
        bg.drawInRect(p, r);
    } else if (!appearance().backgroundColor.isValid()) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x3a, 0x3a, 0x3a));
        g.setColorAt(0.5, QColor(0x1c, 0x1c, 0x1c));
        // Two stops 0.0001 apart make a hard edge halfway down instead of a blend.
        g.setColorAt(0.5001, QColor(0x0a, 0x0a, 0x0a));
        g.setColorAt(1, Qt::black);
        p->fillRect(r, g);
    }
    const QFont titleFont = platform::text::boldSystemFont(10);
    for (int i = 0; i < items_.size(); ++i) {
        TabBarItem* item = items_[i].data();
        if (!item)
            continue;
        const QRectF cell = itemRect(i);
        const bool sel = item == selected_.data();
        if (sel) {
            if (!indicator.isNull()) {
                const QSizeF s = indicator.size();
                // A stretchable indicator fills the cell inset by 2 units. Any other indicator
                // keeps its own size, centred in the cell.
                const QRectF at = indicator.isStretchable()
                                      ? cell.adjusted(2, 2, -2, -2)
                                      : QRectF(cell.center().x() - s.width() / 2, cell.center().y() - s.height() / 2,
                                               s.width(), s.height());
                indicator.drawInRect(p, at);
            } else if (!item->finishedSelectedImage().isNull()) {
                // Finished pictures carry their own selected look.
            } else {
                p->setRenderHint(QPainter::Antialiasing, true);
                p->setPen(Qt::NoPen);
                p->setBrush(QColor(255, 255, 255, 40));
                p->drawRoundedRect(cell.adjusted(3, 2, -3, -2), 4, 4);
            }
        }
        // A selected cell prefers the finished selected picture, then the selected picture, then
        // the plain one. An unselected cell prefers the finished unselected picture over the plain
        // one.
        Image img = sel ? (!item->finishedSelectedImage().isNull() ? item->finishedSelectedImage()
                                                                   : (!item->selectedImage().isNull() ? item->selectedImage()
                                                                                                      : item->image()))
                        : (!item->finishedUnselectedImage().isNull() ? item->finishedUnselectedImage() : item->image());
        const bool hasTitle = !item->title().isEmpty();
        const EdgeInsets in = item->imageInsets();
        if (!img.isNull()) {
            const QSizeF s = img.size();
            // With a title, the picture is pinned 4 units below the cell's top. Without one, it is
            // centred vertically. Insets then shift it by left minus right and top minus bottom.
            QRectF at(cell.center().x() - s.width() / 2, cell.y() + (hasTitle ? 4 : (cell.height() - s.height()) / 2),
                      s.width(), s.height());
            at = at.translated(in.left - in.right, in.top - in.bottom).adjusted(0, 0, 0, 0);
            // Insets move the picture (top and bottom of equal size and opposite sign shift it).
            at = QRectF(at.x(), at.y(), s.width(), s.height());
            // Disabled items draw their picture at 40% opacity.
            img.drawInRect(p, at, item->isEnabled() ? 1.0 : 0.4);
        }
        if (hasTitle) {
            p->setFont(titleFont);
            // A selected title uses the selected tint, or white if none is set. An unselected
            // title uses the bar's tint if set, or grey otherwise.
            QColor c = sel ? (selectedTint_.isValid() ? selectedTint_ : QColor(Qt::white)) : QColor(0x99, 0x99, 0x99);
            if (tint_.isValid() && !sel)
                c = tint_;
            p->setPen(c);
            p->drawText(QRectF(cell.x(), cell.bottom() - 14, cell.width(), 12), Qt::AlignCenter, item->title());
        }
        if (!item->badgeValue().isNull()) {
            p->setRenderHint(QPainter::Antialiasing, true);
            const QFont bf = platform::text::boldSystemFont(12);
            p->setFont(bf);
            const qreal tw = std::max<qreal>(
                platform::text::sizeWithFont(item->badgeValue(), bf, QSizeF(), platform::text::LineBreakMode::Clip).width(), 0);
            // The badge is at least 20 wide, otherwise the text width plus 12. A text 30 units
            // wide gives a 42-unit badge, and a radius of half the 20-unit height makes its ends
            // round.
            const qreal bw = std::max<qreal>(20, tw + 12);
            const QRectF badge(cell.center().x() + 6, cell.y() + 1, bw, 20);
            p->setPen(QPen(Qt::white, 1.5));
            p->setBrush(QColor(0xe0, 0x14, 0x14));
            p->drawRoundedRect(badge, 10, 10);
            p->setPen(Qt::white);
            p->drawText(badge, Qt::AlignCenter, item->badgeValue());
        }
    }
    p->restore();
}

// ---- TabBarController ----

TabBarController::TabBarController() = default;
TabBarController::~TabBarController() = default;

void TabBarController::loadView() {
    const QSizeF screen = Window::mainScreenSize();
    // The root starts below the status bar. The content view takes everything above the bar, and
    // the bar sits in the last kTabBarHeight units.
    auto* root = new View(QRectF(0, kStatusBarHeight, screen.width(), screen.height() - kStatusBarHeight));
    const QRectF b = root->bounds();
    auto* content = new View(QRectF(0, 0, b.width(), b.height() - kTabBarHeight));
    content->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto* bar = new TabBar(QRectF(0, b.height() - kTabBarHeight, b.width(), kTabBarHeight));
    bar->onSelect = [this](int i) { userTapped(i); };
    root->addSubview(content);
    root->addSubview(bar);
    content_ = content;
    bar_ = bar;
    setView(root);
    // Runs after bar_ is set, because syncItems does nothing without a bar. This fills the bar
    // with items from controllers added before the view loaded.
    syncItems();
    if (ViewController* vc = selectedViewController()) {
        View* v = vc->view();
        v->setFrame(content->bounds());
        v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        content->addSubview(v);
    }
}

TabBar* TabBarController::tabBar() {
    // view() loads the view if needed, so bar_ is set before it is returned. contentView relies on
    // the same call.
    view();
    return bar_.data();
}

View* TabBarController::contentView() {
    view();
    return content_.data();
}

ViewController* TabBarController::selectedViewController() const {
    return selected_ >= 0 && selected_ < controllers_.size() ? controllers_[selected_] : nullptr;
}

QList<ViewController*> TabBarController::appearanceChildren() const {
    // Only the selected child, and only once its view is loaded, receives forwarded appearance
    // calls.
    if (ViewController* vc = selectedViewController(); vc && vc->isViewLoaded())
        return {vc};
    return {};
}

void TabBarController::syncItems() {
    if (!bar_)
        return;
    QList<TabBarItem*> items;
    for (ViewController* vc : std::as_const(controllers_))
        items.append(vc->tabBarItem());
    bar_->setItems(items);
    ViewController* sel = selectedViewController();
    bar_->setSelectedItem(sel ? sel->tabBarItem() : nullptr);
}

void TabBarController::setViewControllers(const QList<ViewController*>& controllers, bool) {
    ViewController* old = selectedViewController();
    const QList<ViewController*> previous = controllers_;
    controllers_.clear();
    for (ViewController* vc : controllers) {
        // Null entries and repeats are dropped, so each controller appears once.
        if (!vc || controllers_.contains(vc))
            continue;
        addChildViewController(vc);
        controllers_.append(vc);
    }
    const bool shown = isVisible() || appearance_ == Appearance::Appearing;
    for (ViewController* vc : previous) {
        if (controllers_.contains(vc))
            continue;
        // The outgoing selected child is told it is disappearing only if this controller is on
        // screen or appearing. The removal of its view is bracketed by that transition.
        if (vc == old && shown)
            vc->beginAppearanceTransition(false, false);
        if (vc->isViewLoaded() && vc->view()->superview())
            vc->view()->removeFromSuperview();
        if (vc == old && shown)
            vc->endAppearanceTransition();
        vc->removeFromParentViewController();
        // Removed children are detached from this parent and handed to releaseLater.
        releaseLater(vc);
    }
    // A kept selection follows its controller to its new place: if it was at index 2 and is now
    // first, selected_ becomes 0 with its view left where it is. If it was dropped, selection
    // falls to the first controller, if any.
    const int keep = old ? int(controllers_.indexOf(old)) : -1;
    // Reset before select(0), which returns early when the index equals selected_.
    selected_ = -1;
    if (keep >= 0)
        selected_ = keep;
    else if (!controllers_.isEmpty())
        select(0, false);
    // The bar takes the new items whether the view loaded before or after the controllers came.
    syncItems();
}

void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= controllers_.size())
        return;
    select(index, false);
}

void TabBarController::setSelectedViewController(ViewController* vc) {
    const int i = int(controllers_.indexOf(vc));
    if (i >= 0)
        select(i, false);
}

void TabBarController::select(int index, bool) {
    if (index == selected_)
        return;
    ViewController* from = selectedViewController();
    ViewController* to = controllers_.value(index);
    selected_ = index;
    // The bar's selection updates even before the view loads. With the view not loaded, only the
    // index changes, and loadView adds the chosen child's view later.
    if (bar_)
        bar_->setSelectedItem(to ? to->tabBarItem() : nullptr);
    if (!isViewLoaded() || !content_ || !to)
        return;
    const bool shown = isVisible() || appearance_ == Appearance::Appearing;
    View* v = to->view();   // loads before the appearance calls, as push and present do
    // Order: from begins disappearing, to begins appearing, the views swap, from ends, then to
    // ends. These calls are made only when this controller is shown.
    if (shown && from)
        from->beginAppearanceTransition(false, false);
    if (shown)
        to->beginAppearanceTransition(true, false);
    // from's view is removed only while it sits in the content view, so a view moved elsewhere is
    // left alone.
    if (from && from->isViewLoaded() && from->view()->superview() == content_.data())
        from->view()->removeFromSuperview();
    v->setFrame(content_->bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    content_->addSubview(v);
    if (shown && from)
        from->endAppearanceTransition();
    if (shown)
        to->endAppearanceTransition();
}

void TabBarController::userTapped(int index) {
    ViewController* vc = controllers_.value(index);
    if (!vc)
        return;
    if (delegate_ && !delegate_->shouldSelectViewController(this, vc))
        return;
    // Tapping the already selected tab does not reselect it. If that child is a navigation
    // controller, it pops to its root instead.
    if (index == selected_) {
        if (auto* nav = qobject_cast<NavigationController*>(vc))
            nav->popToRootViewController(true);
    } else {
        select(index, true);
    }
    // tabBarDidSelectItem may lead to this controller being destroyed, so the delegate is reached
    // only if the pointer still holds it.
    QPointer<TabBarController> self(this);
    tabBarDidSelectItem(bar_.data(), vc->tabBarItem());
    if (self && delegate_)
        delegate_->didSelectViewController(this, vc);
}

void TabBarController::setTabBarHidden(bool hidden, bool animated) {
    if (barHidden_ == hidden)
        return;
    barHidden_ = hidden;
    // The hidden state is stored even before the view loads, but frames change only on a loaded
    // view.
    if (!isViewLoaded())
        return;
    const QRectF b = view()->bounds();
    auto apply = [this, b, hidden] {
        // When hidden, the bar moves to just below the view's bottom edge and the content takes
        // the full height. When shown, the content ends where the bar begins.
        bar_->setFrame(QRectF(b.x(), hidden ? b.bottom() : b.bottom() - kTabBarHeight, b.width(), kTabBarHeight));
        content_->setFrame(QRectF(b.x(), b.y(), b.width(), hidden ? b.height() : b.height() - kTabBarHeight));
    };
    if (animated)
        animate(0.3, apply);
    else
        apply();
}

}  // namespace ui
