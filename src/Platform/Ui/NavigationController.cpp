#include "Platform/Ui/NavigationController.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Window.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {

QString systemItemTitle(BarButtonItem::SystemItem item) {
    switch (item) {
    case BarButtonItem::SystemItem::Done: return QStringLiteral("完成");
    case BarButtonItem::SystemItem::Cancel: return QStringLiteral("取消");
    case BarButtonItem::SystemItem::Edit: return QStringLiteral("编辑");
    case BarButtonItem::SystemItem::Save: return QStringLiteral("存储");
    case BarButtonItem::SystemItem::Add: return QStringLiteral("+");
    case BarButtonItem::SystemItem::Refresh: return QStringLiteral("↻");
    case BarButtonItem::SystemItem::Action: return QStringLiteral("↗");
    case BarButtonItem::SystemItem::Search: return QStringLiteral("⌕");
    case BarButtonItem::SystemItem::FlexibleSpace:
    case BarButtonItem::SystemItem::FixedSpace: return {};
    }
    return {};
}

QColor barTint(BarStyle style, const QColor& tint) {
    if (tint.isValid())
        return tint;
    return style == BarStyle::Default ? QColor(0x6d, 0x84, 0xa2) : QColor(0x1a, 0x1a, 0x1a);
}

void fillBarGradient(QPainter* p, const QRectF& r, const QColor& base) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(0.5, base.lighter(115));
    g.setColorAt(0.5001, base);
    g.setColorAt(1, base.darker(110));
    p->fillRect(r, g);
}

// The kit's own bar button: a bordered capsule (or back arrow) with a title or an image.
class BarButtonView : public View {
public:
    BarButtonView(BarButtonItem* item, bool back, const QString& backTitle, QColor tint)
        : item_(item), back_(back), backTitle_(backTitle), tint_(tint) {
        const QString text = title();
        const QFont f = font();
        qreal w = 0;
        if (item_ && !item_->image().isNull() && !back_)
            w = item_->image().size().width() + 16;
        else
            w = platform::text::sizeWithFont(text, f, QSizeF(0, 0), platform::text::LineBreakMode::Clip).width() +
                (back_ ? 22 : 20);
        if (item_ && item_->width() > 0)
            w = item_->width();
        setFrame(QRectF(0, 0, std::clamp<qreal>(w, 32, 150), 30));
    }

    QFont font() const {
        if (!back_ && item_ && item_->titleFont())
            return *item_->titleFont();
        return platform::text::boldSystemFont(12);
    }

    QString title() const {
        if (back_)
            return backTitle_;
        return item_ ? item_->title() : QString();
    }

    void touchesBegan(const TouchSet&, Event*) override {
        pressed_ = true;
        update();
    }
    void touchesMoved(const TouchSet& touches, Event*) override {
        const bool inside = bounds().adjusted(-20, -20, 20, 20).contains(touches.first()->locationInView(this));
        if (inside != pressed_) {
            pressed_ = inside;
            update();
        }
    }
    void touchesEnded(const TouchSet& touches, Event*) override {
        const bool inside = bounds().adjusted(-20, -20, 20, 20).contains(touches.first()->locationInView(this));
        pressed_ = false;
        update();
        if (!inside)
            return;
        if (back_) {
            if (onBack)
                onBack();
        } else if (item_ && item_->isEnabled()) {
            item_->trigger();
        }
    }
    void touchesCancelled(const TouchSet&, Event*) override {
        pressed_ = false;
        update();
    }
    bool pointInside(const QPointF& p, const Event*) const override {
        return bounds().adjusted(-6, -7, 6, 7).contains(p);
    }

