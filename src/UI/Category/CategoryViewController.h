#pragma once

#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/ViewController.h"

#include <QList>
#include <QPointer>

#include <memory>

class AppCategory;
class CategoryAlbumVC;
class CategoryAppVC;
class CategoryFavorite;
#include "UI/Widgets/TabBarScreen.h"
#include "UI/Widgets/UISegmentedBar.h"

// The three pages of the category tab under the segmented bar "全部应用" / "合辑" / "收藏", also reached by
// swiping the paging strip.
class CategoryView_iPhone : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT

public:
    explicit CategoryView_iPhone(const QRectF& frame);
    ~CategoryView_iPhone() override;

    UISegmentedBar* segmentedBar() const { return segmentedBar_; }
    ui::ScrollView* scrollView() const { return scrollView_; }
    CategoryAppVC* categoryApp() const { return categoryApp_.get(); }
    CategoryAlbumVC* categoryAlbum() const { return categoryAlbum_.get(); }
    CategoryFavorite* categoryFavorite() const { return categoryFavorite_; }

    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

private:
    void pageShown(int page);

    UISegmentedBar* segmentedBar_ = nullptr;
    ui::ScrollView* scrollView_ = nullptr;
    // The page controllers are the view's; their views live in the strip.
    std::unique_ptr<CategoryAppVC> categoryApp_;
    std::unique_ptr<CategoryAlbumVC> categoryAlbum_;
    CategoryFavorite* categoryFavorite_ = nullptr;
    int shownPage_ = 0;
};

// The root of the category tab: one for the process (while the tab bar holds it). It hides the navigation
// bar for itself and shows it for the screens pushed above it, and keeps the game and software category
// menus that the category detail offers as sub-categories.
class CategoryViewController : public ui::ViewController, public TabBarScreen {
    Q_OBJECT

public:
    CategoryViewController();
    ~CategoryViewController() override;

    // The tab root, made on first use; every category screen is pushed on its navigation controller.
    static CategoryViewController* sharedMe();
    // The two menus, filled by the all-apps page once per root. Empty without a root.
    static QList<std::shared_ptr<AppCategory>>& getGameCategorys();
    static QList<std::shared_ptr<AppCategory>>& getSoftCategorys();
    // Pushes a screen, animated, on the tab's navigation controller; without one the screen is dropped.
    static void pushOnTab(ui::ViewController* screen);

    CategoryView_iPhone* categoryView() const { return categoryView_.data(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<CategoryView_iPhone> categoryView_;
    QList<std::shared_ptr<AppCategory>> gameCategorys_;
    QList<std::shared_ptr<AppCategory>> softCategorys_;
};
