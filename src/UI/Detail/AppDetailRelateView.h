#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/WeakDelegate.h"

class AppDetailInfo;
class AppInfoLite;
class AppReviewAndRaider;
class AppSubjects;

// What the icon rows of the related tab ask their table to open.
class AppRevieListCellViewDelegate : public ui::DelegateTarget {
public:
    ~AppRevieListCellViewDelegate() override = default;
    virtual void tapAppReviewListCellBtnOpenAnotherAppDetail(int tag) = 0;
    virtual void tapAppReviewListCellBtnOpenSubjectDetailVC(int tag) = 0;
};

// A row of the related tab: one article (types 1 and 3), up to four related apps (5) or up to two albums
// (7). The icon rows address their parts by tag: apps row buttons 1-4 and pictures 5-8, albums row
// pictures 1-2 and buttons 3-4.
class AppReviewListCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr qreal kArticleHeight = 72;
    static constexpr qreal kAppsHeight = 84;
    static constexpr qreal kSubjectsHeight = 108;

    // The layouts "AppReviewListCell" (articles, with the reuse identifier of the type),
    // "AppReviewListRelateAppsCell" (type 5) and "AppDetailSubjectsCell" (type 7).
    static AppReviewListCell* loadFromLayout(int type);
    static QString reuseIdentifierForType(int type);
    ~AppReviewListCell() override;

    // Fills the row for its type from reviewAndRaider, arrayApps or arraySubjects.
    void initCell(int type);
    void btnOneAppTap(ui::Button* button);
    void btnSubjectsTap(ui::Button* button);

    AppRevieListCellViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(AppRevieListCellViewDelegate* d) { delegate_ = d; }

    ui::ImageView* icon = nullptr;
    ui::Label* lableName = nullptr;
    ui::Label* description = nullptr;
    ui::ImageView* imgIconOneApp = nullptr;
    ui::ImageView* imgIconTwoApp = nullptr;
    ui::ImageView* imgIconThreeApp = nullptr;
    ui::ImageView* imgIconFourApp = nullptr;
    std::shared_ptr<AppReviewAndRaider> reviewAndRaider;
    QList<std::shared_ptr<AppInfoLite>> arrayApps;
    QList<std::shared_ptr<AppSubjects>> arraySubjects;

private:
    explicit AppReviewListCell(const QString& reuseIdentifier);
    ui::WeakDelegate<AppRevieListCellViewDelegate> delegate_;
};

// The header rows of the related tab: "评测：" (0), "攻略：" (2), "开发商相关应用" (4), "相关合辑" (6).
class AppDetailRelateHeaderCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "AppDetailRelateHeaderCell";
    static constexpr qreal kHeight = 36;

    static AppDetailRelateHeaderCell* loadFromLayout();
    ~AppDetailRelateHeaderCell() override;

    void initCell(int type);
    void setNum(int num);

    ui::Label* lableCellTitle = nullptr;
    ui::Label* lableNum = nullptr;
    ui::ImageView* imgMor = nullptr;
    ui::ImageView* lineTop = nullptr;
    ui::ImageView* lineBottom = nullptr;

private:
    AppDetailRelateHeaderCell();
};

// The related tab: the app's reviews and guides (fetched when the detail arrives), the developer's other
// apps and the albums that hold the app. Its rows open screens on the detail's own navigation stack.
class AppDetailRelateView : public ui::TableView,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public AppRevieListCellViewDelegate,
                            public platform::HttpRequestDelegate {
    Q_OBJECT

public:
    enum RowType {
        ReviewHeader = 0,
        Review = 1,
        RaiderHeader = 2,
        Raider = 3,
        CompanyHeader = 4,
        CompanyApps = 5,
        SubjectHeader = 6,
        Subjects = 7,
        Loading = 8,
    };
    static constexpr qreal kLoadingHeight = 44;
    static constexpr qreal kNoContentHeight = 200;
    static constexpr qreal kNoContentTableY = 64;

    explicit AppDetailRelateView(const QRectF& frame);
    ~AppDetailRelateView() override;

    void setAppDetailInfo(const std::shared_ptr<AppDetailInfo>& app);
    void setOwnerNavigationController(ui::NavigationController* nav) { navController_ = nav; }
    ui::NavigationController* navController() const { return navController_.data(); }
    void deSelect() {}

    ui::ScrollViewDelegate* exScrollDelegate() const { return exScrollDelegate_.get(); }
    void setExScrollDelegate(ui::ScrollViewDelegate* d) { exScrollDelegate_ = d; }

    // The row types as the table last counted them.
    QList<int> cellTypeData() const;
    const std::shared_ptr<AppDetailInfo>& bindApp() const { return bindApp_; }
    bool requestEnded() const { return b_request_; }
    QList<std::shared_ptr<AppReviewAndRaider>> reviewData() const { return reviewData_; }
    QList<std::shared_ptr<AppReviewAndRaider>> raiderData() const { return raiderData_; }
    QList<std::shared_ptr<AppInfoLite>> arrayRelateApps() const { return arrayRelateApps_; }
    QList<std::shared_ptr<AppSubjects>> arrayAppSubjects() const { return arrayAppSubjects_; }

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

    // AppRevieListCellViewDelegate
    void tapAppReviewListCellBtnOpenAnotherAppDetail(int tag) override;
    void tapAppReviewListCellBtnOpenSubjectDetailVC(int tag) override;

    // HttpRequestDelegate: the article list.
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

private:
    struct Row {
        int type = Loading;
        int index = -1;   // position in its list, for article rows
    };
    void loadDataOfReview();
    void rebuildRows();
    void pushAppNewsController(const QString& articleId, bool isRaider);
    void push(ui::ViewController* controller);
    ui::TableViewCell* getHeaderCell(int type, int num, ui::TableView* tableView);
    ui::TableViewCell* createCompanyAppsOrSubjectsCell(int type, int row, ui::TableView* tableView);

    std::shared_ptr<AppDetailInfo> bindApp_;
    QList<std::shared_ptr<AppInfoLite>> arrayRelateApps_;
    QList<std::shared_ptr<AppSubjects>> arrayAppSubjects_;
    QList<std::shared_ptr<AppReviewAndRaider>> reviewData_;
    QList<std::shared_ptr<AppReviewAndRaider>> raiderData_;
    std::vector<Row> rows_;
    bool b_request_ = false;
    std::shared_ptr<platform::HttpRequest> request_;
    QPointer<ui::NavigationController> navController_;
    ui::WeakDelegate<ui::ScrollViewDelegate> exScrollDelegate_;
};