    std::function<void()> onBack;

protected:
    void drawRect(QPainter* p, const QRectF& r) override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        QColor base = item_ && item_->tintColor().isValid() ? item_->tintColor() : tint_;
        if (item_ && item_->style() == BarButtonItem::Style::Done && !back_)
            base = QColor(0x2f, 0x6b, 0xd8);
        if (pressed_)
            base = base.darker(130);
        const Image skin = back_ ? BarButtonItem::appearance().backButtonBackgroundImage
                                 : BarButtonItem::appearance().backgroundImage;
        const bool plainImage = item_ && item_->style() == BarButtonItem::Style::Plain && !item_->image().isNull();
        QPainterPath path;
        const QRectF b = r.adjusted(0.5, 0.5, -0.5, -0.5);
        if (!skin.isNull() && !plainImage) {
            skin.drawInRect(p, r, pressed_ ? 0.7 : 1.0);
        } else if (back_) {
            const qreal a = 10;
            path.moveTo(b.left(), b.center().y());
            path.lineTo(b.left() + a, b.top());
            path.lineTo(b.right() - 5, b.top());
            path.quadTo(b.right(), b.top(), b.right(), b.top() + 5);
            path.lineTo(b.right(), b.bottom() - 5);
            path.quadTo(b.right(), b.bottom(), b.right() - 5, b.bottom());
            path.lineTo(b.left() + a, b.bottom());
            path.closeSubpath();
        } else if (!item_ || item_->style() != BarButtonItem::Style::Plain || item_->image().isNull()) {
            path.addRoundedRect(b, 5, 5);
        }
        if (!path.isEmpty()) {
            QLinearGradient g(b.topLeft(), b.bottomLeft());
            g.setColorAt(0, base.lighter(125));
            g.setColorAt(1, base.darker(115));
            p->setBrush(g);
            p->setPen(QPen(base.darker(160), 1));
            p->drawPath(path);
        }
        if (item_ && !item_->image().isNull() && !back_) {
            const QSizeF s = item_->image().size();
            item_->image().drawInRect(p, QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2,
                                                s.width(), s.height()),
                                      item_->isEnabled() ? 1.0 : 0.5);
        } else {
            p->setFont(font());
            p->setPen(item_ && !item_->isEnabled() ? QColor(255, 255, 255, 128) : QColor(Qt::white));
            const QRectF tr = back_ ? r.adjusted(8, 0, 0, 0) : r;
            p->drawText(tr, Qt::AlignCenter, title());
        }
        p->restore();
    }

private:
    QPointer<BarButtonItem> item_;
    bool back_;
    QString backTitle_;
    QColor tint_;
    bool pressed_ = false;
};

class TitleLabelView : public View {
public:
    TitleLabelView(const QString& text, qreal width) : text_(text) {
        setFrame(QRectF(0, 0, width, kNavigationBarHeight));
        setUserInteractionEnabled(false);
    }

protected:
    void drawRect(QPainter* p, const QRectF& r) override {
        p->save();
        p->setFont(platform::text::boldSystemFont(20));
        const QString shown = p->fontMetrics().elidedText(text_, Qt::ElideRight, int(r.width()));
        p->setPen(QColor(0, 0, 0, 110));
        p->drawText(r.translated(0, -1), Qt::AlignCenter, shown);
        const QColor c = NavigationBar::appearance().titleTextColor;
        p->setPen(c.isValid() ? c : QColor(Qt::white));
        p->drawText(r, Qt::AlignCenter, shown);
        p->restore();
    }

private:
    QString text_;
};

}  // namespace

// ---- BarButtonItem ----

BarButtonItemAppearance& BarButtonItem::appearance() {
    static BarButtonItemAppearance a;
    return a;
}

NavigationBarAppearance& NavigationBar::appearance() {
    static NavigationBarAppearance a;
    return a;
}

BarButtonItem::BarButtonItem(const QString& title, Style style, Action action)
    : title_(title), style_(style), action_(std::move(action)) {}
BarButtonItem::BarButtonItem(const Image& image, Style style, Action action)
    : image_(image), style_(style), action_(std::move(action)) {}
BarButtonItem::BarButtonItem(SystemItem item, Action action)
    : title_(systemItemTitle(item)), style_(item == SystemItem::Done ? Style::Done : Style::Bordered),
      action_(std::move(action)), systemItem_(item) {}
BarButtonItem::BarButtonItem(View* customView) { setCustomView(customView); }

BarButtonItem::~BarButtonItem() {
    if (View* v = customView_.data()) {
        if (v->superview())
            v->removeFromSuperview();
        delete v;
    }
}

