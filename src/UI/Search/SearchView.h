#pragma once

#include <QPointer>
#include <QString>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/ScrollView.h"
#include "UI/Search/SearchHistoryTableview.h"
#include "UI/Search/SearchHotTableview.h"

// The search panel shown while the user is not typing: two pages side by side, the hot words (page 0)
// and the history (page 1), with a tab button for each above them. Main thread.
class SearchView : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT

public:
    static constexpr qreal kPagerTop = 35;

    explicit SearchView(const QRectF& frame);
    ~SearchView() override;

    SearchHotTableview* hotwordsDataTable() const { return hotwordsDataTable_; }
    SearchHistoryTableview* historyDataTable() const { return historyDataTable_; }
    ui::ScrollView* pager() const { return pager_; }
    ui::Button* hotButton() const { return hotButton_; }
    ui::Button* historyButton() const { return historyButton_; }

    // Reads the history into its list and reloads it.
    void updateData();
    // Stores a search in the history (nothing for an empty name) and reloads the list.
    void addStrToSearchArray(const QString& code, const QString& searchname, int searchtype);

    void tapBtnHotSearch();
    void tapBtnHistory();

    // ScrollViewDelegate (the pager)
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

private:
    void select(bool hotWords);

    SearchHotTableview* hotwordsDataTable_ = nullptr;
    SearchHistoryTableview* historyDataTable_ = nullptr;
    ui::ScrollView* pager_ = nullptr;
    ui::Button* hotButton_ = nullptr;
    ui::Button* historyButton_ = nullptr;
};
