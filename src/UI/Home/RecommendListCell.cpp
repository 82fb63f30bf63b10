/*
 * Builds and fills one home section cell. The cell's list controller asks "IndexAd.ashx" for the
 * section's block and reads each reply into a one-row page. Each change to that row runs
 * parseData, which rebuilds the app items and advert pictures, then layoutAllView, which places
 * them and computes the cell height. loadData first lets the list read its cache with
 * readingCache_ set, so a cached block is laid out as a cache read, and then sends the first page.
 * The delegate hears of each layout of a fresh block, each failed load and each cached layout.
 */
#include "UI/Home/RecommendListCell.h"

#include <QJsonDocument>

#include <algorithm>

#include "Model/AppSubjects.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/KVDataCacheManager.h"
#include "Service/SharedFunctions.h"
#include "UI/Home/RecommendListCellItem.h"
#include "UI/List/ListCommon.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "UI/Widgets/PackageImages.h"
#include "UI/Widgets/ScreenRoutes.h"
#include "UI/Widgets/ViewExtensions.h"

namespace {

// The advert picture size, and the vertical block that pictures add to the cell height.
constexpr qreal kPictureWidth = 142;
constexpr qreal kPictureHeight = 65;
constexpr qreal kPictureBlock = 82;

// One entry per section type: its cell title and the advert name sent as "adname".
struct SectionFacts {
    int type;
    const char* title;
    const char* adName;
};

constexpr SectionFacts kSections[] = {
    {1, "新品推荐", "首页最新上架"},
    {2, "小编推荐", "首页小编推荐"},
    {3, "网游推荐", "首页网游推荐"},
};

// Linear search of kSections. An unknown type gives nullptr, which callers turn into an empty
// title and an empty advert name.
const SectionFacts* factsOf(int type) {
    for (const SectionFacts& s : kSections) {
        if (s.type == type) return &s;
    }
    return nullptr;
}

}  // namespace

// The result is nullopt when the reply does not read as an object, when it lacks an "Apps" array,
// or when its "Images" is present but not an array. A missing "Images" becomes an empty array
// through toArray, so the section then shows apps only.
std::optional<RecommendBlock> RecommendBlock::fromReply(const QByteArray& bytes) {
    const std::optional<QJsonObject> reply = list_reply::object(bytes);
    if (!reply) return std::nullopt;
    const QJsonValue apps = reply->value(QLatin1String("Apps"));
    const QJsonValue images = reply->value(QLatin1String("Images"));
    if (!apps.isArray() || !(images.isUndefined() || images.isArray())) return std::nullopt;
    return RecommendBlock{apps.toArray(), images.toArray()};
}

RecommendListCell::RecommendListCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, QString()) {
    YOQUEL_ASSERT_MAIN_THREAD();
    // The request does not depend on the ask: every page is the same POST built from the cell's
    // advert name.
    list_.setRequestBuilder([this](const ListAsk&) { return makeRequest(); });
    // The block becomes the page's only row, so rows().first() in the rows-changed handler is
    // always the latest block.
    list_.setReader([](const QByteArray& bytes) -> std::optional<ListPage<RecommendBlock>> {
        const std::optional<RecommendBlock> block = RecommendBlock::fromReply(bytes);
        if (!block) return std::nullopt;
        ListPage<RecommendBlock> page;
        page.rows.append(*block);
        return page;
    });
    // readingCache_ is true only inside prepareFirstLoad in loadData. A block from the cache is
    // therefore laid out as cached, and a replied block as fresh.
    list_.setOnRowsChanged([this] {
        if (list_.rowCount() > 0) parseData(list_.rows().first(), readingCache_);
    });
    list_.setOnEnded([this](ListEnd end, const ListAsk&) { requestEnded(end); });
}

RecommendListCell::~RecommendListCell() = default;