void BarButtonItem::setTitle(const QString& title) {
    title_ = title;
    emit changed();
}
void BarButtonItem::setImage(const Image& image) {
    image_ = image;
    emit changed();
}
void BarButtonItem::setStyle(Style style) {
    style_ = style;
    emit changed();
}
void BarButtonItem::setCustomView(View* view) {
    if (customView_ == view)
        return;
    if (View* old = customView_.data()) {
        if (old->superview())
            old->removeFromSuperview();
        delete old;
    }
    customView_ = view;
    emit changed();
}
void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (customView_)
        customView_->setUserInteractionEnabled(enabled);
    emit changed();
}
void BarButtonItem::setTintColor(const QColor& c) {
    tint_ = c;
    emit changed();
}
void BarButtonItem::setTitleFont(const QFont& font) {
    titleFont_ = font;
    emit changed();
}
void BarButtonItem::trigger() {
    if (enabled_ && action_) {
        auto action = action_;   // the action may replace or delete this item
        action();
    }
}

// ---- NavigationItem ----

NavigationItem::NavigationItem(const QString& title) : title_(title) {}

NavigationItem::~NavigationItem() {
    if (View* v = titleView_.data()) {
        if (v->superview())
            v->removeFromSuperview();
        delete v;
    }
}

void NavigationItem::setTitle(const QString& title) {
    if (title_ == title)
        return;
    title_ = title;
    emit changed();
}

void NavigationItem::setTitleView(View* view) {
    if (titleView_ == view)
        return;
    if (View* old = titleView_.data()) {
        if (old->superview())
            old->removeFromSuperview();
        delete old;
    }
    titleView_ = view;
    emit changed();
}

// An item that already has an owner (a screen keeping it to set it again later) stays that owner's; only
// an ownerless item is taken over, and only items taken over are freed when they are replaced.
void NavigationItem::adopt(BarButtonItem* item) {
    if (item && !item->parent())
        item->setParent(this);
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem* item, bool) {
    if (left_ == item)
        return;
    if (left_ && left_->parent() == this && left_ != right_ && left_ != back_)
        left_->deleteLater();
    left_ = item;
    adopt(item);
    emit changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem* item, bool) {
    if (right_ == item)
        return;
    if (right_ && right_->parent() == this && right_ != left_ && right_ != back_)
        right_->deleteLater();
    right_ = item;
    adopt(item);
    emit changed();
}

void NavigationItem::setBackBarButtonItem(BarButtonItem* item) {
    if (back_ == item)
        return;
    if (back_ && back_->parent() == this && back_ != left_ && back_ != right_)
        back_->deleteLater();
    back_ = item;
    adopt(item);
    emit changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool) {
    hidesBack_ = hides;
    emit changed();
}

// ---- NavigationBar ----

NavigationBar::NavigationBar(const QRectF& frame) : View(frame) {
    setAutoresizingMask(FlexibleWidth);
}

NavigationBar::~NavigationBar() {
    // Views owned by items go back to them; our own button views go with us.
    for (auto* v : {title_.data(), left_.data(), right_.data()}) {
        if (v && v->property("yoquelItemView").toBool())
            v->removeFromSuperview();
    }
}

void NavigationBar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    rebuild();
}

void NavigationBar::setTintColor(const QColor& c) {
    tint_ = c;
    rebuild();
}

void NavigationBar::setBackgroundImage(const Image& image) {
    background_ = image;
    update();
}

QList<NavigationItem*> NavigationBar::items() const {
    QList<NavigationItem*> out;
    for (const auto& i : items_) {
        if (i)
            out.append(i.data());
    }
    return out;
}

NavigationItem* NavigationBar::topItem() const {
    const auto list = items();
    return list.isEmpty() ? nullptr : list.last();
}

NavigationItem* NavigationBar::backItem() const {
    const auto list = items();
    return list.size() < 2 ? nullptr : list[list.size() - 2];
}

void NavigationBar::setItems(const QList<NavigationItem*>& items) {
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    items_.clear();
    for (NavigationItem* i : items) {
        items_.append(i);
        connections_.append(connect(i, &NavigationItem::changed, this, [this] { rebuild(); }));
        connections_.append(connect(i, &QObject::destroyed, this, [this] {
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        }));
    }
    rebuild();
}

View* NavigationBar::titleArea() const { return title_.data(); }
View* NavigationBar::leftButtonView() const { return left_.data(); }
View* NavigationBar::rightButtonView() const { return right_.data(); }

