#pragma once

#include <QPointer>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/TabBarController.h"

// What the management tab's screen answers when the shell switches to its downloads page.
class DownloadManagementPage {
public:
    virtual ~DownloadManagementPage() = default;
    virtual void showDownloadManagement() = 0;
};

// The root controller: five tabs (home, categories, search, BT, management) with the download badge on
// the management tab, and the tab bar that list screens move out of view while the user scrolls down.
class MasterViewController : public ui::TabBarController {
    Q_OBJECT

public:
    static constexpr const char* kTabBarChangedNotification = "com.yoqnet.tabbar.changed";
    static constexpr int kHomeTab = 0;
    static constexpr int kCategoryTab = 1;
    static constexpr int kSearchTab = 2;
    static constexpr int kBTTab = 3;
    static constexpr int kManagementTab = 4;

    MasterViewController();
    ~MasterViewController() override;

    // The controller made last; absent before.
    static MasterViewController* sharedMasterViewController();
    // The shared controller's tab bar height; 0 without controller or bar.
    static qreal masterTabBarHeight();

    // Moves the tab bar by its own height into or out of view; nothing else moves.
    void setTabBarVisibility(bool show, bool animated);
    bool tabBarShow() const { return tabBarShow_; }
    // Brings the bar back for a screen of the tab window coming into view, unless one of the screen's
    // lists ends where the bar stands: the user dragged that end out from under the bar, and with the bar
    // back no drag could bring the last row out again.
    void showTabBarFor(ui::ViewController* screen, bool animated);
    // Selects the management tab and opens its downloads page.
    void showDownloadManagement();

    // The management tab's badge: the count, or none for 0.
    void setDownloadBadge(int count);
    void notificationDownloadQueueChanged();
    ui::TabBarItem* manageBar() const { return manageBar_.data(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void tabBarDidSelectItem(ui::TabBar* bar, ui::TabBarItem* item) override;

private:
    void initContentView();
    ui::TabBar* findTabBar() const;

    bool tabBarShow_ = true;
    QPointer<ui::TabBarItem> manageBar_;
    std::vector<platform::NotificationObserver> queueObservers_;
};
