#pragma once

#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "Platform/Core/Scheduler.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/TableView.h"
#include "UI/Widgets/ListController.h"

// One page of the banner: the advert's picture. Its tag carries the advert's ID.
class ADiconUIView : public ui::ImageView {
    Q_OBJECT

public:
    explicit ADiconUIView(const QRectF& frame = QRectF());
    ~ADiconUIView() override;

    // The advert's type in decimal: "1" an app, "2" an album.
    QString idyype() const { return idyype_; }
    void setIdyype(const QString& type) { idyype_ = type; }
    QString imageurl() const { return imageurl_; }
    void setImageurl(const QString& url) { imageurl_ = url; }

private:
    QString idyype_;
    QString imageurl_;
};

// The banner row of the home tab and of the BT list: a paged strip of advert pictures from "IndexAd.ashx"
// that moves on by itself every 3.5 s; a tap opens the app or album advertised. The last good reply is
// kept in the response cache (one key per banner); the pictures are the rows of a list (ListController),
// so only a reply with banner items replaces them. The owner keeps the cell for the table. Main thread.
class scorllAdvertisingView : public ui::TableViewCell, public ui::ScrollViewDelegate {
    Q_OBJECT

public:
    static constexpr qreal kHeight = 143;
    static constexpr std::int64_t kTickMs = 3500;
    static constexpr int kRequestTag = -1;
    static constexpr const char* kHomeCacheKey = "scorlladvertising";
    static constexpr const char* kBTCacheKey = "btscorlladvertising";
    static constexpr const char* kHomeAdName = "首页顶部图片";
    static constexpr const char* kBTAdName = "IOS客户端BT应用推荐2.1";

    explicit scorllAdvertisingView(const QRectF& frame);
    ~scorllAdvertisingView() override;

    bool b_isBT() const { return isBT_; }
    void setB_isBT(bool isBT) { isBT_ = isBT; }

    // The cached pages, then a fresh request (with or without network).
    void loadRemoteData();

    ui::ScrollView* scroll() const { return scroll_; }
    const QJsonArray& AppItems() const { return appItems_; }
    int PAGENUM() const { return pageNum_; }
    int timeCount() const { return timeCount_; }
    bool timerRunning() const { return timer_.isValid(); }
    bool isRequesting() const { return list_.isRequesting(); }
    // The pages of the last bind, in order.
    QList<ADiconUIView*> pages() const;
    QString cacheKey() const;
    QString adName() const;

    void timerTick();
    void clickAdsNavitigation(ADiconUIView* page);

    // ScrollViewDelegate
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

private:
    void netWorkRequest();
    // The banner items of a reply or cached copy; absent when there are none.
    static std::optional<ListPage<QJsonObject>> parseData(const QByteArray& data);
    void Databind();
    void appAdDatabind();
    void restartTimer();

    ui::ScrollView* scroll_ = nullptr;
    bool isBT_ = false;
    QJsonArray appItems_;
    int pageNum_ = 0;
    int timeCount_ = 0;
    platform::Timer timer_;
    QList<QPointer<ADiconUIView>> pages_;
    ListController<QJsonObject> list_;
};
