// Every catalogue list of the list pattern under the same hostile replies: a reply of the wrong shape, a
// bare array where an object is read, null, an empty body, an error page, and a reply that arrives after
// the screen closed. Rows, the cached copy on disk and every loading look must come out as they were;
// pages come by a real drag at the list's end and the pull of the list's header.
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ListFixture.h"
#include "Model/AppDetailInfo.h"
#include "Platform/Ui/NavigationController.h"
#include "UI/Detail/AppDetailCommentView.h"
#include "UI/Home/RecommendListCell.h"
#include "UI/Home/RecommendedListViewController.h"
#include "UI/List/UIAppListView.h"
#include "UI/List/scorllAdvertisingView.h"
#include "UI/Search/UITAppLiteListView.h"

namespace {

using namespace listtest;
using testsupport::waitUntil;

// The fixture's helpers, for the list kinds below.
struct Use : ListTest {
    using ListTest::appJson;
    using ListTest::dragPastEnd;
    using ListTest::pullToRefresh;
    using ListTest::settle;
    using ListTest::window;
};

// Ten apps from first on, as an "AppItems" reply.
QByteArray appPage(int first, int count = 10) {
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        QJsonObject app = Use::appJson(first + i, QStringLiteral("应用%1").arg(first + i));
        items.append(app);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("AppItems"), items}}).toJson(QJsonDocument::Compact);
}

QByteArray commentPage(int first, int count = 10) {
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject{{QStringLiteral("ID"), first + i},
                                 {QStringLiteral("NickName"), QStringLiteral("玩家%1").arg(first + i)},
                                 {QStringLiteral("Comment"), QStringLiteral("好玩")},
                                 {QStringLiteral("CreateTime"), QStringLiteral("2013-05-01 10:00:00")},
                                 {QStringLiteral("Level"), 1},
                                 {QStringLiteral("Star"), 4}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("CommentItems"), items}}).toJson(QJsonDocument::Compact);
}

QByteArray sectionBlock(int first) {
    QJsonArray apps;
    for (int i = 0; i < 8; ++i) {
        apps.append(QJsonObject{{QStringLiteral("ID"), first + i},
                                {QStringLiteral("Name"), QStringLiteral("应用%1").arg(first + i)},
                                {QStringLiteral("Icon"), QString()},
                                {QStringLiteral("Size"), 12.5}});
    }
    const QJsonArray images{QJsonObject{{QStringLiteral("ID"), first}, {QStringLiteral("Url"), QString()}, {QStringLiteral("Type"), 1}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("Apps"), apps}, {QStringLiteral("Images"), images}})
        .toJson(QJsonDocument::Compact);
}

QByteArray bannerReply(int first) {
    QJsonArray images;
    for (int i = 0; i < 3; ++i)
        images.append(QJsonObject{{QStringLiteral("ID"), first + i}, {QStringLiteral("Url"), QString()}, {QStringLiteral("Type"), 1}});
    return QJsonDocument(QJsonObject{{QStringLiteral("Images"), images}}).toJson(QJsonDocument::Compact);
}

// The page a form request asks ("currentpage" or "currentlimit"; 1 without either).
int askedPage(const QByteArray& request) {
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    for (const QByteArray& pair : body.split('&')) {
        if (pair.startsWith("currentpage=")) return pair.mid(12).toInt();
        if (pair.startsWith("currentlimit=")) return pair.mid(13).toInt() / 10 + 1;
    }
    return 1;
}

// The loading looks of an extended table still shown once its request ended.
QStringList tableLooks(UIExtendedTableView* table, const ui::EdgeInsets& resting = {}) {
    QStringList out;
    if (!table) return out;
    if (table->requestType() != UIExtendedTableView::RequestNone) out << QStringLiteral("request type");
    NetWorkWorkingView* pager = table->pagerView();
    if (!pager->isHidden() && pager->frame().y() >= 0) out << QStringLiteral("pager in sight");
    if (!pager->timer().isPaused()) out << QStringLiteral("pager dots");
    if (!table->refreshView()->loadingView()->isHidden()) out << QStringLiteral("header dots");
    if (table->contentInset() != resting) out << QStringLiteral("gap");
    return out;
}

QStringList maskLook(UITLoadingMaskView* mask) {
    return mask && !mask->isHidden() ? QStringList{QStringLiteral("mask")} : QStringList{};
}

