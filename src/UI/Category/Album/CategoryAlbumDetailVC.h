/*
 * Declares the album screen and its header view. AlbumDetailHeaderView is made only through
 * loadFromLayout. It needs initViewWithDefault to receive taps, and updateDescriptionRect after
 * each new description. It tells its albumDetailHeaderViewDelegate after each fold or unfold.
 * CategoryAlbumDetailVC is that delegate, the table's data source and delegates, and a
 * TabBarScreen; its list state lives in one ListController, which the getters read through.
 */
#pragma once

#include "Platform/Ui/Button.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/WeakDelegate.h"
#include "UI/Widgets/ListController.h"
#include "UI/Widgets/UIExtendedTableView.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <memory>

// Declared early because the delegate interface below names it.
class AlbumDetailHeaderView;
class AppInfoLite;
class AppSubjects;
#include "UI/Widgets/TabBarScreen.h"
#include "UI/Widgets/UITLoadingMaskView.h"

// Implemented by the header's owner; needsUpdateWithAlbumDetailHeaderView is called after every
// tap on the header.
class albumDetailHeaderViewDelegate : public ui::DelegateTarget {
public:
    ~albumDetailHeaderViewDelegate() override = default;
    virtual void needsUpdateWithAlbumDetailHeaderView(AlbumDetailHeaderView* header) = 0;
};

// The album's picture with its description folded to one line; a tap on the header unfolds it over the
// picture (scrolling inside the header when taller) and folds it again. From the layout
// "AlbumDetailHeaderView".
class AlbumDetailHeaderView : public ui::View {
    Q_OBJECT

public:
    // Full header height; the folded description strip is its bottom 30 points.
    static constexpr qreal kHeight = 160;

    static AlbumDetailHeaderView* loadFromLayout();
    ~AlbumDetailHeaderView() override;

    void initViewWithDefault();
    void updateDescriptionRect();
    void unfoldContentViewAndDescription(ui::GestureRecognizer* recognizer);

    // True from an unfold tap until the next fold tap.
    bool unfoldFlag() const { return unfoldFlag_; }
    // The wrapped description height from the last updateDescriptionRect that found more than one
    // line; 0 before that.
    qreal unfoldHeight() const { return unfoldHeight_; }
    albumDetailHeaderViewDelegate* delegate() const { return delegate_.get(); }
    // The header does not own its delegate; delegate() is what the tap handler calls, if it is
    // set.
    void setDelegate(albumDetailHeaderViewDelegate* d) { delegate_ = d; }

    ui::ImageView* icon = nullptr;
    ui::View* contentView = nullptr;
    ui::ScrollView* scrollView = nullptr;
    ui::Label* description = nullptr;
    ui::Button* btnfold = nullptr;

private:
    // Private: instances come from loadFromLayout.
    AlbumDetailHeaderView();

    bool unfoldFlag_ = false;
    qreal unfoldHeight_ = 0;
    ui::WeakDelegate<albumDetailHeaderViewDelegate> delegate_;
};

// One album: header, running title, keep button and the album's apps, ten a page. Opened from a card
// ("album"), the favourites ("favorite"), the home tab ("home", the record holds only the ID) or an
// app's detail.
class CategoryAlbumDetailVC : public ui::ViewController,
                              public TabBarScreen,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public UIExtendedTableViewDelegate,
                              public albumDetailHeaderViewDelegate {
    Q_OBJECT

public:
    // The album's ID is appended after an underscore to make the list's cache key.
    static constexpr const char* kCachePrefix = "category_Album_Detail";
    // Name of the title scroll animation begun in labelWithPaoMa.
    static constexpr const char* kMarqueeAnimation = "album_detail_title_paoma";

    explicit CategoryAlbumDetailVC(const std::shared_ptr<AppSubjects>& album);
    // from_ "album", "favorite" and "home" each pick a back title; "home" also hides the keep
    // button.
    CategoryAlbumDetailVC(const std::shared_ptr<AppSubjects>& album, const QString& from);
    // With fromAppDetail true, row taps push the app detail onto this screen's navigation stack.
    CategoryAlbumDetailVC(const std::shared_ptr<AppSubjects>& album, bool fromAppDetail);
    ~CategoryAlbumDetailVC() override;

    const std::shared_ptr<AppSubjects>& album() const { return album_; }
    QString from() const { return from_; }
    bool b_fromAppDetail() const { return b_fromAppDetail_; }
    // The last page taken (1 before any).
    int currentPage() const { return list_.currentPage(); }
    // Rows loaded so far, across all pages.
    const QList<std::shared_ptr<AppInfoLite>>& listData() const { return list_.rows(); }
    // Top-level fields of the latest accepted reply; updateHeaderView reads the description, logo
    // and name from here.
    const QJsonObject& dicData() const { return dicData_; }
    UIExtendedTableView* listTable() const { return listTable_.data(); }
    AlbumDetailHeaderView* headerView() const { return headerView_.data(); }
    ui::Label* titleView() const { return titleView_.data(); }
    ui::BarButtonItem* btnKeep() const { return btnKeep_.data(); }
    bool isRequesting() const { return list_.isRequesting(); }
    // The mask belongs to the list controller, not to this screen.
    UITLoadingMaskView* loadingMask() const { return list_.loadingMask(); }
    QString cacheKey() const;

    void keepButtonTaped();
    void setBtnAlbumStatis();
    void backButtonTaped();
    void labelWithPaoMa(ui::Label* label);
    void updateHeaderView();

    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;

    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;

    void needsUpdateWithAlbumDetailHeaderView(AlbumDetailHeaderView* header) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void setUpList();
    void loadRemoteData();

    // Shared with whoever opened the screen; keepButtonTaped toggles its kept state.
    std::shared_ptr<AppSubjects> album_;
    QString from_;
    bool b_fromAppDetail_ = false;
    ListController<std::shared_ptr<AppInfoLite>> list_;
    // Replaced on each accepted page.
    QJsonObject dicData_;
    // These pointers go null when their views are destroyed; every use checks them first.
    QPointer<UIExtendedTableView> listTable_;
    QPointer<AlbumDetailHeaderView> headerView_;
    QPointer<ui::Label> titleView_;
    QPointer<ui::BarButtonItem> btnKeep_;
};
