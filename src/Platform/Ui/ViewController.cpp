#include "Platform/Ui/ViewController.h"

#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/TabBarController.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/Window.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace ui {

namespace {
constexpr double kModalDuration = 0.35;
}

ViewController::ViewController() = default;

void ViewController::releaseLater(ViewController* controller) {
    if (!controller)
        return;
    QPointer<ViewController> p(controller);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [p] {
            if (p && !p->parent())
                delete p.data();
        },
        Qt::QueuedConnection);
}

ViewController::~ViewController() {
    if (View* v = view_.data()) {
        v->controller_.clear();
        delete v;
    }
    delete navigationItem_;
    delete tabBarItem_;
}

View* ViewController::view() {
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_) {
            const QSizeF screen = Window::mainScreenSize();
            setView(new View(QRectF(0, kStatusBarHeight, screen.width(), screen.height() - kStatusBarHeight)));
        }
        loading_ = false;
        viewDidLoad();
    }
    return view_.data();
}

bool ViewController::isViewLoaded() const { return static_cast<bool>(view_); }

void ViewController::setView(View* view) {
    if (view_ == view)
        return;
    if (View* old = view_.data()) {
        old->controller_.clear();
        if (!old->superview())
            delete old;
    }
    view_ = view;
    if (view)
        view->controller_ = this;
}

void ViewController::loadView() {
    const QSizeF screen = Window::mainScreenSize();
    setView(new View(QRectF(0, kStatusBarHeight, screen.width(), screen.height() - kStatusBarHeight)));
}

void ViewController::setTitle(const QString& title) {
    title_ = title;
    navigationItem()->setTitle(title);
    if (tabBarItem_)
        tabBarItem_->setTitle(title);
    if (NavigationController* nav = navigationController())
        nav->syncBarItems();
}

NavigationItem* ViewController::navigationItem() {
    if (!navigationItem_)
        navigationItem_ = new NavigationItem(title_);
    return navigationItem_;
}

TabBarItem* ViewController::tabBarItem() {
    if (!tabBarItem_)
        tabBarItem_ = new TabBarItem(title_, Image(), 0);
    return tabBarItem_;
}

void ViewController::setTabBarItem(TabBarItem* item) {
    if (item == tabBarItem_)
        return;
    delete tabBarItem_;
    tabBarItem_ = item;
    if (TabBarController* tabs = tabBarController())
        tabs->syncItems();
}

ViewController* ViewController::parentViewController() const { return parent_.data(); }

void ViewController::addChildViewController(ViewController* child) {
    if (!child || child == this || child->parent_ == this)
        return;
    if (child->parent_)
        child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.append(child);
    child->parent_ = this;
    child->setParent(this);
}

void ViewController::removeFromParentViewController() {
    ViewController* p = parent_.data();
    if (!p)
        return;
    p->children_.removeOne(this);
    parent_.clear();
    setParent(nullptr);
    didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_.data(); p; p = p->parent_.data()) {
        if (auto* nav = qobject_cast<NavigationController*>(p))
            return nav;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_.data(); p; p = p->parent_.data()) {
        if (auto* tabs = qobject_cast<TabBarController*>(p))
            return tabs;
    }
    return nullptr;
}

ViewController* ViewController::presentedViewController() const { return presented_.data(); }

ViewController* ViewController::presentingViewController() const {
    for (const ViewController* c = this; c; c = c->parent_.data()) {
        if (c->presenting_)
            return c->presenting_.data();
    }
    return nullptr;
}

Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview())
        return view_->superview();
    return nullptr;
}