// One list kind as a test drives it.
class Subject {
public:
    virtual ~Subject() = default;
    // The reply to the page asked (1 on).
    virtual QByteArray goodReply(int page) const = 0;
    virtual int pageRows() const { return 10; }
    virtual void open() = 0;
    // Page 1 again as the user asks it.
    virtual void refresh() = 0;
    virtual bool pages() const { return true; }
    virtual void nextPage() {}
    virtual int rows() const = 0;
    // The first row's identity, so a replaced list shows.
    virtual qint64 firstId() const = 0;
    virtual bool requesting() const = 0;
    // Empty: the list keeps no cached copy.
    virtual QString cacheKey() const { return QString(); }
    virtual QStringList looks() const = 0;
    // Shows its failure look (only lists that have one).
    virtual QStringList wrongLooksAfterFailure() const { return {}; }
    virtual void close() = 0;
    // A bare array is a page of this list.
    virtual bool readsBareArrays() const { return false; }
    // The list knows how long a full page is (rank batches and comment pages are as long as the portal
    // makes them).
    virtual bool knowsPageSize() const { return true; }
    // Page `page` of the list with only `rows` records.
    virtual QByteArray partReply(int page, int rows) const {
        Q_UNUSED(rows);
        return goodReply(page);
    }
};

class AppListSubject : public Subject {
public:
    explicit AppListSubject(const char* endpoint) : endpoint_(endpoint) {}
    QByteArray goodReply(int page) const override { return appPage(1000 * page); }
    QByteArray partReply(int page, int rows) const override { return appPage(1000 * page, rows); }
    bool knowsPageSize() const override { return QLatin1String(endpoint_) != QLatin1String(UIAppListView::kRankListUrl); }
    void open() override {
        list_ = new UIAppListView(QRectF(0, 20, 320, 411), QString::fromLatin1(endpoint_));
        list_->setCacheKey(QStringLiteral("pattern-applist"));
        Use::window()->addSubview(list_);
        list_->startAsyncRequest();
    }
    void refresh() override { Use::pullToRefresh(list_->listTable()); }
    void nextPage() override { Use::dragPastEnd(list_->listTable()); }
    int rows() const override { return int(list_->listSource().size()); }
    qint64 firstId() const override { return list_->listSource().isEmpty() ? 0 : list_->listSource().first()->ID; }
    bool requesting() const override { return list_->appResource().isRequesting(); }
    QString cacheKey() const override { return list_->cacheKey(); }
    QStringList looks() const override { return tableLooks(list_->listTable()) + maskLook(list_->loadingMask()); }
    void close() override { delete list_.data(); }
    bool readsBareArrays() const override { return true; }

private:
    const char* endpoint_;
    QPointer<UIAppListView> list_;
};

class SectionSubject : public Subject {
public:
    QByteArray goodReply(int page) const override { return sectionBlock(1000 * page); }
    int pageRows() const override { return 8; }
    void open() override {
        cell_ = RecommendListCell::loadFromLayout();
        cell_->setCellType(1);
        cell_->setFrame(QRectF(0, 20, 320, 300));
        Use::window()->addSubview(cell_);
        cell_->loadData();
    }
    void refresh() override { cell_->loadData(); }
    bool pages() const override { return false; }
    int rows() const override { return int(cell_->itemViews().size()); }
    qint64 firstId() const override {
        return cell_->apps().isEmpty() ? 0 : cell_->apps().first().toObject().value(QStringLiteral("ID")).toInt();
    }
    bool requesting() const override { return cell_->dataRequesting(); }
    QString cacheKey() const override { return cell_->cacheKey(); }
    QStringList looks() const override {
        QStringList out;
        if (cell_->loading() && !cell_->loading()->isHidden()) out << QStringLiteral("loading view");
        return out;
    }
    // A section that holds a block keeps showing it, without the failure text.
    QStringList wrongLooksAfterFailure() const override {
        QStringList out;
        if (cell_->contentContainer->isHidden()) out << QStringLiteral("apps hidden");
        if (!cell_->loadingFailed->isHidden()) out << QStringLiteral("failure text");
        if (cell_->pictureViews().isEmpty() || cell_->adContainer->isHidden()) out << QStringLiteral("pictures gone");
        return out;
    }
    void close() override { delete cell_.data(); }

private:
    QPointer<RecommendListCell> cell_;
};