// Builds the outlets in code: the title strip on top, the app container (zero height until laid
// out) and the advert container below it, and the hidden failure label. The title tap goes through
// a QPointer, so a tap that arrives after the cell is gone does nothing.
RecommendListCell* RecommendListCell::loadFromLayout() {
    auto* cell = new RecommendListCell();
    cell->setFrame(QRectF(0, 0, kWidth, kMinHeight));
    cell->setBackgroundColor(colorFromHexString(QString::fromLatin1(list_common::kRowBackground)));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    ui::View* content = cell->contentView();
    content->setBackgroundColor(Qt::transparent);

    cell->titleContainer = new ui::View(QRectF(0, 0, kWidth, kTitleHeight));
    cell->titleContainer->setBackgroundColor(Qt::transparent);
    content->addSubview(cell->titleContainer);
    cell->title = new ui::Label(QRectF(12, 6, 200, 20));
    cell->title->setBackgroundColor(Qt::transparent);
    cell->title->setFont(platform::text::boldSystemFont(15));
    cell->title->setTextColor(QColor(0xf2, 0x9b, 0x32));
    cell->titleContainer->addSubview(cell->title);
    auto* more = new ui::ImageView(QRectF(kWidth - 24, 9, 12, 12));
    more->setImage(ui::Image::named(QStringLiteral("recommend_more_arrow")));
    cell->titleContainer->addSubview(more);
    QPointer<RecommendListCell> weak(cell);
    cell->titleContainer->addGestureRecognizer(new ui::TapGestureRecognizer([weak](ui::GestureRecognizer*) {
        if (weak) weak->titleTapped();
    }));

    cell->contentContainer = new ui::View(QRectF(0, kTitleHeight, kWidth, 0));
    cell->contentContainer->setBackgroundColor(Qt::transparent);
    content->addSubview(cell->contentContainer);
    // 75 points high: the picture height plus room for its 5-point top offset.
    cell->adContainer = new ui::View(QRectF(0, kTitleHeight, kWidth, kPictureHeight + 10));
    cell->adContainer->setBackgroundColor(Qt::transparent);
    content->addSubview(cell->adContainer);

    cell->loadingFailed = new ui::Label(QRectF(0, kTitleHeight + 10, kWidth, 30));
    cell->loadingFailed->setBackgroundColor(Qt::transparent);
    cell->loadingFailed->setFont(platform::text::systemFont(13));
    cell->loadingFailed->setTextColor(QColor(0xaa, 0xaa, 0xaa));
    cell->loadingFailed->setTextAlignment(ui::TextAlignment::Center);
    cell->loadingFailed->setText(QStringLiteral("加载失败，下拉刷新重试"));
    cell->loadingFailed->setHidden(true);
    content->addSubview(cell->loadingFailed);
    return cell;
}

// An unknown type keeps its number but clears the title and the advert name, so the request then
// carries an empty "adname".
void RecommendListCell::setCellType(int type) {
    cellType_ = type;
    const SectionFacts* facts = factsOf(type);
    title->setText(facts ? QString::fromUtf8(facts->title) : QString());
    cellDataType_ = facts ? QString::fromUtf8(facts->adName) : QString();
}

QString RecommendListCell::titleForType(int cellType) {
    const SectionFacts* facts = factsOf(cellType);
    return facts ? QString::fromUtf8(facts->title) : QString();
}

// The condition a section's full list is opened with. An empty object tells pushListForType that
// the type has no list.
QJsonObject RecommendListCell::fullListCondition(int cellType) {
    switch (cellType) {
    case 1:
        return {{QStringLiteral("order"), QStringLiteral("new")}, {QStringLiteral("category"), QStringLiteral("games")}};
    case 2:
        return {{QStringLiteral("tag"), QStringLiteral("recommend")}};
    case 3:
        return {{QStringLiteral("tag"), QStringLiteral("网游")}};
    default:
        return {};
    }
}

// For example, type 2 gives "AdvertisingAppListViewCache2", so each section caches on its own.
QString RecommendListCell::cacheKey() const {
    return QStringLiteral("%1%2").arg(QString::fromLatin1(kCacheKeyPrefix)).arg(cellType_);
}

