#include "App/MasterViewController.h"

#include "App/ShellAppearance.h"
#include "App/ShellImages.h"
#include "App/UIBottomNavigationController.h"
#include "Download/TDownloadQueue.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/Window.h"
#include "UI/Category/CategoryViewController.h"
#include "UI/Home/RecommendViewController.h"
#include "UI/List/BtListView.h"
#include "UI/Manage/ManageViewController.h"
#include "UI/Search/SearchViewController.h"
#include "UI/Widgets/TabBarScreen.h"

namespace {

QPointer<MasterViewController>& sharedSlot() {
    static QPointer<MasterViewController> controller;
    return controller;
}

// The root of a tab whose screen has not landed yet: an empty page on the application background.
class EmptyTabRootViewController : public ui::ViewController {
protected:
    void loadView() override {
        auto* view = new ui::View(QRectF(QPointF(0, 0), ui::Window::mainScreenSize()));
        view->setBackgroundImage(packageImage(QStringLiteral("appBackground-iphone")));
        setView(view);
    }
};

// The management screen as the shell sees it: the page it opens when asked for the downloads.
class ManagementTabRoot : public ManageViewController, public DownloadManagementPage {
public:
    void showDownloadManagement() override { ManageViewController::showDownloadManagement(); }
};

// The screens of the five tabs. A tab whose screen has not landed yet shows an empty root.
ui::ViewController* makeTabScreen(int index) {
    switch (index) {
    case MasterViewController::kHomeTab:
        return new RecommendViewController();
    case MasterViewController::kCategoryTab:
        return new CategoryViewController();
    case MasterViewController::kSearchTab:
        return new SearchViewController();
    case MasterViewController::kBTTab:
        return new BTViewController();
    case MasterViewController::kManagementTab:
        return new ManagementTabRoot();
    }
    return new EmptyTabRootViewController();
}

// Whether a list the screen shows ends where the tab bar stands when it is in view: the user dragged that
// end out from under the bar (the lists' rule takes the bar away as they drag towards it), and with the
// bar back no drag could bring the last row out again. Lists paged out of the screen's width do not count.
bool listEndsUnderTheBar(ui::View* view, ui::View* screen, ui::View* tabWindow, qreal barTop) {
    if (view->isHidden() || view->alpha() < 0.01) return false;
    if (auto* list = qobject_cast<ui::TableView*>(view)) {
        const QRectF onScreen = list->convertRectToView(list->bounds(), screen);
        const qreal listBottom = list->convertPointToView(list->bounds().bottomLeft(), tabWindow).y();
        const qreal end = list->convertPointToView(QPointF(0, list->contentSize().height()), tabWindow).y();
        const qreal middle = onScreen.center().x();
        if (middle > screen->bounds().left() && middle < screen->bounds().right() && end > barTop + 0.5 &&
            end <= listBottom + 0.5)
            return true;
    }
    for (ui::View* sub : view->subviews()) {
        if (listEndsUnderTheBar(sub, screen, tabWindow, barTop)) return true;
    }
    return false;
}

// A tab's navigation stack, styled when its view loads: asking for the bar earlier would load the tab's
// root screen, and with it its first requests, before the user ever opens the tab. It brings the tab bar
// back for a screen that stands above it whenever that screen comes into view: pushed or gone back to
// (back button, re-tapped tab), or shown again as the tab is selected or a modal screen over the tab
// window closes. A drag in a list the user left may have moved the bar away; but a list left at its end
// keeps it away, so that its last row stays whole (MasterViewController::showTabBarFor).
class TabNavigationController : public ui::NavigationController, public ui::NavigationControllerDelegate {
public:
    explicit TabNavigationController(ui::ViewController* root) : ui::NavigationController(root) {
        setDelegate(this);
    }

    void willShowViewController(ui::NavigationController* nav, ui::ViewController* screen,
                                bool animated) override {
        Q_UNUSED(nav);
        showTabBarFor(screen, animated);
    }

protected:
    void viewDidLoad() override {
        ui::NavigationController::viewDidLoad();
        shell_appearance::styleNavigationBar(navigationBar());
    }
    void viewWillAppear(bool animated) override {
        ui::NavigationController::viewWillAppear(animated);
        showTabBarFor(topViewController(), animated);
    }

private:
    void showTabBarFor(ui::ViewController* screen, bool animated) {
        if (!dynamic_cast<TabBarScreen*>(screen)) return;
        if (auto* master = qobject_cast<MasterViewController*>(tabBarController()))
            master->showTabBarFor(screen, animated);
    }
};

ui::NavigationController* inNavigation(ui::ViewController* root) { return new TabNavigationController(root); }

struct TabPictures {
    const char* selected;
    const char* unselected;
};

constexpr TabPictures kTabPictures[] = {
    {"best_pressed", "best"},       {"category_pressed", "category"}, {"search_pressed", "search"},
    {"BT_pressed", "BT"},           {"mamage_pressed", "mamage"},
};

}  // namespace

MasterViewController::MasterViewController() { sharedSlot() = this; }

MasterViewController::~MasterViewController() {
    queueObservers_.clear();
    if (sharedSlot() == this) sharedSlot().clear();
}

MasterViewController* MasterViewController::sharedMasterViewController() { return sharedSlot().data(); }