class BannerSubject : public Subject {
public:
    QByteArray goodReply(int page) const override { return bannerReply(1000 * page); }
    int pageRows() const override { return 3; }
    void open() override {
        banner_ = new scorllAdvertisingView(QRectF(0, 20, 320, scorllAdvertisingView::kHeight));
        Use::window()->addSubview(banner_);
        banner_->loadRemoteData();
    }
    void refresh() override { banner_->loadRemoteData(); }
    bool pages() const override { return false; }
    int rows() const override { return banner_->PAGENUM(); }
    qint64 firstId() const override { return banner_->pages().isEmpty() ? 0 : banner_->pages().first()->tag(); }
    bool requesting() const override { return banner_->isRequesting(); }
    QString cacheKey() const override { return banner_->cacheKey(); }
    QStringList looks() const override {
        return banner_->timerRunning() ? QStringList{} : QStringList{QStringLiteral("timer stopped")};
    }
    void close() override { delete banner_.data(); }

private:
    QPointer<scorllAdvertisingView> banner_;
};

class FullListSubject : public Subject {
public:
    QByteArray goodReply(int page) const override { return appPage(1000 * page); }
    QByteArray partReply(int page, int rows) const override { return appPage(1000 * page, rows); }
    void open() override {
        root_ = new ui::ViewController();
        navigation_ = new ui::NavigationController(root_);
        Use::window()->setRootViewController(navigation_);
        Use::settle();
        list_ = new RecommendedListViewController(RecommendListCell::fullListCondition(1));
        navigation_->pushViewController(list_, false);
        Use::settle();
    }
    void refresh() override { Use::pullToRefresh(list_->tableView()); }
    void nextPage() override { Use::dragPastEnd(list_->tableView()); }
    int rows() const override { return int(list_->dicData().size()); }
    qint64 firstId() const override { return list_->dicData().isEmpty() ? 0 : list_->dicData().first()->ID; }
    bool requesting() const override { return list_->dataIsLoading(); }
    QString cacheKey() const override { return list_->cacheKey(); }
    QStringList looks() const override { return tableLooks(list_->tableView()) + maskLook(list_->loadingMask()); }
    void close() override { navigation_->popViewController(false); }

private:
    QPointer<ui::ViewController> root_;
    QPointer<ui::NavigationController> navigation_;
    QPointer<RecommendedListViewController> list_;
};

class SearchSubject : public Subject {
public:
    QByteArray goodReply(int page) const override { return appPage(1000 * page); }
    QByteArray partReply(int page, int rows) const override { return appPage(1000 * page, rows); }
    void open() override {
        list_ = new UITAppLiteListView(QRectF(0, 64, 320, 367));
        Use::window()->addSubview(list_);
        list_->searchAppWithName(QStringLiteral("游戏"), 0);
    }
    void refresh() override { Use::pullToRefresh(list_->tableView()); }
    void nextPage() override { Use::dragPastEnd(list_->tableView()); }
    int rows() const override { return int(list_->data().size()); }
    qint64 firstId() const override { return list_->data().isEmpty() ? 0 : list_->data().first()->ID; }
    bool requesting() const override { return list_->dataIsLoading(); }
    QStringList looks() const override { return tableLooks(list_->tableView()); }
    QStringList wrongLooksAfterFailure() const override {
        return list_->noDataImage()->isHidden() ? QStringList{} : QStringList{QStringLiteral("no-data picture")};
    }
    void close() override { delete list_.data(); }

private:
    QPointer<UITAppLiteListView> list_;
};

class CommentSubject : public Subject {
public:
    QByteArray goodReply(int page) const override { return commentPage(1000 * page); }
    QByteArray partReply(int page, int rows) const override { return commentPage(1000 * page, rows); }
    bool knowsPageSize() const override { return false; }
    void open() override {
        view_ = new AppDetailCommentView(QRectF(0, 20, 320, 411));
        Use::window()->addSubview(view_);
        auto app = std::make_shared<AppDetailInfo>();
        app->ID = 4242;
        view_->setAppDetailInfo(app);
        view_->firstLoad();
    }
    void refresh() override { Use::pullToRefresh(view_); }
    void nextPage() override { Use::dragPastEnd(view_); }
    int rows() const override { return int(view_->commentData().size()); }
    qint64 firstId() const override { return view_->commentData().isEmpty() ? 0 : view_->commentData().first()->ID; }
    bool requesting() const override { return view_->isRequesting(); }
    QStringList looks() const override { return tableLooks(view_, view_->exInset()); }
    void close() override { delete view_.data(); }

private:
    QPointer<AppDetailCommentView> view_;
};

struct Kind {
    const char* name;
    std::function<std::unique_ptr<Subject>()> make;
};

const Kind kKinds[] = {
    {"AppList", [] { return std::make_unique<AppListSubject>(UIAppListView::kAppListUrl); }},
    {"RankList", [] { return std::make_unique<AppListSubject>(UIAppListView::kRankListUrl); }},
    {"HomeSection", [] { return std::make_unique<SectionSubject>(); }},
    {"Banner", [] { return std::make_unique<BannerSubject>(); }},
    {"FullList", [] { return std::make_unique<FullListSubject>(); }},
    {"SearchResults", [] { return std::make_unique<SearchSubject>(); }},
    {"Comments", [] { return std::make_unique<CommentSubject>(); }},
};