QList<ui::View*> RecommendListCell::itemViews() const { return contentContainer->subviews(); }

QList<ui::ImageView*> RecommendListCell::pictureViews() const {
    QList<ui::ImageView*> out;
    // Only the image views in the advert container count as pictures.
    for (ui::View* v : adContainer->subviews()) {
        if (auto* picture = qobject_cast<ui::ImageView*>(v)) out.append(picture);
    }
    return out;
}

// The advert container stays hidden while images_ is empty, even when the rest is shown.
void RecommendListCell::setContainersHidden(bool hidden) {
    contentContainer->setHidden(hidden);
    adContainer->setHidden(hidden || images_.isEmpty());
    if (adContainersep) adContainersep->setHidden(hidden);
}

// The spinner and the failure label are hidden first. prepareFirstLoad runs with readingCache_
// set, so a cached block lays out as cached. A false result means no request is sent, and the cell
// keeps what it shows.
void RecommendListCell::loadData() {
    const qreal screenWidth = ui::Window::mainScreenSize().width();
    // One loading view for the life of the cell: every refresh reuses it.
    if (!loading_) {
        loading_ = new YLoadingView(QRectF(0, kTitleHeight, screenWidth, 30));
        loading_->prompt()->setText(QStringLiteral("正在加载...."));
        contentView()->addSubview(loading_);
    }
    loading_->setHidden(true);
    loadingFailed->setHidden(true);

    list_.setCacheKey(cacheKey());
    ListFirstLoad how;
    how.toastOffline = false;
    readingCache_ = true;
    const bool ask = list_.prepareFirstLoad(how);
    readingCache_ = false;
    if (!ask) return;

    // A newer load replaces a running one, so an old reply never lays out over a newer block.
    if (!list_.sendFirstPage()) return;
    // The spinner shows only when no block is on screen; cached apps stay visible while the
    // refresh runs.
    loading_->animalStart();
    loading_->setHidden(!apps_.isEmpty());
    if (apps_.isEmpty()) setContainersHidden(true);
}

std::shared_ptr<platform::HttpRequest> RecommendListCell::makeRequest() const {
    auto request = platform::HttpRequest::formPost(apiUrlForName(QStringLiteral("IndexAd.ashx")));
    request->addPostValue(QStringLiteral("ishd"), highDefinitionFlag());
    request->addPostValue(QStringLiteral("type"), QStringLiteral("jsonandimages"));
    request->addPostValue(QStringLiteral("adname"), cellDataType_);
    return request;
}

// The spinner is stopped first, so it never keeps running after any kind of end.
void RecommendListCell::requestEnded(ListEnd end) {
    if (loading_) {
        loading_->animalStop();
        loading_->setHidden(true);
    }
    // A taken block told the delegate when it was laid out.
    if (end != ListEnd::Accepted) loadFailed();
}

// With no block ever laid out, the containers are hidden and the failure label is shown; otherwise
// the old block stays visible. Either way the delegate hears that the load ended, so the table can
// finish its refresh.
void RecommendListCell::loadFailed() {
    if (!hasApps()) {
        setContainersHidden(true);
        loadingFailed->setHidden(false);
    } else {
        setContainersHidden(false);
        loadingFailed->setHidden(true);
    }
    if (RecommendListCellDelegate* d = delegate_.get()) d->recommendListCell(this, 1, cellType_);
}

