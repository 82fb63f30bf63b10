#pragma once

#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

class AppCategory;
#include "UI/List/UIAppListView.h"
#include "UI/Widgets/TabBarScreen.h"
#include "UI/Widgets/UISegmentedBar.h"

class CategoryMenuViewDelegate : public ui::DelegateTarget {
public:
    ~CategoryMenuViewDelegate() override = default;
    virtual void currentCategoryChanged(const std::shared_ptr<AppCategory>& category) = 0;
};

// A row of the side menu: the sub-category's icon and name. From the layout "CategoryMenuCell".
class CategoryMenuCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "categoryMenuCell";
    static constexpr qreal kHeight = 45;

    static CategoryMenuCell* loadFromLayout();
    ~CategoryMenuCell() override;
    void initWithDefault();

    ui::ImageView* icon = nullptr;
    ui::Label* name = nullptr;

private:
    CategoryMenuCell();
};

// The sub-category menu sliding in from the right over the category detail. It keeps its own copy of
// the list it was made with.
class CategoryMenuView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT

public:
    CategoryMenuView(const QRectF& frame, const QList<std::shared_ptr<AppCategory>>& menuList);
    ~CategoryMenuView() override;

    void menuViewOpenOrClose();
    bool menuUnfold() const { return menuUnfold_; }
    const QList<std::shared_ptr<AppCategory>>& arrData() const { return arrData_; }
    const std::shared_ptr<AppCategory>& currentCategory() const { return currentCategory_; }
    ui::TableView* tableView() const { return tableView_; }
    qreal viewHeightWithtabBarShow() const { return heightShown_; }
    qreal viewHeightWithtabBarHidden() const { return heightHidden_; }
    CategoryMenuViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(CategoryMenuViewDelegate* d) { delegate_ = d; }

    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

private:
    QList<std::shared_ptr<AppCategory>> arrData_;
    ui::TableView* tableView_ = nullptr;
    std::shared_ptr<AppCategory> currentCategory_;
    bool menuUnfold_ = false;
    qreal heightShown_ = 0;
    qreal heightHidden_ = 0;
    ui::WeakDelegate<CategoryMenuViewDelegate> delegate_;
};

// One page of the category detail: the generic app list on its endpoint with the page's query.
class CategoryAppAll : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT

public:
    CategoryAppAll(const QRectF& frame, int category, const QString& requestUrl);
    ~CategoryAppAll() override;

    // The query value of a category for an endpoint (index 0 an empty text).
    static QString queryValue(int category, const QString& requestUrl);

    void initListViewWithAll();
    void initListViewWithHot();
    void initListViewWithRank();
    // A sub-category (its English name) for the all and hot pages of games and software.
    void categoryChanged(const QString& englishName);

    UIAppListView* listView() const { return listView_.data(); }
    int category() const { return category_; }
    QString requestUrl() const { return requestUrl_; }

    void scrollViewDidScroll(ui::ScrollView* scrollView) override;

private:
    QPointer<UIAppListView> listView_;
    int category_ = 0;
    QString requestUrl_;
    QString defaultCacheKey_;
};

// The apps of one group of the category tab (1 games, 2 online games, 3 software) on three pages, "全部",
// "热门推荐" and "周榜", with the sub-category menu for games and software.
class CategoryAppDetailVC : public ui::ViewController,
                            public TabBarScreen,
                            public ui::ScrollViewDelegate,
                            public CategoryMenuViewDelegate {
    Q_OBJECT

public:
    CategoryAppDetailVC();
    ~CategoryAppDetailVC() override;

    static QString screenTitle(int category);
    static QString backTitle(int category);

    int category() const { return category_; }
    void setCategory(int category) { category_ = category; }
    const std::shared_ptr<AppCategory>& currentAppCategory() const { return currentAppCategory_; }
    void setCurrentAppCategory(const std::shared_ptr<AppCategory>& c) { currentAppCategory_ = c; }

    UISegmentedBar* segmentBar() const { return segmentBar_.data(); }
    ui::ScrollView* scrollView() const { return scrollView_.data(); }
    CategoryAppAll* appAll() const { return appAll_.data(); }
    CategoryAppAll* appHot() const { return appHot_.data(); }
    CategoryAppAll* appRank() const { return appRank_.data(); }
    CategoryMenuView* menuView() const { return menuView_.data(); }
    ui::BarButtonItem* menuBarButtonItem() const { return menuBarButtonItem_.data(); }
    ui::BarButtonItem* rightButtonItem() const { return rightButtonItem_.data(); }
    ui::Button* backButton() const { return backButton_.data(); }

    void backButtonTaped();
    void categoryMenuTaped();
    void setBackButtonTitleWithMenuViewStatic();
    void categoryMenuManager(int page);
    void currentCategoryChanged(const std::shared_ptr<AppCategory>& category) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    int category_ = 0;
    std::shared_ptr<AppCategory> currentAppCategory_;
    QPointer<UISegmentedBar> segmentBar_;
    QPointer<ui::ScrollView> scrollView_;
    QPointer<CategoryAppAll> appAll_;
    QPointer<CategoryAppAll> appHot_;
    QPointer<CategoryAppAll> appRank_;
    QPointer<CategoryMenuView> menuView_;
    QPointer<ui::BarButtonItem> menuBarButtonItem_;
    // Kept by the screen (its QObject child) so the rank page can take it off the bar and give it back.
    QPointer<ui::BarButtonItem> rightButtonItem_;
    QPointer<ui::Button> backButton_;
};
