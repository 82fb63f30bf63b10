#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Widgets/UIExtendedTableView.h"
#include "UI/Widgets/UITLoadingMaskView.h"

class AppInfoLite;

// The full paged list of a home section. A cached copy only chooses the first-load look; rows come from
// the replies alone. A page counts as asked once its reply is accepted; a reply of a request that a newer
// one replaced is dropped. Main thread.
class RecommendedListViewController : public ui::ViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public UIExtendedTableViewDelegate,
                                      private platform::HttpRequestDelegate {
    Q_OBJECT

public:
    static constexpr const char* kCacheKeyPrefix = "recommendedlist";
    static constexpr const char* kEndpoint = "applistbyjson.ashx";

    // initWithItem: the section's condition (form pairs of the request).
    explicit RecommendedListViewController(const QJsonObject& condition);
    ~RecommendedListViewController() override;

    const QJsonObject& currentCondition() const { return currentCondition_; }
    const QList<std::shared_ptr<AppInfoLite>>& dicData() const { return dicData_; }
    UIExtendedTableView* tableView() const { return tableView_.data(); }
    ui::Label* navTitle() const { return navTitle_.data(); }
    UITLoadingMaskView* loadingMask() const { return loadingMask_.data(); }
    // The last page whose reply was accepted.
    int currentPage() const { return currentPage_; }
    bool dataIsLoading() const { return dataIsLoading_; }
    QString cacheKey() const;
    // "新品推荐", "小编推荐" or "网游推荐" by the condition's value.
    static QString titleForCondition(const QJsonObject& condition);

    void loadRemoteData();
    void requestWithString(const QString& endpoint);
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

private:
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;
    void endLoading();

    QJsonObject currentCondition_;
    QList<std::shared_ptr<AppInfoLite>> dicData_;
    QPointer<UIExtendedTableView> tableView_;
    QPointer<ui::Label> navTitle_;
    std::shared_ptr<platform::HttpRequest> request_;
    QPointer<UITLoadingMaskView> loadingMask_;
    int currentPage_ = 1;
    bool dataIsLoading_ = false;
    bool isrequesting_ = false;
    // What the running request asks: a next page (with its number) or page 1.
    bool pendingNextPage_ = false;
    int pendingPage_ = 1;
};