struct Hostile {
    const char* name;
    int status;
    QByteArray body;
};

const Hostile kHostile[] = {
    {"WrongShapeObject", 200, R"({"ResultType":0,"Message":"server busy"})"},
    {"BareArray", 200, "[]"},
    {"Null", 200, "null"},
    {"EmptyBody", 200, ""},
    {"ErrorPage", 500, "<html><body>Server Error</body></html>"},
};

class ListPatternTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        window()->makeKeyAndVisible();
        server = std::make_unique<FixedReplyServer>(200, QByteArray());
        host = std::make_unique<ApiHostOverride>(server->host());
    }
    void TearDown() override {
        if (subject) subject->close();
        subject.reset();
        settle();
        host.reset();
        server.reset();
        ListTest::TearDown();
    }

    // Good pages, by the page each request asks.
    void serveGoodPages() {
        Subject* s = subject.get();
        server->setResponder([s](const QByteArray& request) { return std::make_pair(200, s->goodReply(askedPage(request))); });
    }
    // Waits until the request count reached `count` and the list is idle, then lets the looks settle.
    bool idleAfter(int count) {
        const bool done = waitUntil([&] { return server->requests() >= count && !subject->requesting(); }, 10000);
        settle(800);
        return done;
    }
    QByteArray cacheFile() const { return cacheFile(subject->cacheKey()); }
    static QByteArray cacheFile(const QString& key) {
        if (key.isEmpty()) return QByteArray();
        KVDataCacheManager::sharedManager().flushPendingWrites();
        QFile file(KVDataCacheManager::sharedManager().cachePathForKey(key));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Opens the list on good pages and waits for page 1.
    void openWithGoodRows() {
        serveGoodPages();
        subject->open();
        ASSERT_TRUE(idleAfter(1));
        ASSERT_EQ(subject->rows(), subject->pageRows());
        EXPECT_EQ(subject->looks(), QStringList());
    }

    std::unique_ptr<FixedReplyServer> server;
    std::unique_ptr<ApiHostOverride> host;
    std::unique_ptr<Subject> subject;
};

class HostileReplies : public ListPatternTest,
                       public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(HostileReplies, KeepRowsCacheAndEndEveryLoadingLook) {
    const Kind& kind = kKinds[std::get<0>(GetParam())];
    const Hostile& hostile = kHostile[std::get<1>(GetParam())];
    subject = kind.make();
    openWithGoodRows();
    const int rows = subject->rows();
    const qint64 first = subject->firstId();
    const QByteArray cached = cacheFile();
    if (!subject->cacheKey().isEmpty()) {
        ASSERT_FALSE(cached.isEmpty());
    }

    // As a next page, by a drag at the list's end.
    if (subject->pages()) {
        server->setReply(hostile.status, hostile.body);
        const int before = server->requests();
        subject->nextPage();
        ASSERT_TRUE(idleAfter(before + 1));
        EXPECT_EQ(subject->rows(), rows);
        EXPECT_EQ(subject->firstId(), first);
        EXPECT_EQ(cacheFile(), cached);
        EXPECT_EQ(subject->looks(), QStringList());
    }

    // As page 1, by the list's refresh.
    server->setReply(hostile.status, hostile.body);
    const int before = server->requests();
    subject->refresh();
    ASSERT_TRUE(idleAfter(before + 1));
    EXPECT_EQ(subject->looks(), QStringList());
    if (subject->readsBareArrays() && hostile.body == "[]") {
        // An empty item array is an empty page 1 of these lists.
        EXPECT_EQ(subject->rows(), 0);
        EXPECT_EQ(cacheFile(), QByteArray("[]"));
        return;
    }
    EXPECT_EQ(subject->rows(), rows);
    EXPECT_EQ(subject->firstId(), first);
    EXPECT_EQ(cacheFile(), cached);
    EXPECT_EQ(subject->wrongLooksAfterFailure(), QStringList());

    // The list still pages and refreshes afterwards.
    serveGoodPages();
    subject->refresh();
    ASSERT_TRUE(idleAfter(before + 2));
    EXPECT_EQ(subject->rows(), rows);
    EXPECT_EQ(subject->looks(), QStringList());
}

std::string hostileName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string(kKinds[std::get<0>(info.param)].name) + "_" + kHostile[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryList, HostileReplies,
                         ::testing::Combine(::testing::Range(0, int(std::size(kKinds))),
                                            ::testing::Range(0, int(std::size(kHostile)))),
                         hostileName);