qreal MasterViewController::masterTabBarHeight() {
    MasterViewController* master = sharedMasterViewController();
    if (!master || !master->isViewLoaded()) return 0;
    ui::TabBar* bar = master->findTabBar();
    return bar ? bar->frame().height() : 0;
}

ui::TabBar* MasterViewController::findTabBar() const {
    if (!isViewLoaded()) return nullptr;
    for (ui::View* subview : const_cast<MasterViewController*>(this)->view()->subviews()) {
        if (auto* bar = qobject_cast<ui::TabBar*>(subview)) return bar;
    }
    return nullptr;
}

void MasterViewController::viewDidLoad() {
    ui::TabBarController::viewDidLoad();
    ui::TabBar* bar = nullptr;
    ui::View* content = nullptr;
    for (ui::View* subview : view()->subviews()) {
        if (auto* tabBar = qobject_cast<ui::TabBar*>(subview)) {
            if (!bar) bar = tabBar;
        } else {
            content = subview;
        }
    }
    if (bar && content) {
        // Content reaches the screen bottom, so moving the bar away uncovers content, not a hole.
        QRectF frame = content->frame();
        frame.setHeight(frame.height() + bar->frame().height());
        content->setFrame(frame);
        content->setBackgroundImage(packageImage(QStringLiteral("appBackground-iphone")));
    }
    initContentView();
}

void MasterViewController::initContentView() {
    ui::TabBar* bar = tabBar();
    bar->setBackgroundImage(packageImage(QStringLiteral("masterTab_BG")));
    bar->setBackgroundColor(QColor(0, 0, 0, int(0.3 * 255)));
    bar->setSelectionIndicatorImage(packageImage(QStringLiteral("masterSelectBG")));

    QList<ui::ViewController*> tabs;
    for (int index = 0; index < 5; ++index) {
        ui::ViewController* screen = makeTabScreen(index);
        ui::ViewController* tab = index == kManagementTab ? screen : inNavigation(screen);
        auto* item = new ui::TabBarItem(QString(), ui::Image(), 0);
        item->setImageInsets(ui::EdgeInsets(6, 0, -6, 0));
        item->setFinishedSelectedImage(packageImage(QString::fromLatin1(kTabPictures[index].selected)),
                                       packageImage(QString::fromLatin1(kTabPictures[index].unselected)));
        tab->setTabBarItem(item);
        if (index == kManagementTab) manageBar_ = item;
        tabs.append(tab);
    }
    setViewControllers(tabs);

    setDownloadBadge(static_cast<int>(TDownloadQueue::sharedQueue().downloadingItems().size()));

    auto& center = platform::NotificationCenter::defaultCenter();
    queueObservers_.clear();
    for (const char* name : {TDownloadQueue::kQueueAddedNotification, TDownloadQueue::kQueueRemovedNotification,
                             TDownloadQueue::kQueueChangedNotification, TDownloadQueue::kQueueCompleteNotification}) {
        queueObservers_.push_back(center.addObserver(QString::fromLatin1(name), [this](const platform::Notification&) {
            notificationDownloadQueueChanged();
        }));
    }
}

void MasterViewController::viewWillAppear(bool animated) {
    ui::TabBarController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(false);
    // The tab window is shown with the status bar. The window placed it for the bar as it was when it
    // became root (hidden by the launch screen when the lottery is off), and it does not place a root
    // whose view it has not taken in yet, so the tab window takes the frame it is shown with itself.
    if (isViewLoaded() && !presentingViewController()) view()->setFrame(modalFrame());
}

void MasterViewController::setDownloadBadge(int count) {
    if (!manageBar_) return;
    manageBar_->setBadgeValue(count > 0 ? QString::number(count) : QString());
}

void MasterViewController::notificationDownloadQueueChanged() {
    setDownloadBadge(static_cast<int>(TDownloadQueue::sharedQueue().downloadingItems().size()));
}

void MasterViewController::setTabBarVisibility(bool show, bool animated) {
    if (show == tabBarShow_) return;
    ui::TabBar* bar = findTabBar();
    if (!bar) return;
    QPointer<ui::TabBar> target(bar);
    auto move = [target, show] {
        if (!target) return;
        QRectF frame = target->frame();
        frame.translate(0, show ? -frame.height() : frame.height());
        target->setFrame(frame);
    };
    if (animated) {
        ui::animate(0.3, move);
    } else {
        move();
    }
    tabBarShow_ = show;
}

void MasterViewController::showTabBarFor(ui::ViewController* screen, bool animated) {
    if (screen && screen->isViewLoaded() && isViewLoaded() && screen->view()->isDescendantOfView(view())) {
        const qreal barTop = view()->bounds().height() - tabBar()->frame().height();
        if (listEndsUnderTheBar(screen->view(), screen->view(), view(), barTop)) return;
    }
    setTabBarVisibility(true, animated);
}

void MasterViewController::showDownloadManagement() {
    setSelectedIndex(kManagementTab);
    if (auto* page = dynamic_cast<DownloadManagementPage*>(selectedViewController())) page->showDownloadManagement();
}

void MasterViewController::tabBarDidSelectItem(ui::TabBar* bar, ui::TabBarItem* item) {
    Q_UNUSED(bar);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kTabBarChangedNotification), item);
}
