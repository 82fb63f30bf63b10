#pragma once

#include <QStringList>

#include <memory>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/TableView.h"
#include "UI/List/TabBarRule.h"
#include "UI/Search/SearchDelegates.h"

// The hot word list of the search panel: the words the portal offers, in its order; a pick searches the
// word. Asked when the list first comes on screen (the tab's screen is built with the tab window, but
// shown only once the user opens the tab) and again whenever the network comes back. Main thread.
class SearchHotTableview : public ui::View,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public platform::HttpRequestDelegate {
    Q_OBJECT

public:
    static constexpr const char* kEndpoint = "HotKeyWordsByJson.ashx";
    static constexpr const char* kReuseIdentifier = "HotSearchCell";

    // tableHeight: the table's height (the list's frame may be taller).
    SearchHotTableview(const QRectF& frame, qreal tableHeight);
    ~SearchHotTableview() override;

    ui::TableView* table() const { return table_; }
    // The words in the reverse of the reply's order (row r shows element count - 1 - r).
    const QStringList& arrayData() const { return arrayData_; }
    ui::WeakDelegate<HotClickTableThenShearchDelegate> delegateClick;

    // Asks for the hot words; a request still running is replaced.
    void LoadSearchHotkeywords();
    bool isLoading() const { return request_ != nullptr; }

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView,
                                             const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;

    // HttpRequestDelegate
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

protected:
    void didMoveToWindow() override;

private:
    bool asked_ = false;
    ui::TableView* table_ = nullptr;
    QStringList arrayData_;
    std::shared_ptr<platform::HttpRequest> request_;
    platform::NotificationObserver reachabilityObserver_;
    static TabBarRuleState tabBarRule_;
};
