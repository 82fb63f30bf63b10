/*
 * Runs a self-advancing paged banner inside a table cell. A ListController posts the IndexAd
 * request and reads the Images array from the reply or the cache. Its row-change hook copies the
 * items into appItems_ and rebuilds one picture page per item. A timer moves the strip one screen
 * width per tick and is restarted after every bind and every finished manual swipe. timeCount_ is
 * the index of the shown page, shared by the timer and the swipe handler. A tap opens an app
 * detail or pushes an album, by the page's type.
 */
#include "UI/List/scorllAdvertisingView.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "Model/AppSubjects.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/KVDataCacheManager.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "UI/Widgets/ScreenRoutes.h"
#include "UI/Widgets/ViewExtensions.h"

ADiconUIView::ADiconUIView(const QRectF& frame) : ui::ImageView(frame) {}
ADiconUIView::~ADiconUIView() = default;

scorllAdvertisingView::scorllAdvertisingView(const QRectF& frame)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString()) {
    YOQUEL_ASSERT_MAIN_THREAD();
    setFrame(frame);
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The scroll view fills the cell from its own origin; with clipping off, pages beyond its
    // bounds stay visible.
    scroll_ = new ui::ScrollView(QRectF(QPointF(0, 0), frame.size()));
    scroll_->setPagingEnabled(true);
    scroll_->setShowsHorizontalScrollIndicator(false);
    scroll_->setShowsVerticalScrollIndicator(false);
    scroll_->setClipsToBounds(false);
    scroll_->setBackgroundColor(Qt::transparent);
    scroll_->setDelegate(this);
    contentView()->addSubview(scroll_);

    list_.setReader(&scorllAdvertisingView::parseData);
    // The ask is ignored: the request is rebuilt from isBT_ each time it is sent, so the flag
    // decides which banner is fetched.
    list_.setRequestBuilder([this](const ListAsk&) {
        auto request = platform::HttpRequest::formPost(apiUrlForName(QStringLiteral("IndexAd.ashx")));
        request->addPostValue(QStringLiteral("ishd"), highDefinitionFlag());
        request->addPostValue(QStringLiteral("type"), QStringLiteral("images"));
        request->addPostValue(QStringLiteral("adname"), adName());
        request->addPostValue(QStringLiteral("client"), QStringLiteral("iphone"));
        request->setTag(kRequestTag);
        return request;
    });
    list_.setOnRowsChanged([this] {
        // appItems_ is rebuilt from scratch each time, so it mirrors the controller's rows.
        appItems_ = QJsonArray();
        for (const QJsonObject& item : list_.rows()) appItems_.append(item);
        Databind();
    });
}

// Stopping the timer keeps its callback from reaching a destroyed view.
scorllAdvertisingView::~scorllAdvertisingView() { timer_.invalidate(); }

QString scorllAdvertisingView::cacheKey() const {
    return QString::fromLatin1(isBT_ ? kBTCacheKey : kHomeCacheKey);
}

QString scorllAdvertisingView::adName() const { return QString::fromUtf8(isBT_ ? kBTAdName : kHomeAdName); }

// Pages already deleted elsewhere are left out, so this list can be shorter than pageNum_.
QList<ADiconUIView*> scorllAdvertisingView::pages() const {
    QList<ADiconUIView*> out;
    for (const auto& page : pages_) {
        if (page) out.append(page.data());
    }
    return out;
}

void scorllAdvertisingView::loadRemoteData() {
    // The key is read from isBT_ at this point, so the flag must be set before loadRemoteData.
    list_.setCacheKey(cacheKey());
    ListFirstLoad how;
    how.askOffline = true;
    how.toastOffline = false;
    // askOffline asks even without network and toastOffline keeps the no-network toast off; the
    // request goes out only when prepareFirstLoad returns true.
    if (list_.prepareFirstLoad(how)) netWorkRequest();
}

void scorllAdvertisingView::netWorkRequest() {
    // One request at a time: the reply of a replaced one must not bind over a newer one.
    list_.sendFirstPage();
}

std::optional<ListPage<QJsonObject>> scorllAdvertisingView::parseData(const QByteArray& data) {
    const std::optional<QJsonArray> images = list_reply::arrayIn(data, QStringLiteral("Images"));
    // An empty Images array counts as no page, so an empty reply never clears the pictures already
    // shown.
    if (!images || images->isEmpty()) return std::nullopt;
    ListPage<QJsonObject> page;
    // A non-object entry becomes an empty object: a page with no picture, ID 0 and type "0", whose
    // tap opens nothing.
    for (const QJsonValue& item : *images) page.rows.append(item.toObject());
    return page;
}