QList<ViewController*> ViewController::appearanceChildren() const {
    QList<ViewController*> out;
    if (!view_)
        return out;
    for (ViewController* c : children_) {
        if (c->view_ && c->view_->isDescendantOfView(view_.data()))
            out.append(c);
    }
    return out;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    if (isAppearing) {
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared)
            return;
        view();
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared)
            return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    transitionChildren_.clear();
    for (ViewController* c : appearanceChildren()) {
        transitionChildren_.append(c);
        c->beginAppearanceTransition(isAppearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    const auto children = transitionChildren_;
    transitionChildren_.clear();
    for (const auto& c : children) {
        if (c)
            c->endAppearanceTransition();
    }
}

// The controller that presents for this one: the outermost container, or the top of what it presents.
ViewController* ViewController::presentationContext() {
    ViewController* ctx = this;
    while (ctx->parent_)
        ctx = ctx->parent_.data();
    while (ctx->presented_)
        ctx = ctx->presented_.data();
    return ctx;
}

QRectF ViewController::modalFrame() const {
    Window* w = nullptr;
    for (const ViewController* c = this; c && !w; c = c->presenting_.data())
        w = c->view_ ? c->view_->window() : nullptr;
    if (!w)
        w = Application::shared().keyWindow();
    const QRectF screen = w ? w->bounds() : QRectF(QPointF(0, 0), Window::mainScreenSize());
    if (fullScreen_ || Application::shared().isStatusBarHidden())
        return screen;
    return QRectF(0, kStatusBarHeight, screen.width(), screen.height() - kStatusBarHeight);
}

void ViewController::presentViewController(ViewController* controller, bool animated, std::function<void()> completion) {
    if (!controller || controller == this || controller->presenting_)
        return;
    ViewController* ctx = presentationContext();
    if (ctx->pendingPresent_) {
        // One presentation waits already; the new one goes over it once both are shown.
        ctx = ctx->pendingPresent_.data();
    }
    controller->setParent(ctx);
    controller->presenting_ = ctx;
    ctx->presented_ = controller;
    controller->beingPresented_ = true;

    Window* w = ctx->view_ ? ctx->view_->window() : nullptr;
    if (!w || !w->isShown()) {
        // Not on screen yet (a root installed in this turn before the window shows): present once it is.
        ctx->presented_.clear();
        ctx->pendingPresent_ = controller;
        ctx->pendingAnimated_ = animated;
        ctx->pendingCompletion_ = std::move(completion);
        return;
    }

    View* covered = ctx->view_.data();
    View* v = controller->view();
    const QRectF frame = controller->modalFrame();
    v->setFrame(frame);
    ctx->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    w->addSubview(v);

    const bool slides = animated && areAnimationsEnabled();
    QPointer<ViewController> self(controller);
    QPointer<ViewController> under(ctx);
    QPointer<View> coveredView(covered);
    auto hold = slides ? w->holdInteraction() : nullptr;
    auto finish = [self, under, coveredView, hold, completion = std::move(completion)] {
        if (hold)
            hold->release();
        // The covered screen leaves the window while covered, as on the device.
        if (coveredView && self && self->presenting_ == under)
            coveredView->removeFromSuperview();
        if (under)
            under->endAppearanceTransition();
        if (self) {
            self->endAppearanceTransition();
            self->beingPresented_ = false;
        }
        if (completion)
            completion();
    };
    if (!slides) {
        finish();
        return;
    }
    switch (controller->modalStyle_) {
    case ModalTransitionStyle::CrossDissolve:
    case ModalTransitionStyle::FlipHorizontal:
    case ModalTransitionStyle::PartialCurl:
        performWithoutAnimation([v] { v->setAlpha(0); });
        animate(kModalDuration, [v] { v->setAlpha(1); }, [finish](bool) { finish(); });
        break;
    case ModalTransitionStyle::CoverVertical:
        performWithoutAnimation([v, frame, w] { v->setFrame(frame.translated(0, w->bounds().height() - frame.y())); });
        animate(kModalDuration, [v, frame] { v->setFrame(frame); }, [finish](bool) { finish(); });
        break;
    }
}

void ViewController::runPendingPresentation() {
    if (ViewController* pending = pendingPresent_.data()) {
        pendingPresent_.clear();
        pending->presenting_.clear();
        auto completion = std::move(pendingCompletion_);
        pendingCompletion_ = nullptr;
        presentViewController(pending, pendingAnimated_, std::move(completion));
    }
    for (ViewController* c : QList<ViewController*>(children_))
        c->runPendingPresentation();
    if (ViewController* p = presented_.data())
        p->runPendingPresentation();
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // Find the presenter: this one when it presents, else the one presenting this or an ancestor.
    ViewController* presenter = nullptr;
    for (ViewController* c = this; c; c = c->parent_.data()) {
        if (c->presented_) {
            presenter = c;
            break;
        }
        if (c->presenting_) {
            presenter = c->presenting_.data();
            break;
        }
        if (c->pendingPresent_) {   // dismissed before it ever showed
            ViewController* p = c->pendingPresent_.data();
            c->pendingPresent_.clear();
            c->pendingCompletion_ = nullptr;
            p->setParent(nullptr);
            releaseLater(p);
            if (completion)
                completion();
            return;
        }
    }
    if (!presenter || !presenter->presented_)
        return;
    ViewController* top = presenter->presented_.data();
    // Anything presented above goes without animation.
    QList<ViewController*> above;
    for (ViewController* c = top->presented_.data(); c; c = c->presented_.data())
        above.prepend(c);
    for (ViewController* c : above) {
        c->beginAppearanceTransition(false, false);
        if (c->view_)
            c->view_->removeFromSuperview();
        c->endAppearanceTransition();
        if (ViewController* under = c->presenting_.data())
            under->presented_.clear();
        c->presenting_.clear();
        c->setParent(nullptr);
        releaseLater(c);
    }
    Window* w = top->view_ ? top->view_->window() : nullptr;
    View* topView = top->view_.data();
    top->beingDismissed_ = true;
    if (w && presenter->view()) {
        View* back = presenter->view();
        if (!back->superview()) {
            back->setFrame(presenter->modalFrame());
            if (topView && topView->superview() == w)
                w->insertSubviewBelow(back, topView);
            else
                w->addSubview(back);
        }
    }
    presenter->beginAppearanceTransition(true, animated);
    top->beginAppearanceTransition(false, animated);

    QPointer<ViewController> self(top);
    QPointer<ViewController> under(presenter);
    const bool slides = animated && w && topView && areAnimationsEnabled();
    auto hold = slides ? w->holdInteraction() : nullptr;
    auto finish = [self, under, hold, completion = std::move(completion)] {
        if (hold)
            hold->release();
        if (self) {
            if (self->view_)
                self->view_->removeFromSuperview();
            self->endAppearanceTransition();
            self->beingDismissed_ = false;
            self->presenting_.clear();
        }
        if (under) {
            if (under->presented_ == self)
                under->presented_.clear();
            under->endAppearanceTransition();
        }
        if (self) {
            self->setParent(nullptr);
            releaseLater(self);
        }
        if (completion)
            completion();
    };
    if (!slides) {
        finish();
        return;
    }
    if (top->modalStyle_ == ModalTransitionStyle::CoverVertical) {
        const QRectF f = topView->frame();
        const qreal h = w->bounds().height();
        animate(kModalDuration, [topView, f, h] { topView->setFrame(QRectF(f.x(), h, f.width(), f.height())); },
                [finish](bool) { finish(); });
    } else {
        animate(kModalDuration, [topView] { topView->setAlpha(0); }, [finish](bool) { finish(); });
    }
}

}  // namespace ui