class EachList : public ListPatternTest, public ::testing::WithParamInterface<int> {};

// A drag past the end asks page 2 and appends it; the pager's look ends with the reply.
TEST_P(EachList, PagesByADragAtItsEnd) {
    subject = kKinds[GetParam()].make();
    openWithGoodRows();
    if (!subject->pages()) GTEST_SKIP() << "this list does not page";
    const qint64 first = subject->firstId();
    subject->nextPage();
    ASSERT_TRUE(idleAfter(2));
    EXPECT_EQ(subject->rows(), 2 * subject->pageRows());
    EXPECT_EQ(subject->firstId(), first);
    EXPECT_EQ(subject->looks(), QStringList());
}

// The portal has no more pages once one comes back short or empty: drags at the list's end ask for
// nothing further, and while a page is on its way no second one is asked. A refresh starts paging again.
TEST_P(EachList, AsksOnePageAtATimeAndNonePastItsLastPage) {
    subject = kKinds[GetParam()].make();
    openWithGoodRows();
    if (!subject->pages()) GTEST_SKIP() << "this list does not page";
    const int full = subject->pageRows();
    for (const int lastRows : {full / 2, 0}) {
        SCOPED_TRACE(lastRows);
        Subject* s = subject.get();
        // Page 2 is the last; anything asked past it (a rank batch from row 15 too) comes back empty.
        server->setResponder([s, lastRows, full](const QByteArray& request) {
            const int page = askedPage(request);
            const bool pastLast = page > 2 || (page == 2 && request.contains("currentlimit=") &&
                                               !request.contains(QByteArray("currentlimit=").append(QByteArray::number(full))));
            return std::make_pair(200, pastLast ? s->partReply(page, 0)
                                                : page == 2 ? s->partReply(2, lastRows) : s->goodReply(page));
        });
        if (subject->rows() != full) {
            subject->refresh();
            ASSERT_TRUE(idleAfter(server->requests()));
            ASSERT_EQ(subject->rows(), full);
        }

        // Page 2 held on its way while the finger drags on at the end.
        server->setHeld(true);
        const int before = server->requests();
        subject->nextPage();
        ASSERT_TRUE(waitUntil([&] { return server->waiting() == 1; }, 10000));
        subject->nextPage();
        testsupport::spinFor(200);
        EXPECT_EQ(server->requests(), before + 1);
        EXPECT_EQ(server->waiting(), 1);
        server->setHeld(false);
        server->release();
        ASSERT_TRUE(idleAfter(before + 1));
        ASSERT_EQ(subject->rows(), full + lastRows);

        // Without a known page length a short page is followed by one more ask, which comes back empty.
        const int extra = lastRows > 0 && !subject->knowsPageSize() ? 1 : 0;
        for (int drag = 0; drag < 3; ++drag) subject->nextPage();
        EXPECT_TRUE(idleAfter(before + 1 + extra));
        EXPECT_EQ(server->requests(), before + 1 + extra);
        EXPECT_EQ(subject->rows(), full + lastRows);
        EXPECT_EQ(subject->looks(), QStringList());
    }

    // Page 1 again, and the list pages on from it.
    serveGoodPages();
    subject->refresh();
    ASSERT_TRUE(idleAfter(server->requests()));
    const int before = server->requests();
    subject->nextPage();
    ASSERT_TRUE(idleAfter(before + 1));
    EXPECT_EQ(subject->rows(), 2 * full);
}

// A reply that comes after the screen closed lands nowhere: nothing crashes, the cache keeps its copy.
TEST_P(EachList, AReplyAfterTheScreenClosedLandsNowhere) {
    subject = kKinds[GetParam()].make();
    openWithGoodRows();
    const QString key = subject->cacheKey();
    const QByteArray cached = cacheFile(key);
    server->setHeld(true);
    server->setReply(200, subject->goodReply(7));
    const int before = server->requests();
    subject->refresh();
    ASSERT_TRUE(waitUntil([&] { return server->waiting() == 1; }, 10000));
    EXPECT_EQ(server->requests(), before + 1);
    subject->close();
    settle();
    server->release();
    testsupport::spinFor(400);
    EXPECT_EQ(cacheFile(key), cached);
    subject.reset();
}

std::string kindName(const ::testing::TestParamInfo<int>& info) { return kKinds[info.param].name; }

INSTANTIATE_TEST_SUITE_P(EveryList, EachList, ::testing::Range(0, int(std::size(kKinds))), kindName);

}  // namespace
