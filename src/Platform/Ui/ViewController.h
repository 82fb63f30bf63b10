#pragma once

#include "Platform/Ui/Responder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>

namespace ui {

class BarButtonItem;
class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class View;
class Window;

enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };
// On the phone every style covers the whole screen; the value is kept for those who read it.
enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext };

// A screen: owns its view (made on first use by loadView, then viewDidLoad once) and hears
// viewWillAppear / viewDidAppear / viewWillDisappear / viewDidDisappear on every appearance: when it is
// shown as the window's root, pushed, popped back to, selected in a tab bar, and when a modal screen
// above it opens or closes. Controllers are owned by what shows them: the window (root), a container
// (children), the presenting controller (a modal screen).
class ViewController : public QObject, public Responder {
    Q_OBJECT

public:
    ViewController();
    ~ViewController() override;

    // The view, loaded on first access.
    View* view();
    bool isViewLoaded() const;
    void setView(View* view);   // takes ownership

    QString title() const { return title_; }
    virtual void setTitle(const QString& title);

    NavigationItem* navigationItem();
    TabBarItem* tabBarItem();
    void setTabBarItem(TabBarItem* item);   // takes ownership

    // Containers.
    ViewController* parentViewController() const;
    QList<ViewController*> childViewControllers() const { return children_; }
    void addChildViewController(ViewController* child);   // takes ownership
    void removeFromParentViewController();                // hands ownership back to the caller
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Modal presentation. The presented controller covers the window (below the overlay level); the
    // presenting one keeps it until it is dismissed. A presentation asked while the presenter is not
    // yet on screen (e.g. just installed as root) runs once it is.
    void presentViewController(ViewController* controller, bool animated, std::function<void()> completion = {});
    // Dismisses the controller this one presented, or, when it presents none, the one that presents it.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    void presentModalViewController(ViewController* controller, bool animated) {
        presentViewController(controller, animated);
    }
    void dismissModalViewController(bool animated) { dismissViewController(animated); }
    ViewController* presentedViewController() const;
    ViewController* presentingViewController() const;
    ViewController* modalViewController() const { return presentedViewController(); }

    ModalTransitionStyle modalTransitionStyle() const { return modalStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle s) { modalStyle_ = s; }
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool h) { hidesBottomBar_ = h; }
    // Lay the view out under the status strip instead of below it.
    bool wantsFullScreenLayout() const { return fullScreen_; }
    void setWantsFullScreenLayout(bool f) { fullScreen_ = f; }

    // The frame the window gives this controller's view when it is the root or presented: the
    // application frame, or the whole screen with wantsFullScreenLayout or the status bar hidden.
    QRectF modalFrame() const;

    // Whether the controller's view is on screen (between did-appear and will-disappear).
    bool isVisible() const { return appearance_ == Appearance::Appeared; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    Responder* nextResponder() const override;

    // Appearance forwarding for containers: calls the will-step now and the did-step at the end, to this
    // controller and the children shown in its view. Repeated calls in the same direction do nothing.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void willMoveToParentViewController(ViewController* parent) { Q_UNUSED(parent); }
    virtual void didMoveToParentViewController(ViewController* parent) { Q_UNUSED(parent); }
    // Children that take part in this controller's appearance (default: those whose views are in its view).
    virtual QList<ViewController*> appearanceChildren() const;

public:
    virtual void didReceiveMemoryWarning() {}

    // Deletes a controller that left its stack, in a later turn, unless someone took it over by then
    // (gave it a parent). Controllers that leave are no one's once they have gone.
    static void releaseLater(ViewController* controller);

private:
    friend class NavigationController;
    friend class TabBarController;
    friend class Window;
    friend class View;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    void runPendingPresentation();
    ViewController* presentationContext();

    QPointer<View> view_;
    bool loading_ = false;
    QString title_;
    NavigationItem* navigationItem_ = nullptr;
    TabBarItem* tabBarItem_ = nullptr;
    QPointer<ViewController> parent_;
    QList<ViewController*> children_;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    QPointer<ViewController> pendingPresent_;
    bool pendingAnimated_ = false;
    std::function<void()> pendingCompletion_;
    ModalTransitionStyle modalStyle_ = ModalTransitionStyle::CoverVertical;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
    bool hidesBottomBar_ = false;
    bool fullScreen_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    QList<QPointer<ViewController>> transitionChildren_;
    bool appearanceAnimated_ = false;
};

}  // namespace ui