QString NavigationBar::backButtonTitle() const {
    NavigationItem* back = backItem();
    if (!back)
        return {};
    if (back->backBarButtonItem() && !back->backBarButtonItem()->title().isEmpty())
        return back->backBarButtonItem()->title();
    if (!back->title().isEmpty())
        return back->title();
    return QStringLiteral("返回");
}

View* NavigationBar::makeButton(BarButtonItem* item, bool back) {
    if (!back && item && item->customView()) {
        View* v = item->customView();
        v->setProperty("yoquelItemView", true);
        return v;
    }
    auto* b = new BarButtonView(item, back, back ? backButtonTitle() : QString(), barTint(barStyle_, tint_));
    if (back)
        b->onBack = [this] {
            if (onBack)
                onBack();
        };
    return b;
}

void NavigationBar::rebuild() {
    for (QPointer<View>* slot : {&title_, &left_, &right_}) {
        if (View* v = slot->data()) {
            if (v->property("yoquelItemView").toBool())
                v->removeFromSuperview();
            else
                delete v;
        }
        slot->clear();
    }
    NavigationItem* top = topItem();
    if (!top) {
        update();
        return;
    }
    if (BarButtonItem* l = top->leftBarButtonItem()) {
        left_ = makeButton(l, false);
    } else if (backItem() && !top->hidesBackButton()) {
        if (BarButtonItem* custom = backItem()->backBarButtonItem(); custom && custom->customView())
            left_ = makeButton(custom, false);
        else
            left_ = makeButton(backItem()->backBarButtonItem(), true);
    }
    if (BarButtonItem* r = top->rightBarButtonItem())
        right_ = makeButton(r, false);
    if (View* tv = top->titleView()) {
        tv->setProperty("yoquelItemView", true);
        title_ = tv;
    } else {
        title_ = new TitleLabelView(top->title(), 160);
    }
    for (View* v : {title_.data(), left_.data(), right_.data()}) {
        if (v)
            addSubview(v);
    }
    layoutSubviews();
    update();
}

void NavigationBar::layoutSubviews() {
    const QRectF b = bounds();
    const qreal cy = b.height() / 2;
    qreal leftEdge = 5, rightEdge = b.width() - 5;
    if (View* l = left_.data()) {
        const QSizeF s = l->frame().size();
        l->setFrame(QRectF(5, std::round(cy - s.height() / 2), s.width(), s.height()));
        leftEdge = 5 + s.width() + 5;
    }
    if (View* r = right_.data()) {
        const QSizeF s = r->frame().size();
        r->setFrame(QRectF(b.width() - 5 - s.width(), std::round(cy - s.height() / 2), s.width(), s.height()));
        rightEdge = b.width() - 5 - s.width() - 5;
    }
    if (View* t = title_.data()) {
        QSizeF s = t->frame().size();
        if (!t->property("yoquelItemView").toBool()) {
            // The title keeps the bar's centre while it fits between the buttons.
            const qreal room = 2 * std::min(b.width() / 2 - leftEdge, rightEdge - b.width() / 2);
            s = QSizeF(std::max<qreal>(0, room), b.height());
        }
        t->setFrame(QRectF(std::round(b.width() / 2 - s.width() / 2), std::round(cy - s.height() / 2), s.width(),
                           s.height()));
    }
}

void NavigationBar::drawRect(QPainter* p, const QRectF& r) {
    const Image bg = !background_.isNull() ? background_ : appearance().backgroundImage;
    if (!bg.isNull()) {
        bg.drawInRect(p, r);
        return;
    }
    const QColor base = barTint(barStyle_, tint_);
    if (barStyle_ == BarStyle::BlackTranslucent) {
        p->fillRect(r, QColor(0, 0, 0, 150));
    } else {
        fillBarGradient(p, r, base);
    }
    p->fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), base.darker(170));
}

// ---- NavigationController ----

NavigationController::NavigationController(ViewController* root) {
    if (root) {
        addChildViewController(root);
        stack_.append(root);
    }
}

NavigationController::~NavigationController() = default;

QList<ViewController*> NavigationController::viewControllers() const { return stack_; }

