/*
 * Declares the favourites page: a view that serves as its table's data source, delegate and
 * extended delegate and as its cells' delegate. It holds the two lists it shows and the three
 * notification handles that keep those lists and the open cells current. The change handlers are
 * public, so a list can also be refilled, or the open cells closed, by a direct call.
 */
#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/TableView.h"
#include "UI/Category/Attention/AttentionCell.h"
#include "UI/Widgets/UIExtendedTableView.h"

#include <QList>

#include <memory>

class AppSubjects;
class Attention;

// Page 2 of the category tab ("收藏"): the followed topics ("热门关注") and the kept albums ("合辑收藏")
// from the local favourites; a row swiped open offers delete, a tap opens the topic or the album.
class CategoryFavorite : public ui::View,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public UIExtendedTableViewDelegate,
                         public AttentionCellDelegate {
    Q_OBJECT

public:
    // The frame's height sizes the table; its width does not.
    explicit CategoryFavorite(const QRectF& frame);
    ~CategoryFavorite() override;

    UIExtendedTableView* tableView() const { return tableView_; }
    const QList<std::shared_ptr<Attention>>& attentions() const { return attentions_; }
    const QList<std::shared_ptr<AppSubjects>>& albums() const { return albums_; }

    void tryShowLeading();
    void tableViewCellResumeNormal();
    void localAttentionsHasChanged();
    void localAlbumsHasChanged();
    void tabBarIndexHasChanged();

    int numberOfSectionsInTableView(ui::TableView* tableView) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForHeaderInSection(ui::TableView* tableView, int section) override;
    ui::View* viewForHeaderInSection(ui::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;

    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override { Q_UNUSED(table); return true; }

    // Opts in to the cells' request to close every open cell.
    bool respondsToAttentionCellShouldResumeNormal() const override { return true; }
    void attentionCellShouldResumeNormal(AttentionCell* cell) override;

private:
    // Set in the constructor and added as a subview there.
    UIExtendedTableView* tableView_ = nullptr;
    // arrData: item 0 the followed topics, item 1 the kept albums, in the favourites files' order.
    QList<std::shared_ptr<Attention>> attentions_;
    QList<std::shared_ptr<AppSubjects>> albums_;
    // Handles for the attention, album and tab-change notifications; the destructor resets them.
    platform::NotificationObserver attentionObserver_;
    platform::NotificationObserver albumObserver_;
    platform::NotificationObserver tabObserver_;
};
