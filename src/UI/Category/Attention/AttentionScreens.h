/*
 * Declares the four topic screens: the hot-topic list, a topic's app list as a pushed screen, its
 * developer-apps subclass, and the same app list as a plain view. Each holds a pointer to its
 * table and a ListController that owns the rows, the request state and the loading mask. The
 * public accessors read straight through to that controller. AttentionDetailVC's protected fields
 * and virtual hooks form the contract its subclass changes. Its viewDidLoad calls those hooks from
 * closures, so overrides take effect once the object is fully built.
 */
#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Category/Attention/AttentionCell.h"
#include "UI/Widgets/ListController.h"
#include "UI/Widgets/UIExtendedTableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class AppInfoLite;
class Attention;
#include "UI/Widgets/TabBarScreen.h"
#include "UI/Widgets/UITLoadingMaskView.h"

// The hot topics ("热门关注"): one row per topic, swiped or long-pressed open to follow or unfollow it;
// a row opens the topic's apps.
class CategoryAppAttentionVC : public ui::ViewController,
                               public TabBarScreen,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public UIExtendedTableViewDelegate,
                               public AttentionCellDelegate {
    Q_OBJECT

public:
    // Cache key of the topic list's single page.
    static constexpr const char* kCacheKey = "category_app_list_attention";

    CategoryAppAttentionVC();
    ~CategoryAppAttentionVC() override;

    UIExtendedTableView* tableView() const { return tableView_.data(); }
    // The rows live in list_, so this reference sees each replacement the controller makes.
    const QList<std::shared_ptr<Attention>>& arrAttentions() const { return list_.rows(); }
    bool isRequesting() const { return list_.isRequesting(); }
    UITLoadingMaskView* loadingMask() const { return list_.loadingMask(); }

    void loadRemoteData();
    void localAttentionHasChanged();
    void tableViewCellResumeNormal();

    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;

    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;

    // Opting in routes every cell's request to tableViewCellResumeNormal.
    bool respondsToAttentionCellShouldResumeNormal() const override { return true; }
    void attentionCellShouldResumeNormal(AttentionCell* cell) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // The topics of a reply; a row swiped open stays open by its name.
    std::optional<ListPage<std::shared_ptr<Attention>>> readTopics(const QByteArray& bytes) const;

    QPointer<UIExtendedTableView> tableView_;
    ListController<std::shared_ptr<Attention>> list_;
    // Holds the follow-change subscription; the destructor releases it before the other members
    // go.
    platform::NotificationObserver attentionObserver_;
};

// One topic's apps, ten a page, under the topic's picture, with the follow button in the bar. Opened from
// the topic list ("attention") or the favourites page ("favorite").
class AttentionDetailVC : public ui::ViewController,
                          public TabBarScreen,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public UIExtendedTableViewDelegate {
    Q_OBJECT

public:
    // Joined to the topic ID with an underscore to form each topic's cache key.
    static constexpr const char* kCachePrefix = "category_app_list_attention_detail";

    AttentionDetailVC(const std::shared_ptr<Attention>& attention, const QString& from);
    ~AttentionDetailVC() override;

    // Takes effect only when called before viewDidLoad, which hands cacheFileName_ to the list
    // controller.
    void setCacheFileNameOutClass(const QString& name) { cacheFileName_ = name; }
    QString cacheFileName() const { return cacheFileName_; }
    const std::shared_ptr<Attention>& attention() const { return attention_; }
    QString from() const { return from_; }
    // The last page taken (1 before any).
    int currentPage() const { return list_.currentPage(); }
    // 10000 until a page carrying TotalCount has been read.
    int maxAppCount() const { return maxAppCount_; }
    const QList<std::shared_ptr<AppInfoLite>>& listData() const { return list_.rows(); }
    UIExtendedTableView* tableView() const { return tableView_.data(); }
    bool isRequesting() const { return list_.isRequesting(); }
    // Null for the developer-apps screen once its viewDidLoad has run.
    ui::BarButtonItem* btnKeep() const { return btnKeep_.data(); }
    UITLoadingMaskView* loadingMask() const { return list_.loadingMask(); }

    void keepButtonTaped();
    void setBtnAttentionStatis();

    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;

    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;

protected:
    // For subclasses: leaves the topic null and the source and cache name empty until set.
    AttentionDetailVC();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // These hooks are called from closures set up in viewDidLoad, so overrides apply even though
    // the base builds the list.
    virtual void loadRemoteData();
    virtual std::shared_ptr<platform::HttpRequest> pageRequest(int page);
    // One page of the reply, absent when it is not of the shape this list reads.
    virtual std::optional<ListPage<std::shared_ptr<AppInfoLite>>> readPage(const QByteArray& body);
    // Called only with a non-null app.
    virtual void openApp(const std::shared_ptr<AppInfoLite>& app);

    std::shared_ptr<Attention> attention_;
    QString from_;
    QString cacheFileName_;
    // End bound for holdsAll; the large default keeps paging going until a reply states the
    // topic's size.
    int maxAppCount_ = 10000;
    QPointer<UIExtendedTableView> tableView_;
    ListController<std::shared_ptr<AppInfoLite>> list_;
    QPointer<ui::BarButtonItem> btnKeep_;
    // Cleared by the subclass; governs both the header picture and removing row 0's top line.
    bool headerPicture_ = true;
};

// The other apps of an app's developer ("开发商相关应用"), paged by the reply's length.
class CompanyAppsViewController : public AttentionDetailVC {
    Q_OBJECT

public:
    // Shared by every developer's list, whichever app opened it.
    static constexpr const char* kCacheKey = "appDetailRelate_app_list_companyAppsViewController";

    explicit CompanyAppsViewController(const QString& appID);
    ~CompanyAppsViewController() override;
    QString appID() const { return appID_; }

protected:
    void viewDidLoad() override;
    void loadRemoteData() override;
    std::shared_ptr<platform::HttpRequest> pageRequest(int page) override;
    std::optional<ListPage<std::shared_ptr<AppInfoLite>>> readPage(const QByteArray& body) override;
    void openApp(const std::shared_ptr<AppInfoLite>& app) override;

private:
    // Sent with each page request in place of a topic ID.
    QString appID_;
};

// A topic's app list as a plain view inside another: the paging of the topic detail without bar items or
// header picture; a row opens the app's detail by its identifier.
class AttentionView : public ui::View,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public UIExtendedTableViewDelegate {
    Q_OBJECT

public:
    AttentionView(const QRectF& frame, const std::shared_ptr<Attention>& attention);
    ~AttentionView() override;

    const QList<std::shared_ptr<AppInfoLite>>& listData() const { return list_.rows(); }
    UIExtendedTableView* tableView() const { return tableView_; }
    // The last page taken (1 before any).
    int currentPage() const { return list_.currentPage(); }
    bool isRequesting() const { return list_.isRequesting(); }

    void loadRemoteData();

    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;

    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;

private:
    std::shared_ptr<Attention> attention_;
    // Same end-bound rule as the detail screen, updated by the inline reader.
    int maxAppCount_ = 10000;
    // Created in the constructor and added as a subview; the callbacks use it without checks.
    UIExtendedTableView* tableView_ = nullptr;
    ListController<std::shared_ptr<AppInfoLite>> list_;
};