ViewController* NavigationController::topViewController() const { return stack_.isEmpty() ? nullptr : stack_.last(); }

ViewController* NavigationController::visibleViewController() const {
    ViewController* top = topViewController();
    if (presentedViewController())
        return presentedViewController();
    return top && top->presentedViewController() ? top->presentedViewController() : top;
}

NavigationBar* NavigationController::navigationBar() {
    view();
    return bar_.data();
}

void NavigationController::loadView() {
    const QSizeF screen = Window::mainScreenSize();
    auto* root = new View(QRectF(0, kStatusBarHeight, screen.width(), screen.height() - kStatusBarHeight));
    auto* container = new View(root->bounds());
    container->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    container->setClipsToBounds(true);
    auto* bar = new NavigationBar(QRectF(0, 0, root->bounds().width(), kNavigationBarHeight));
    bar->onBack = [this] { popViewController(true); };
    root->addSubview(container);
    root->addSubview(bar);
    container_ = container;
    bar_ = bar;
    setView(root);
}

void NavigationController::viewDidLoad() {
    layoutContent();
    bar_->setHidden(barHidden_);
    if (ViewController* top = topViewController()) {
        View* v = top->view();
        v->setFrame(container_->bounds());
        v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        container_->addSubview(v);
    }
    syncBarItems();
}

QRectF NavigationController::contentFrame() const {
    const QRectF b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds() : QRectF();
    if (barHidden_)
        return b;
    if (barAtBottom_)
        return QRectF(b.x(), b.y(), b.width(), b.height() - kNavigationBarHeight);
    return QRectF(b.x(), b.y() + kNavigationBarHeight, b.width(), b.height() - kNavigationBarHeight);
}

void NavigationController::layoutContent() {
    if (!bar_ || !container_)
        return;
    const QRectF b = view()->bounds();
    bar_->setAutoresizingMask(FlexibleWidth | (barAtBottom_ ? FlexibleTopMargin : FlexibleBottomMargin));
    const qreal barY = barAtBottom_ ? (barHidden_ ? b.bottom() : b.bottom() - kNavigationBarHeight)
                                    : (barHidden_ ? b.top() - kNavigationBarHeight : b.top());
    bar_->setFrame(QRectF(b.x(), barY, b.width(), kNavigationBarHeight));
    container_->setFrame(contentFrame());
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (barHidden_ == hidden)
        return;
    barHidden_ = hidden;
    if (!isViewLoaded())
        return;
    if (!hidden)
        bar_->setHidden(false);
    auto apply = [this] { layoutContent(); };
    QPointer<NavigationController> self(this);
    auto done = [self](bool) {
        if (self && self->bar_)
            self->bar_->setHidden(self->barHidden_);
    };
    if (animated) {
        animate(0.2, apply, done);
    } else {
        apply();
        done(true);
    }
}

void NavigationController::setBarAtBottom(bool bottom) {
    if (barAtBottom_ == bottom)
        return;
    barAtBottom_ = bottom;
    if (isViewLoaded())
        layoutContent();
}

void NavigationController::syncBarItems() {
    if (!bar_)
        return;
    QList<NavigationItem*> items;
    for (ViewController* vc : std::as_const(stack_))
        items.append(vc->navigationItem());
    bar_->setItems(items);
}

QList<ViewController*> NavigationController::appearanceChildren() const {
    if (ViewController* top = topViewController(); top && top->isViewLoaded())
        return {top};
    return {};
}

void NavigationController::release(const QList<ViewController*>& removed) {
    for (ViewController* vc : removed) {
        if (!vc)
            continue;
        if (stack_.contains(vc))
            continue;
        if (vc->isViewLoaded() && vc->view()->superview() == container_.data())
            vc->view()->removeFromSuperview();
        vc->removeFromParentViewController();
        releaseLater(vc);
    }
}