void scorllAdvertisingView::Databind() { appAdDatabind(); }

void scorllAdvertisingView::appAdDatabind() {
    // A new bind replaces every page: a shorter reply leaves none of the old ones behind.
    for (const auto& page : pages_) delete page.data();
    // Deleting through a QPointer that has gone null does nothing, so pages removed elsewhere are
    // skipped.
    pages_.clear();
    pageNum_ = int(appItems_.size());
    const qreal width = ui::Window::mainScreenSize().width();
    const ui::Image placeholder = ui::Image::named(QStringLiteral("app_scorlladicon_placeholder"));
    for (int i = 0; i < pageNum_; ++i) {
        const QJsonObject item = appItems_.at(i).toObject();
        // Pages sit side by side, one screen width apart: on a 320 pt screen the third page starts
        // at x 640.
        auto* page = new ADiconUIView(QRectF(width * i, 0, width, kHeight));
        // Going through QVariant makes a number and a numeric string give the same text: 1 and "1"
        // both give "1".
        page->setIdyype(QString::number(item.value(QLatin1String("Type")).toVariant().toInt()));
        page->setTag(item.value(QLatin1String("ID")).toVariant().toInt());
        page->setUserInteractionEnabled(true);
        // The tap holds the page weakly, so a tap that arrives after a rebind deleted the page
        // does nothing.
        QPointer<ADiconUIView> weakPage(page);
        auto* tap = new ui::TapGestureRecognizer([this, weakPage](ui::GestureRecognizer*) {
            if (weakPage) clickAdsNavitigation(weakPage.data());
        });
        page->addGestureRecognizer(tap);
        scroll_->addSubview(page);
        // The content size grows with each page until it holds all of them.
        scroll_->setContentSize(QSizeF(width * (i + 1), kHeight));
        UIImageViewKVWebCache::setImageWithString(page, item.value(QLatin1String("Url")).toString(), placeholder);
        pages_.append(page);
    }
    // If the shown page no longer exists after a shorter reply, the strip jumps back to page 0:
    // with timeCount_ at 4 and three pages it restarts at 0. With no pages at all it also resets.
    if (timeCount_ >= pageNum_) {
        timeCount_ = 0;
        scroll_->setContentOffset(QPointF(0, 0), false);
    }
    restartTimer();
}

void scorllAdvertisingView::restartTimer() {
    timer_.invalidate();
    // Any running timer is stopped first, so only one is ever pending.
    timer_.start(kTickMs, true, [this] { timerTick(); });
}

void scorllAdvertisingView::timerTick() {
    // After the last page the strip jumps back to page 0 without animation, while the other steps
    // animate: with three pages the index runs 1, 2, then 0.
    ++timeCount_;
    if (timeCount_ >= pageNum_) {
        timeCount_ = 0;
        scroll_->setContentOffset(QPointF(0, 0), false);
    } else {
        scroll_->setContentOffset(QPointF(ui::Window::mainScreenSize().width() * timeCount_, 0), true);
    }
}

void scorllAdvertisingView::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    // A manual swipe restarts the countdown, so the strip does not move on right after the user
    // lets go.
    restartTimer();
    const qreal width = scrollView->bounds().width();
    // The page index follows the offset: 640 pt over a 320 pt width gives page 2, and a zero width
    // gives 0.
    timeCount_ = width > 0 ? int(scrollView->contentOffset().x() / width) : 0;
}

void scorllAdvertisingView::clickAdsNavitigation(ADiconUIView* page) {
    if (!page) return;
    const int id = page->tag();
    // Type "1" opens the app whose ID is the page's tag, type "2" pushes that album, and any other
    // type does nothing.
    if (page->idyype() == QLatin1String("1")) {
        if (screenRoutes().showAppDetailWithId) screenRoutes().showAppDetailWithId(id, QStringLiteral("返回"));
    } else if (page->idyype() == QLatin1String("2")) {
        // An album push needs the navigation controller of the view controller holding this cell;
        // without it, or without the album route, the tap does nothing.
        ui::ViewController* owner = AppGlobalViews::viewController(this);
        ui::NavigationController* navigation = owner ? owner->navigationController() : nullptr;
        if (!navigation || !screenRoutes().makeAlbumDetail) return;
        auto album = std::make_shared<AppSubjects>();
        // Only the ID is set on the album model handed to the route.
        album->ID = QString::number(id);
        if (ui::ViewController* detail = screenRoutes().makeAlbumDetail(album, QStringLiteral("home")))
            navigation->pushViewController(detail, true);
    }
}
