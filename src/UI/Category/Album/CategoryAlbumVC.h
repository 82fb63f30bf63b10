/*
 * Declares the album screen in three layers: CategoryAlbumVC hosts a CategoryAlbum view, which
 * pairs an AlbumHeaderView filter with a UIAlbumTableView of cards. The header reports the chosen
 * category and type to its delegate. CategoryAlbum implements that interface along with the table,
 * scroll, extended-table and card delegate interfaces, so filter changes, refresh and paging
 * requests and card taps all meet in it. Paging state lives in a ListController, which
 * CategoryAlbum exposes through forwarding getters. Delegates are stored in ui::WeakDelegate, and
 * the controller holds its view through a QPointer.
 */
#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/WeakDelegate.h"
#include "UI/Category/Album/UIAlbumTableView.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

// Only declared here, since every use of AppSubjects in this header goes through std::shared_ptr.
class AppSubjects;
#include "UI/Widgets/ListController.h"
#include "UI/Widgets/UITLoadingMaskView.h"

class AlbumHeaderViewDelegate : public ui::DelegateTarget {
public:
    ~AlbumHeaderViewDelegate() override = default;
    // Receives the filter the user picked as a category and type pair; CategoryAlbum is the
    // implementer declared here.
    virtual void albumHeaderViewCategoryChangedWithCategory(int category, int type) = 0;
};

// The drop-down filter over the album cards: closed it shows the chosen title; a tap opens the five
// titles, a tap on one chooses it and closes.
class AlbumHeaderView : public ui::View {
    Q_OBJECT

public:
    explicit AlbumHeaderView(const QRectF& frame);
    ~AlbumHeaderView() override;

    void viewWillOpenOrClose();
    void currentCategoryChanged(ui::GestureRecognizer* recognizer);
    void viewNeedClose();

    bool unfold() const { return unfold_; }
    int currentIndex() const { return currentIndex_; }
    int category() const { return category_; }
    int type() const { return type_; }
    QRectF normalRect() const { return normalRect_; }
    QRectF unfoldRect() const { return unfoldRect_; }
    const QList<ui::Label*>& arrLabels() const { return arrLabels_; }
    const QList<ui::TapGestureRecognizer*>& arrGestures() const { return arrGestures_; }
    ui::Button* unfoldButton() const { return unfoldButton_; }
    AlbumHeaderViewDelegate* delegate() const { return delegate_.get(); }
    // The pointer is stored in a ui::WeakDelegate, and delegate() reads it back through get(), so
    // callers test it for null before use.
    void setDelegate(AlbumHeaderViewDelegate* d) { delegate_ = d; }

    static const QStringList& arrTitles();

private:
    void showChosenTitle();

    QRectF normalRect_;
    QRectF unfoldRect_;
    // The header starts closed on index 0 with category and type 0, while CategoryAlbum starts its
    // own filter at category 1.
    bool unfold_ = false;
    double animalTime_ = 0.3;
    int currentIndex_ = 0;
    int category_ = 0;
    int type_ = 0;
    QList<ui::Label*> arrLabels_;
    QList<ui::TapGestureRecognizer*> arrGestures_;
    ui::Button* unfoldButton_ = nullptr;
    ui::WeakDelegate<AlbumHeaderViewDelegate> delegate_;
};

// The album cards with their filter and requests (page mode), or an app's related albums (no request).
class CategoryAlbum : public ui::View,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public UIExtendedTableViewDelegate,
                      public AlbumHeaderViewDelegate,
                      public AlbumCellDelegate {
    Q_OBJECT

public:
    static constexpr const char* kCacheKey = "category_Album";

    explicit CategoryAlbum(const QRectF& frame);
    CategoryAlbum(const QRectF& frame, const QList<std::shared_ptr<AppSubjects>>& data, bool useDelegate);
    ~CategoryAlbum() override;

    // The reply cache key of a filter: the first filter keeps the plain key.
    static QString cacheKeyFor(int category, int type);

    AlbumHeaderView* headerView() const { return headerView_; }
    UIAlbumTableView* tableView() const { return tableView_; }
    const QList<std::shared_ptr<AppSubjects>>& listData() const { return list_.rows(); }
    // The last page taken (1 before any).
    int currentPage() const { return list_.currentPage(); }
    int currentCategory() const { return currentCategory_; }
    int currentType() const { return currentType_; }
    bool isRequesting() const { return list_.isRequesting(); }
    UITLoadingMaskView* loadingMask() const { return list_.loadingMask(); }
    // Empty until a caller assigns it, and calling an empty std::function throws
    // std::bad_function_call, so it must be tested before each call.
    std::function<void(AlbumCell*)> albumSelectedBlock;

    void loadRemoteData();
    void localAlbumsHasChanged();

    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;

    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;

    void albumHeaderViewCategoryChangedWithCategory(int category, int type) override;
    // AlbumCell::viewBeTaped calls this for every tap on a card that has a delegate, passing index
    // -1, and the card then does nothing else with the tap.
    void albumCell(AlbumCell* cell, int selectAtIndex) override;

private:
    void setUpList();

    // Page mode is the default, and the filter starts at category 1, type 0.
    bool pageMode_ = true;
    int currentCategory_ = 1;
    int currentType_ = 0;
    AlbumHeaderView* headerView_ = nullptr;
    UIAlbumTableView* tableView_ = nullptr;
    // Owns the rows, page number, request flag and loading mask that listData, currentPage,
    // isRequesting and loadingMask forward to.
    ListController<std::shared_ptr<AppSubjects>> list_;
    platform::NotificationObserver albumObserver_;
};

// The albums page of the category tab, or ("相关合辑") the related albums of an app after initWithData.
class CategoryAlbumVC : public ui::ViewController {
    Q_OBJECT

public:
    CategoryAlbumVC();
    ~CategoryAlbumVC() override;

    void initWithData(const QList<std::shared_ptr<AppSubjects>>& albums);
    bool b_postData() const { return b_postData_; }
    CategoryAlbum* albumView() const { return albumView_.data(); }

protected:
    void viewDidLoad() override;

private:
    bool b_postData_ = false;
    QList<std::shared_ptr<AppSubjects>> albums_;
    // QPointer becomes null once the view is destroyed, so albumView() returns null rather than a
    // dangling pointer.
    QPointer<CategoryAlbum> albumView_;
};