// Removes every view of both containers and the previous separator before rebuilding, because
// layoutAllView adds a new separator on each call. It then makes at most kMaxApps items and
// kMaxImages pictures, each tagged with its index into apps_ or images_ for ItemTapped.
void RecommendListCell::parseData(const RecommendBlock& block, bool isCache) {
    apps_ = block.apps;
    images_ = block.images;

    const QList<ui::View*> oldViews = contentContainer->subviews() + adContainer->subviews();
    qDeleteAll(oldViews);
    if (adContainersep) {
        adContainersep->removeFromSuperview();
        delete adContainersep.data();
    }

    QPointer<RecommendListCell> weak(this);
    // Both the cell and the tapped view are held by QPointer, so a tap on a view or cell already
    // deleted is ignored.
    const auto tapTo = [weak](ui::View* view) {
        QPointer<ui::View> target(view);
        view->addGestureRecognizer(new ui::TapGestureRecognizer([weak, target](ui::GestureRecognizer*) {
            if (weak && target) weak->ItemTapped(target.data());
        }));
    };
    const int appCount = std::min<int>(kMaxApps, int(apps_.size()));
    for (int i = 0; i < appCount; ++i) {
        const QJsonObject app = apps_.at(i).toObject();
        auto* item = new RecommendListCellItem();
        // "Size" is read through toVariant, so a JSON number or a numeric string both give
        // megabytes.
        item->setImage(app.value(QLatin1String("Icon")).toString(), app.value(QLatin1String("Name")).toString(),
                       app.value(QLatin1String("Size")).toVariant().toDouble());
        item->setTag(i);
        tapTo(item);
        contentContainer->addSubview(item);
    }
    contentContainer->setHidden(appCount == 0);

    const int imageCount = std::min<int>(kMaxImages, int(images_.size()));
    const ui::Image placeholder = ui::Image::named(QStringLiteral("app_adicon_placeholder.png"));
    for (int i = 0; i < imageCount; ++i) {
        const QJsonObject image = images_.at(i).toObject();
        auto* picture = new ui::ImageView();
        // The placeholder shows until the web cache delivers the picture.
        UIImageViewKVWebCache::setImageWithString(picture, image.value(QLatin1String("Url")).toString(), placeholder);
        picture->setUserInteractionEnabled(true);
        picture->setTag(i);
        tapTo(picture);
        adContainer->addSubview(picture);
    }
    adContainer->setHidden(imageCount == 0);
    loadingFailed->setHidden(true);
    layoutAllView(isCache);
    // A cached layout does not report a finished load. It only asks the table to reload, and it
    // stops a spinner left from an earlier run.
    if (isCache) {
        if (RecommendListCellDelegate* d = delegate_.get()) d->recommendListCellDataShouldReload(this);
        if (loading_) {
            loading_->animalStop();
            loading_->setHidden(true);
        }
    }
}