void NavigationController::transition(ViewController* from, ViewController* to, bool push, bool animated,
                                      QList<ViewController*> removed) {
    syncBarItems();
    if (!isViewLoaded() || !to) {
        release(removed);
        return;
    }
    View* toView = to->view();
    const QRectF frame = container_->bounds();
    toView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    const bool shown = isVisible() || appearance_ == Appearance::Appearing;
    if (!shown || from == to) {
        performWithoutAnimation([&] { toView->setFrame(frame); });
        if (from && from != to && from->isViewLoaded())
            from->view()->removeFromSuperview();
        if (toView->superview() != container_.data())
            container_->addSubview(toView);
        release(removed);
        return;
    }
    if (delegate_)
        delegate_->willShowViewController(this, to, animated);
    if (from)
        from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
    View* fromView = from && from->isViewLoaded() ? from->view() : nullptr;
    if (push || !fromView || fromView->superview() != container_.data())
        container_->addSubview(toView);
    else
        container_->insertSubviewBelow(toView, fromView);
    const bool slides = animated && areAnimationsEnabled();
    std::shared_ptr<InteractionHold> hold;
    if (slides) {
        ++slides_;
        if (Window* w = view()->window())
            hold = w->holdInteraction();
    }

    QPointer<NavigationController> self(this);
    QPointer<ViewController> fromP(from), toP(to);
    QList<QPointer<ViewController>> removedP;
    for (ViewController* r : removed)
        removedP.append(r);
    auto finish = [self, fromP, toP, removedP, animated, frame, slides, hold](bool) {
        if (hold)
            hold->release();
        if (!self)
            return;
        if (fromP && fromP != self->topViewController() && fromP->isViewLoaded() &&
            fromP->view()->superview() == self->container_.data()) {
            fromP->view()->removeFromSuperview();
            performWithoutAnimation([&] { fromP->view()->setFrame(frame); });
        }
        if (fromP)
            fromP->endAppearanceTransition();
        if (toP)
            toP->endAppearanceTransition();
        if (slides)
            --self->slides_;
        if (self->delegate_ && toP)
            self->delegate_->didShowViewController(self, toP, animated);
        QList<ViewController*> rem;
        for (const auto& r : removedP) {
            if (r)
                rem.append(r.data());
        }
        self->release(rem);
    };
    const qreal w = frame.width();
    if (slides) {
        performWithoutAnimation([&] { toView->setFrame(frame.translated(push ? w : -w, 0)); });
        animate(kTransitionDuration, [&] {
            toView->setFrame(frame);
            if (fromView)
                fromView->setFrame(frame.translated(push ? -w : w, 0));
        }, finish);
    } else {
        performWithoutAnimation([&] { toView->setFrame(frame); });
        finish(true);
    }
}

void NavigationController::pushViewController(ViewController* controller, bool animated) {
    if (!controller || stack_.contains(controller))
        return;
    ViewController* from = topViewController();
    addChildViewController(controller);
    stack_.append(controller);
    transition(from, controller, true, animated, {});
}

ViewController* NavigationController::popViewController(bool animated) {
    if (stack_.size() <= 1)
        return nullptr;
    ViewController* from = stack_.takeLast();
    transition(from, topViewController(), false, animated, {from});
    return from;
}

QList<ViewController*> NavigationController::popToRootViewController(bool animated) {
    if (stack_.size() <= 1)
        return {};
    return popToViewController(stack_.first(), animated);
}

QList<ViewController*> NavigationController::popToViewController(ViewController* controller, bool animated) {
    const int at = int(stack_.indexOf(controller));
    if (at < 0 || at == stack_.size() - 1)
        return {};
    ViewController* from = topViewController();
    const QList<ViewController*> removed = stack_.mid(at + 1);
    stack_ = stack_.mid(0, at + 1);
    transition(from, controller, false, animated, removed);
    return removed;
}

void NavigationController::setViewControllers(const QList<ViewController*>& controllers, bool animated) {
    ViewController* from = topViewController();
    QList<ViewController*> removed;
    for (ViewController* vc : std::as_const(stack_)) {
        if (!controllers.contains(vc))
            removed.append(vc);
    }
    const QList<ViewController*> old = stack_;
    stack_.clear();
    for (ViewController* vc : controllers) {
        if (!vc || stack_.contains(vc))
            continue;
        if (vc->parent_ != this)
            addChildViewController(vc);
        stack_.append(vc);
    }
    ViewController* to = topViewController();
    const bool push = to && !old.contains(to);
    transition(from, to, push, animated, removed);
}

}  // namespace ui
