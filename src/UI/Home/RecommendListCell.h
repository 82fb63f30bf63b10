#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/WeakDelegate.h"
#include "UI/Widgets/ListController.h"
#include "UI/Widgets/YLoadingView.h"

class RecommendListCell;

// The home screen hears of its section cells through this.
class RecommendListCellDelegate : public ui::DelegateTarget {
public:
    ~RecommendListCellDelegate() override = default;
    // A load of the cell ended (finished is 1), whatever its outcome.
    virtual void recommendListCell(RecommendListCell* cell, int finisiedRequest, int cellType) = 0;
    // The section title was tapped.
    virtual void recommendListCellTitleTapped(RecommendListCell* cell, int titleTappWithCellType) = 0;
    // The cell laid out its cached block.
    virtual void recommendListCellDataShouldReload(RecommendListCell* cell) = 0;
};

// One section's block as "IndexAd.ashx" gives it: an object whose "Apps" is an array ("Images", when
// present, an array too).
struct RecommendBlock {
    QJsonArray apps;
    QJsonArray images;
    static std::optional<RecommendBlock> fromReply(const QByteArray& bytes);
};

// One home section ("新品推荐", "小编推荐", "网游推荐"): up to eight apps in rows of four and up to two
// advert pictures from "IndexAd.ashx", the last good block kept in the response cache. The block is one
// row of a list (ListController), so a reply of any other shape keeps the block and the cache. The home
// screen keeps the cell for its table. Main thread.
class RecommendListCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr qreal kWidth = 320;
    static constexpr qreal kTitleHeight = 30;
    static constexpr qreal kMinHeight = 100;
    static constexpr int kMaxApps = 8;
    static constexpr int kMaxImages = 2;
    static constexpr const char* kCacheKeyPrefix = "AdvertisingAppListViewCache";

    // The "RecommendListCell" layout with its outlets connected.
    static RecommendListCell* loadFromLayout();
    ~RecommendListCell() override;

    // 1, 2 or 3: sets the title and the advert name.
    void setCellType(int type);
    int cellType() const { return cellType_; }
    QString cellDataType() const { return cellDataType_; }
    // The condition of the section's full list (empty for an unknown type).
    static QJsonObject fullListCondition(int cellType);
    static QString titleForType(int cellType);

    RecommendListCellDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(RecommendListCellDelegate* delegate) { delegate_ = delegate; }

    // The cached block, then (with network) a fresh one.
    void loadData();
    qreal cellHeight() const;
    bool dataRequesting() const { return list_.isRequesting(); }
    QString cacheKey() const;

    const QJsonArray& apps() const { return apps_; }
    // A block was laid out (cached or replied).
    bool hasApps() const { return list_.rowCount() > 0; }
    const QJsonArray& images() const { return images_; }
    YLoadingView* loading() const { return loading_.data(); }
    QList<ui::View*> itemViews() const;
    QList<ui::ImageView*> pictureViews() const;

    void ItemTapped(ui::View* tapped);
    void titleTapped();

    // Outlets.
    ui::Label* title = nullptr;
    ui::Label* loadingFailed = nullptr;
    ui::View* titleContainer = nullptr;
    ui::View* contentContainer = nullptr;
    ui::View* adContainer = nullptr;
    QPointer<ui::ImageView> adContainersep;

private:
    RecommendListCell();
    void parseData(const RecommendBlock& block, bool isCache);
    void layoutAllView(bool isCache);
    void setContainersHidden(bool hidden);
    std::shared_ptr<platform::HttpRequest> makeRequest() const;
    void requestEnded(ListEnd end);
    void loadFailed();

    int cellType_ = 0;
    QString cellDataType_;
    ui::WeakDelegate<RecommendListCellDelegate> delegate_;
    QPointer<YLoadingView> loading_;
    QJsonArray apps_;
    QJsonArray images_;
    qreal cellHeight_ = 0;
    // True while the cached block is read.
    bool readingCache_ = false;
    ListController<RecommendBlock> list_;
};