// Places the items in rows of four with equal gaps. With 65-point items on 320 points the gap is
// (320 - 260) / 5 = 12, so the columns start at 12, 89, 166 and 243. Each row is as tall as its
// tallest item.
void RecommendListCell::layoutAllView(bool isCache) {
    const qreal w = RecommendListCellItem::itemWidth();
    const qreal gap = (kWidth - 4 * w) / 5;
    qreal firstRow = 0;
    qreal secondRow = 0;
    const QList<ui::View*> items = contentContainer->subviews();
    for (int i = 0; i < items.size(); ++i) {
        ui::View* item = items.at(i);
        QRectF frame = item->frame();
        if (i < 4) {
            frame.moveTo(w * i + gap * (i + 1), 0);
            firstRow = std::max(firstRow, frame.height());
        } else {
            frame.moveTo(w * (i - 4) + gap * (i - 3), 0);
            secondRow = std::max(secondRow, frame.height());
        }
        item->setFrame(frame);
    }
    // The second row can only move down once the whole first loop has found the first row's
    // height.
    for (int i = 4; i < items.size(); ++i) {
        QRectF frame = items.at(i)->frame();
        frame.moveTop(firstRow);
        items.at(i)->setFrame(frame);
    }
    contentContainer->setFrame(QRectF(0, titleContainer->frame().height(), kWidth, firstRow + secondRow));

    const QList<ui::ImageView*> pictures = pictureViews();
    for (int t = 0; t < pictures.size(); ++t) {
        ui::ImageView* picture = pictures.at(t);
        // With 142-point pictures and 12-point gaps, the two pictures start at x = 12 and x = 166.
        picture->setFrame(QRectF(kPictureWidth * t + 12 * (t + 1), 5, kPictureWidth, kPictureHeight));
        picture->layer()->setCornerRadius(10);
        picture->setClipsToBounds(true);
    }
    const qreal pictureBlock = pictures.isEmpty() ? 0 : kPictureBlock;
    adContainer->setHidden(pictures.isEmpty());

    // The separator sits 14 points below the rows, and the advert container 12 points below the
    // separator.
    const qreal sepY = titleContainer->frame().height() + firstRow + secondRow + 14;
    auto* sep = new ui::ImageView(QRectF(0, sepY, kWidth, 0.5));
    sep->setImage(packageImage(QStringLiteral("cell_separate")));
    contentView()->addSubview(sep);
    adContainersep = sep;

    QRectF adFrame = adContainer->frame();
    adFrame.moveTop(sepY + 12);
    adContainer->setFrame(adFrame);

    // Example: eight items of height 119 and some pictures give 82 + 119 + 119 + 30 + 14 + 12 =
    // 376. Type 3 adds 20 more, for 396.
    const qreal height = pictureBlock + firstRow + secondRow + titleContainer->frame().height() + 14 + 12;
    cellHeight_ = height + (cellType_ == 3 ? 20 : 0);
    // Only a fresh block reports a finished load here; a cached layout is reported through
    // parseData.
    if (!isCache) {
        if (RecommendListCellDelegate* d = delegate_.get()) d->recommendListCell(this, 1, cellType_);
    }
}

// While the first request runs with no apps, the cell keeps its minimum height of 100. Otherwise
// the height never falls below 100.
qreal RecommendListCell::cellHeight() const {
    if (apps_.isEmpty() && list_.isRequesting()) return kMinHeight;
    return std::max(kMinHeight, cellHeight_);
}

void RecommendListCell::titleTapped() {
    if (RecommendListCellDelegate* d = delegate_.get()) d->recommendListCellTitleTapped(this, cellType_);
}

// The tapped view's container tells pictures from apps, and its tag indexes images_ or apps_. A
// tag outside the array does nothing. "ID" is read through toVariant, so a number or a numeric
// string both work.
void RecommendListCell::ItemTapped(ui::View* tapped) {
    if (!tapped) return;
    const int index = tapped->tag();
    if (tapped->superview() == adContainer) {
        if (index < 0 || index >= images_.size()) return;
        const QJsonObject image = images_.at(index).toObject();
        const QString type = image.value(QLatin1String("Type")).toVariant().toString();
        const qint64 id = image.value(QLatin1String("ID")).toVariant().toLongLong();
        // A picture whose "Type" is "1" opens an app detail. Any other type opens an album detail,
        // pushed on the navigation controller of the view controller that holds the cell. Without
        // that navigation controller or the route, nothing happens.
        if (type == QLatin1String("1")) {
            if (screenRoutes().showAppDetailWithId) screenRoutes().showAppDetailWithId(id, QStringLiteral("返回"));
            return;
        }
        ui::ViewController* owner = AppGlobalViews::viewController(this);
        ui::NavigationController* navigation = owner ? owner->navigationController() : nullptr;
        if (!navigation || !screenRoutes().makeAlbumDetail) return;
        auto album = std::make_shared<AppSubjects>();
        album->ID = QString::number(id);
        if (ui::ViewController* detail = screenRoutes().makeAlbumDetail(album, QStringLiteral("home")))
            navigation->pushViewController(detail, true);
        return;
    }
    if (index < 0 || index >= apps_.size()) return;
    const qint64 id = apps_.at(index).toObject().value(QLatin1String("ID")).toVariant().toLongLong();
    if (screenRoutes().showAppDetailWithId) screenRoutes().showAppDetailWithId(id, QStringLiteral("返回"));
}
