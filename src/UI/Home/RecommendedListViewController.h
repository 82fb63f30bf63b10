#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Widgets/ListController.h"
#include "UI/Widgets/TabBarScreen.h"
#include "UI/Widgets/UIExtendedTableView.h"
#include "UI/Widgets/UITLoadingMaskView.h"

class AppInfoLite;

// The full paged list of a home section. A cached copy only chooses the first-load look; rows come from
// the replies alone, read as the list pattern reads them (ListController). Main thread.
class RecommendedListViewController : public ui::ViewController,
                                      public TabBarScreen,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public UIExtendedTableViewDelegate {
    Q_OBJECT

public:
    static constexpr const char* kCacheKeyPrefix = "recommendedlist";
    static constexpr const char* kEndpoint = "applistbyjson.ashx";
    static constexpr int kPageSize = 10;

    // initWithItem: the section's condition (form pairs of the request).
    explicit RecommendedListViewController(const QJsonObject& condition);
    ~RecommendedListViewController() override;

    const QJsonObject& currentCondition() const { return currentCondition_; }
    const QList<std::shared_ptr<AppInfoLite>>& dicData() const { return list_.rows(); }
    UIExtendedTableView* tableView() const { return tableView_.data(); }
    ui::Label* navTitle() const { return navTitle_.data(); }
    UITLoadingMaskView* loadingMask() const { return list_.loadingMask(); }
    // The last page whose reply was accepted.
    int currentPage() const { return list_.currentPage(); }
    bool dataIsLoading() const { return list_.isRequesting(); }
    QString cacheKey() const;
    // "新品推荐", "小编推荐" or "网游推荐" by the condition's value.
    static QString titleForCondition(const QJsonObject& condition);

    void loadRemoteData();
    // The request of a page of the list at endpoint.
    std::shared_ptr<platform::HttpRequest> requestWithString(const QString& endpoint, const ListAsk& ask) const;
    void backButtonClicked();

    // TableViewDataSource
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    // TableViewDelegate
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;
    // UIExtendedTableViewDelegate
    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Taken off the navigation stack: the running request goes with it (deletion comes later).
    void didMoveToParentViewController(ui::ViewController* parent) override;

private:
    QJsonObject currentCondition_;
    QPointer<UIExtendedTableView> tableView_;
    QPointer<ui::Label> navTitle_;
    ListController<std::shared_ptr<AppInfoLite>> list_;
};
