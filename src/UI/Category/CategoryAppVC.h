#pragma once

#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Widgets/ListController.h"
#include "UI/Widgets/UIExtendedTableView.h"

#include <QList>
#include <QPointer>

#include <memory>

class Category;
#include "UI/Widgets/UITLoadingMaskView.h"

// A row of the all-apps page: the group's picture with its name and its count of new apps. From its
// layout "CategoryCell" (reuse identifier "categoryView").
class CategoryCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "categoryView";
    static constexpr qreal kHeight = 125;

    static CategoryCell* loadFromLayout();
    ~CategoryCell() override;
    void initCellWithDefault() {}

    ui::ImageView* backView = nullptr;
    ui::ImageView* icon = nullptr;
    ui::Label* title = nullptr;
    ui::Label* detail = nullptr;

private:
    CategoryCell();
};

// Page 0 of the category tab: the portal's top-level groups. Rows 0 to 3 open the topics, the games, the
// online games and the software; after its first accepted list the page also fetches the two category
// menus once.
class CategoryAppVC : public ui::ViewController,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public UIExtendedTableViewDelegate,
                      public platform::HttpRequestDelegate {
    Q_OBJECT

public:
    static constexpr const char* kCacheKey = "Category_Cache_Key_iPhone";
    enum RequestTag { TagCategory = 0, TagGameMenu = 1, TagSoftMenu = 2 };

    CategoryAppVC();
    ~CategoryAppVC() override;

    UIExtendedTableView* tableView() const { return tableView_.data(); }
    const QList<std::shared_ptr<Category>>& appsData() const { return list_.rows(); }
    // The group list or a menu is being asked.
    bool isRequesting() const { return list_.isRequesting() || !menuRequests_.isEmpty(); }
    UITLoadingMaskView* loadingMask() const { return list_.loadingMask(); }

    void loadRemoteData();
    void requestForCategory();
    void requestForGamesAndMenu();
    void requestForSoftAndMenu();

    // HttpRequestDelegate, for the menus.
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

    // Table.
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;

    // UIExtendedTableViewDelegate.
    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<platform::HttpRequest> groupRequest(const QString& endpoint, const QString& type, int tag);
    void requestMenu(const QString& type, int tag);
    void cancelMenus();

    QPointer<UIExtendedTableView> tableView_;
    ListController<std::shared_ptr<Category>> list_;
    QList<std::shared_ptr<platform::HttpRequest>> menuRequests_;
};
