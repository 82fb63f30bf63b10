// Every list of the category tab against the same hostile replies, paged by a real drag at its end, and
// the album cards once their list got shorter or empty. The portal is canned so each reply is exact.
#include <algorithm>

#include <QFile>
#include <type_traits>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "CategoryFixture.h"
#include "support/ListGestures.h"

namespace {

using namespace categorytest;
using testsupport::waitUntil;

// Reads one field of a URL-encoded request form. An absent field gives an empty string, so a
// request without the page field never matches a page value such as "2".
QString formValue(const QByteArray& form, const QString& name) {
    return QUrlQuery(QString::fromUtf8(form)).queryItemValue(name);
}

// Serialises a reply as compact JSON, whether it is an array or an object. Any other value goes
// through toObject, which gives an empty object.
QByteArray compact(const QJsonValue& v) {
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// Ten records from `first` in the dictionary form each list reads.
QJsonArray apps(int first, int count = 10) {
    QJsonArray out;
    // Records are numbered from first to first+count-1. For example, apps(1000) gives IDs 1000 to
    // 1009, so two pages started ten apart never share an ID.
    for (int i = first; i < first + count; ++i)
        out.append(QJsonObject{{QStringLiteral("ID"), i}, {QStringLiteral("Name"), QStringLiteral("应用%1").arg(i)},
                               {QStringLiteral("BundleID"), QStringLiteral("com.example.a%1").arg(i)}});
    return out;
}
// Numbered like apps, but each ID is a string rather than a number.
QJsonArray groups(int first, int count = 10) {
    QJsonArray out;
    for (int i = first; i < first + count; ++i)
        out.append(QJsonObject{{QStringLiteral("ID"), QString::number(i)}, {QStringLiteral("Name"), QStringLiteral("分组%1").arg(i)}});
    return out;
}
// Every topic carries the same AppAuthorisedCount of 12.
QJsonArray topics(int first, int count = 10) {
    QJsonArray out;
    for (int i = first; i < first + count; ++i)
        out.append(QJsonObject{{QStringLiteral("ID"), QString::number(i)}, {QStringLiteral("Name"), QStringLiteral("专题%1").arg(i)},
                               {QStringLiteral("AppAuthorisedCount"), 12}});
    return out;
}
// Every album carries the same AppCount of 5. The album-card test calls this with counts of 5 and
// then 2 to make its list shorter.
QJsonArray albumList(int first, int count = 10) {
    QJsonArray out;
    for (int i = first; i < first + count; ++i)
        out.append(QJsonObject{{QStringLiteral("ID"), QString::number(i)}, {QStringLiteral("Name"), QStringLiteral("合辑%1").arg(i)},
                               {QStringLiteral("AppCount"), 5}});
    return out;
}
// Object-shaped page for the lists that read a dictionary with AppItems: ten apps from first,
// under a TotalCount of 100, which is well above the ten rows given.
QJsonObject appPage(int first) {
    return QJsonObject{{QStringLiteral("TotalCount"), 100}, {QStringLiteral("AppItems"), apps(first)},
                       {QStringLiteral("Name"), QStringLiteral("合辑")}};
}

// What a test needs of one open list, whatever its screen.
struct OpenList {
    // Row count of the list, or -1 once its screen is deleted, so a closed screen is never taken
    // for an empty list.
    std::function<int()> rows;
    std::function<UIExtendedTableView*()> table;
    std::function<UITLoadingMaskView*()> mask;
    // True while the screen reports a request in flight. It is false once the screen is gone.
    std::function<bool()> requesting;
    // Takes the screen away as its owner would: a pushed screen is popped, and a standalone one is
    // deleted.
    std::function<void()> close;
    // True once the guarded pointer to the screen has been cleared by its deletion.
    std::function<bool()> gone;
};

// Declared ahead so that ListKind::open can take the fixture by reference.
class CategoryListsIt;

struct ListKind {
    // Used as the suffix of each test instance name and by PrintTo.
    const char* name;
    // Only requests to this endpoint get the list's own replies. Every other endpoint is answered
    // with "[]".
    const char* endpoint;
    // The key whose cache file the tests read back after each reply.
    const char* cacheKey;
    // The page field of a request and its value when page 2 is asked; null for a list of one page.
    const char* pageField;
    const char* secondPage;
    // A good reply: ten rows from `first`. Array replies take `[]` as an empty list.
    std::function<QJsonValue(int first)> page;
    // Builds a new screen in the fixture on each call and returns its handles.
    std::function<OpenList(CategoryListsIt&)> open;
};

// Shared fixture. It opens lists, drags them, and reads the requests logged by portal and the
// files written under a cache key.
class CategoryListsIt : public CategoryTest {
public:
    // A tab page is made by itself in the window, as the tab makes it; a pushed screen is pushed on the
    // category tab's navigation controller.
    template <class Screen>
    Screen* push(Screen* screen) {
        // Pushing needs the category tab's navigation controller, so the tab is opened first when
        // master is still unset.
        if (!master)
            openCategoryTab();
        tabNavigation()->pushViewController(screen, false);
        settle();
        return screen;
    }
    template <class Screen>
    using Read = std::function<int(Screen*)>;
    template <class Screen, class Table, class Mask, class Busy>
    static OpenList handles(QPointer<Screen> s, Read<Screen> rows, Table table, Mask mask, Busy requesting,
                            std::function<void()> close) {
        // Every handle checks the guarded pointer first. After close, a handle gives -1, nullptr
        // or false instead of reaching the deleted screen.
        return {[=] { return s ? rows(s) : -1; },
                [=]() -> UIExtendedTableView* { return s ? table(s.data()) : nullptr; },
                [=]() -> UITLoadingMaskView* { return s ? mask(s.data()) : nullptr; },
                [=] { return s && requesting(s.data()); },
                std::move(close),
                [s] { return s.isNull(); }};
    }
    template <class Screen, class Table, class Mask, class Busy>
    OpenList pushed(Screen* screen, Read<Screen> rows, Table table, Mask mask, Busy requesting) {
        // The close handle pops without animation and then settles, so the pop has run before a
        // test starts waiting on gone().
        return handles<Screen>(push(screen), rows, table, mask, requesting, [] {
            tabNavigation()->popViewController(false);
            settle();
        });
    }
    // A tab page or a view goes away with its owner: here it is deleted.
    template <class Screen, class Table, class Mask, class Busy>
    OpenList standalone(Screen* screen, Read<Screen> rows, Table table, Mask mask, Busy requesting) {
        // A view controller is placed through its view, and a plain view is placed as it is. Both
        // end up as direct subviews of the key window.
        if constexpr (std::is_base_of_v<ui::ViewController, Screen>)
            placeInWindow(screen->view());
        else
            placeInWindow(screen);
        QPointer<Screen> s(screen);
        // close deletes through the guarded pointer, which then turns null; gone() reports exactly
        // that.
        return handles<Screen>(s, rows, table, mask, requesting, [s] { delete s.data(); });
    }
    void placeInWindow(ui::View* view) {
        window()->makeKeyAndVisible();
        window()->addSubview(view);
        settle();
    }

    static void pullToRefresh(UIExtendedTableView* table) { testsupport::pullToRefresh(window(), table); }
    // Whether the given page of endpoint was asked. Only that page counts: the other pages of a category
    // detail ask their own first pages of the same endpoint, sometimes late.
    bool askedPage(const QString& endpoint, const QString& field, const QString& page) const {
        // Matching is by the value of the page field. For example, for TopicApps only a form with
        // pageindex=2 counts, so first-page requests that sibling pages send to the same endpoint
        // are ignored.
        const QList<QByteArray> forms = asked(endpoint);
        return std::any_of(forms.begin(), forms.end(), [&](const QByteArray& form) { return formValue(form, field) == page; });
    }
    // Drags the list up, one slow drag after the other, until that page is asked or maxDrags.
    void dragToTheEnd(UIExtendedTableView* table, const QString& endpoint, const QString& field, const QString& page,
                      int maxDrags = 12) {
        // Each drag starts 120 px below the table's centre and moves up 4 px per frame for at most
        // 240 px. Up to maxDrags drags (12 by default) are made, so a list whose end lies beyond
        // one drag is still reached.
        for (int d = 0; d < maxDrags && !askedPage(endpoint, field, page); ++d) {
            QPointF finger = centreOf(table) + QPointF(0, 120);
            window()->touchDown(finger);
            // The page is checked after every step, so the finger stops moving as soon as the
            // request has been sent.
            for (int moved = 0; moved < 240 && !askedPage(endpoint, field, page); moved += 4) {
                advance(ui::detail::kFrameMs);
                finger -= QPointF(0, 4);
                window()->touchMove(finger);
                QCoreApplication::processEvents();
            }
            // Waits 300 ms before lifting, so each drag ends at rest rather than in the middle of
            // a move.
            advance(300);
            window()->touchUp(finger);
            settle();
        }
    }
    // The refresh header, the pager and the mask all rest.
    static ::testing::AssertionResult loadingLooksEnded(const OpenList& list) {
        // Runs the checks in order and reports the first one that fails: no table, a request type
        // other than RequestNone, a visible refresh spinner, a shown pager that keeps a bottom
        // inset, any top inset, or a visible mask.
        UIExtendedTableView* table = list.table();
        if (!table)
            return ::testing::AssertionFailure() << "no table";
        if (table->requestType() != UIExtendedTableView::RequestNone)
            return ::testing::AssertionFailure() << "request type " << table->requestType();
        if (!table->refreshView()->loadingView()->isHidden())
            return ::testing::AssertionFailure() << "the refresh header still spins";
        // A visible pager alone passes. It fails only while it also keeps a bottom inset.
        if (!table->pagerView()->isHidden() && table->contentInset().bottom > 0)
            return ::testing::AssertionFailure() << "the pager still shows with its gap";
        if (table->contentInset().top != 0)
            return ::testing::AssertionFailure() << "a top gap of " << table->contentInset().top << " stays";
        // Lists without a mask return nullptr here, which skips this check.
        if (UITLoadingMaskView* mask = list.mask(); mask && !mask->isHidden())
            return ::testing::AssertionFailure() << "the loading mask still shows";
        return ::testing::AssertionSuccess();
    }
    // The forms of the requests to an endpoint, in order.
    QList<QByteArray> asked(const QString& endpoint) const {
        QList<QByteArray> out;
        // Keeps the order of portal's log and leaves out the forms sent to other endpoints.
        for (const auto& [e, form] : portal.requests) {
            if (e == endpoint)
                out.append(form);
        }
        return out;
    }
    static QByteArray cacheFile(const QString& key) {
        // Pending writes are flushed first, so the file matches the last reply. A file that cannot
        // be opened reads as an empty array, which the tests take as nothing cached.
        KVDataCacheManager& cache = KVDataCacheManager::sharedManager();
        cache.flushPendingWrites();
        QFile file(cache.cachePathForKey(key));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool settledAfterRequest(const OpenList& list) {
        // Waits up to 10 s for the request to end, then settles another 800 ms for the table to
        // come to rest. The result reports only whether the request ended in time.
        const bool ok = waitUntil([&] { return !list.requesting(); }, 10000);
        settle(800);
        return ok;
    }

    // Holds the answer and status callbacks the tests set, the hold switch, and the log of
    // (endpoint, form) pairs that asked() reads.
    CannedPortal portal;
};

// One entry per list. Entries with a null pageField are single-page lists, which the drag test
// skips. The two ResultByTagGroupRule.ashx lists open different topics and use different cache
// keys.
const ListKind kKinds[] = {
    {"AllApps", "ClientCategoryByJson.ashx", "Category_Cache_Key_iPhone", nullptr, nullptr,
     [](int first) { return QJsonValue(groups(first)); },
     [](CategoryListsIt& t) {
         // A tab page, so it is placed in the window by itself and deleted to close it.
         return t.standalone<CategoryAppVC>(
             new CategoryAppVC(), [](auto* s) { return int(s->appsData().size()); }, [](auto* s) { return s->tableView(); },
             [](auto* s) { return s->loadingMask(); }, [](auto* s) { return s->isRequesting(); });
     }},
    {"Topics", "TagGroupByJson.ashx", "category_app_list_attention", nullptr, nullptr,
     [](int first) { return QJsonValue(topics(first)); },
     [](CategoryListsIt& t) {
         return t.pushed<CategoryAppAttentionVC>(
             new CategoryAppAttentionVC(), [](auto* s) { return int(s->arrAttentions().size()); },
             [](auto* s) { return s->tableView(); }, [](auto* s) { return s->loadingMask(); },
             [](auto* s) { return s->isRequesting(); });
     }},
    {"TopicApps", "ResultByTagGroupRule.ashx", "category_app_list_attention_detail_5", "pageindex", "2",
     [](int first) { return QJsonValue(appPage(first)); },
     [](CategoryListsIt& t) {
         return t.pushed<AttentionDetailVC>(
             new AttentionDetailVC(topicRecord(QStringLiteral("5"), QStringLiteral("塔防")), QStringLiteral("attention")),
             [](auto* s) { return int(s->listData().size()); }, [](auto* s) { return s->tableView(); },
             [](auto* s) { return s->loadingMask(); }, [](auto* s) { return s->isRequesting(); });
     }},
    {"DeveloperApps", "CompanyAppsByJson.ashx", "appDetailRelate_app_list_companyAppsViewController", "pageindex", "2",
     [](int first) { return QJsonValue(apps(first)); },
     [](CategoryListsIt& t) {
         return t.pushed<AttentionDetailVC>(
             new CompanyAppsViewController(QStringLiteral("77")), [](auto* s) { return int(s->listData().size()); },
             [](auto* s) { return s->tableView(); }, [](auto* s) { return s->loadingMask(); },
             [](auto* s) { return s->isRequesting(); });
     }},
    {"TopicView", "ResultByTagGroupRule.ashx", "category_app_list_attention_detail_6", "pageindex", "2",
     [](int first) { return QJsonValue(appPage(first)); },
     [](CategoryListsIt& t) {
         // This view has no loading mask: its mask handle returns nullptr, which makes
         // loadingLooksEnded skip that check. Its busy state is read through its table's data
         // source.
         return t.standalone<AttentionView>(
             new AttentionView(QRectF(0, 20, 320, 410), topicRecord(QStringLiteral("6"), QStringLiteral("跑酷"))),
             [](auto* s) { return int(s->listData().size()); }, [](auto* s) { return s->tableView(); },
             [](auto*) { return static_cast<UITLoadingMaskView*>(nullptr); },
             [](auto* s) { return s->extendedTableDataSourceIsRequesting(s->tableView()); });
     }},
    {"Albums", "Subjectbyjson.ashx", "category_Album", "currentPage", "2",
     [](int first) { return QJsonValue(albumList(first)); },
     [](CategoryListsIt& t) {
         return t.standalone<CategoryAlbum>(
             new CategoryAlbum(QRectF(0, 20, 320, 410)), [](auto* s) { return int(s->listData().size()); },
             [](auto* s) { return s->tableView(); }, [](auto* s) { return s->loadingMask(); },
             [](auto* s) { return s->isRequesting(); });
     }},
    {"AlbumApps", "SubjectDetailbyjson.ashx", "category_Album_Detail_201", "pageindex", "2",
     [](int first) { return QJsonValue(appPage(first)); },
     [](CategoryListsIt& t) {
         return t.pushed<CategoryAlbumDetailVC>(
             new CategoryAlbumDetailVC(albumRecord(QStringLiteral("201"), QStringLiteral("合辑")), QStringLiteral("album")),
             [](auto* s) { return int(s->listData().size()); }, [](auto* s) { return s->listTable(); },
             [](auto* s) { return s->loadingMask(); }, [](auto* s) { return s->isRequesting(); });
     }},
    {"OnlineGames", "applistbyjson.ashx", "AppListAll_2", "currentpage", "2",
     [](int first) { return QJsonValue(apps(first)); },
     [](CategoryListsIt& t) {
         // The category is set before the screen is pushed. Its cache key ends in the same 2.
         auto* detail = new CategoryAppDetailVC();
         detail->setCategory(2);
         return t.pushed<CategoryAppDetailVC>(
             detail, [](auto* s) { return int(s->appAll()->listView()->listSource().size()); },
             [](auto* s) { return s->appAll()->listView()->listTable(); },
             [](auto* s) { return s->appAll()->listView()->loadingMask(); },
             [](auto* s) { return s->appAll()->listView()->appResource().isRequesting(); });
     }},
};

// Makes gtest print a kind by its name instead of dumping its bytes.
void PrintTo(const ListKind& kind, std::ostream* os) { *os << kind.name; }

// Each CategoryListIt instance is named after its kind, for example "Albums".
std::string kindName(const ::testing::TestParamInfo<ListKind>& info) { return info.param.name; }

// ---- hostile replies ----

struct Hostile {
    const char* name;
    // The HTTP status given to the hostile reply. Any other reply gets 200.
    int status;
    QByteArray body;
    // The body is a good page of the list's own shape (only the status is wrong).
    bool listShaped = false;
};
void PrintTo(const Hostile& hostile, std::ostream* os) { *os << hostile.name; }

// Six replies, each hostile in its own way: an object where a list is read, an empty array, JSON
// null, no body, a server error, and a 503 whose body is a good page. That last one has to be
// ignored because of its status alone.
const Hostile kHostile[] = {
    {"WrongShapeObject", 200, R"({"ResultType":0,"Message":"server busy"})"},
    {"EmptyArray", 200, "[]"},
    {"Null", 200, "null"},
    {"EmptyBody", 200, ""},
    {"ServerError", 500, R"({"ResultType":1})"},
    {"ServerErrorWithAPage", 503, {}, true},
};

// Runs every list against every hostile reply, which makes 8 kinds times 6 replies.
class CategoryHostileIt : public CategoryListsIt,
                          public ::testing::WithParamInterface<std::tuple<ListKind, Hostile>> {};

// First with nothing cached, then after a good page 1 on a pull-down: a hostile reply keeps the rows and
// the cache file, and ends the mask, the refresh header and the pager alike. Only a list that reads an
// array takes `[]`, as an empty list.
TEST_P(CategoryHostileIt, KeepsRowsAndCacheFileAndEndsTheLoadingLooks) {
    const ListKind& kind = std::get<0>(GetParam());
    const Hostile& hostile = std::get<1>(GetParam());
    const QString endpoint = QString::fromLatin1(kind.endpoint);
    bool good = false;
    // Only the list's own endpoint gets the hostile body. While good is set, it gets ten rows from
    // 1000. A listShaped reply sends a good page from 2000, under the bad status.
    portal.answer = [&](const QString& e, const QByteArray&) -> QByteArray {
        if (e != endpoint)
            return "[]";
        if (good) return compact(kind.page(1000));
        return hostile.listShaped ? compact(kind.page(2000)) : hostile.body;
    };
    // The hostile status likewise goes only to the list's endpoint, and only while good is false.
    portal.status = [&](const QString& e) { return e == endpoint && !good ? hostile.status : 200; };
    // Only an array-reading list given a 200 "[]" takes it as an empty list. For example, Topics
    // with EmptyArray expects 0 rows and a cached "[]", while TopicApps reads an object and treats
    // "[]" like any other hostile reply.
    const bool takesEmpty = kind.page(0).isArray() && hostile.status == 200 && hostile.body == "[]";
    const QString key = QString::fromLatin1(kind.cacheKey);

    OpenList list = kind.open(*this);
    ASSERT_TRUE(settledAfterRequest(list));
    EXPECT_EQ(list.rows(), 0);
    // With nothing cached, a hostile reply leaves no file. The one exception is "[]", which an
    // array-reading list stores.
    EXPECT_EQ(cacheFile(key), takesEmpty ? QByteArray("[]") : QByteArray());
    EXPECT_TRUE(loadingLooksEnded(list));

    // A good page 1 on a pull-down gives ten rows and a cache file, which the last phase must
    // leave alone.
    good = true;
    pullToRefresh(list.table());
    ASSERT_TRUE(settledAfterRequest(list));
    ASSERT_EQ(list.rows(), 10);
    const QByteArray goodFile = cacheFile(key);
    ASSERT_FALSE(goodFile.isEmpty());

    good = false;
    // Counts the requests before the pull, so the check below proves the pull sent a request
    // rather than the rows simply staying put.
    const qsizetype before = asked(endpoint).size();
    pullToRefresh(list.table());
    ASSERT_TRUE(settledAfterRequest(list));
    ASSERT_GT(asked(endpoint).size(), before) << "the pull asked nothing";
    // Ten rows stay after a hostile reply, except for a "[]" an array-reading list accepts, which
    // empties it.
    EXPECT_EQ(list.rows(), takesEmpty ? 0 : 10);
    EXPECT_EQ(cacheFile(key), takesEmpty ? QByteArray("[]") : goodFile);
    EXPECT_TRUE(loadingLooksEnded(list));
}

INSTANTIATE_TEST_SUITE_P(Lists, CategoryHostileIt, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kHostile)),
                         [](const ::testing::TestParamInfo<std::tuple<ListKind, Hostile>>& info) {
                             // Names join the kind and the reply, for example
                             // "Albums_ServerError".
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class CategoryListIt : public CategoryListsIt, public ::testing::WithParamInterface<ListKind> {};

// A reply that arrives after its screen went away reaches nothing: no rows, no cache file, no crash.
TEST_P(CategoryListIt, AReplyAfterTheScreenClosedReachesNothing) {
    const ListKind& kind = GetParam();
    const QString endpoint = QString::fromLatin1(kind.endpoint);
    // Every reply to the list is a good page 1, so only its late arrival could go wrong.
    portal.answer = [&](const QString& e, const QByteArray&) -> QByteArray { return e == endpoint ? compact(kind.page(1)) : "[]"; };
    // Requests are held by the portal until releaseHeld is called.
    portal.hold = true;
    OpenList list = kind.open(*this);
    // Waits until a request is held, so the screen closes with that request truly in flight.
    ASSERT_TRUE(waitUntil([&] { return portal.heldCount() > 0; }, 10000));
    ASSERT_TRUE(list.requesting());
    list.close();
    ASSERT_TRUE(waitUntil([&] { return list.gone(); }, 3000));
    // Releases the held reply only after the screen is gone, then spins 500 ms so it is delivered.
    portal.releaseHeld();
    testsupport::spinFor(500);
    settle();
    // No file under the key means the late reply was not cached.
    EXPECT_EQ(cacheFile(QString::fromLatin1(kind.cacheKey)), QByteArray());
}

// A list that pages asks page 2 when a finger drags it past its end, appends it, and ends the pager.
TEST_P(CategoryListIt, ADragPastTheEndAsksTheNextPage) {
    const ListKind& kind = GetParam();
    if (!kind.pageField)
        GTEST_SKIP() << "a list of one page";
    const QString endpoint = QString::fromLatin1(kind.endpoint);
    int served = 0;
    portal.answer = [&](const QString& e, const QByteArray&) -> QByteArray {
        if (e != endpoint)
            return "[]";
        // Each reply starts ten IDs after the one before. Page 1 is 1000 to 1009 and page 2 is
        // 1010 to 1019, so the twenty expected rows are all distinct.
        return compact(kind.page(1000 + 10 * served++));
    };
    OpenList list = kind.open(*this);
    ASSERT_TRUE(settledAfterRequest(list));
    ASSERT_EQ(list.rows(), 10);
    const QString field = QString::fromLatin1(kind.pageField);
    const QString second = QString::fromLatin1(kind.secondPage);
    // Proves that only the drag below asks for page 2, not the first load.
    ASSERT_FALSE(askedPage(endpoint, field, second)) << "the next page was asked before any drag";
    dragToTheEnd(list.table(), endpoint, field, second);
    ASSERT_TRUE(askedPage(endpoint, field, second)) << "no drag reached the end";
    ASSERT_TRUE(settledAfterRequest(list));
    // Twenty rows: page 2's ten appended after page 1's ten.
    EXPECT_EQ(list.rows(), 20);
    EXPECT_TRUE(loadingLooksEnded(list));
}

INSTANTIATE_TEST_SUITE_P(Lists, CategoryListIt, ::testing::ValuesIn(kKinds), kindName);

// ---- album cards ----

class AlbumCardsIt : public CategoryListsIt {
protected:
    // No card holds an album the list no longer has, and every card without one is out of sight.
    static ::testing::AssertionResult cardsShowOnly(CategoryAlbum* view) {
        UIAlbumTableView* table = view->tableView();
        // The visible area in content coordinates. For example, with offset 400 and a table 410
        // high, it runs from y 400 to 810.
        const QRectF seen(0, table->contentOffset().y(), table->bounds().width(), table->bounds().height());
        for (AlbumCell* card : table->views()) {
            // A card still holding an album that was dropped from listData fails. So does an empty
            // card inside the visible area.
            if (card->album() && !view->listData().contains(card->album()))
                return ::testing::AssertionFailure() << "a card still holds " << card->album()->Name.toStdString();
            if (!card->album() && card->frame().intersects(seen))
                return ::testing::AssertionFailure() << "an empty card shows at " << card->frame().y();
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(AlbumCardsIt, ShorterAndEmptyListsLeaveNoCardOfTheEarlierOne) {
    int firstPages = 0;
    // Requests with category=2 get "[]". Every other first page increments firstPages: the first
    // one gets five albums, IDs 100 to 104, and the second gets two, IDs 200 and 201.
    portal.answer = [&](const QString& e, const QByteArray& form) -> QByteArray {
        if (e != QLatin1String("Subjectbyjson.ashx"))
            return "[]";
        if (formValue(form, QStringLiteral("category")) == QLatin1String("2"))
            return "[]";   // the software albums: none
        ++firstPages;
        return compact(albumList(100 * firstPages, firstPages == 1 ? 5 : 2));
    };
    openCategoryTab();
    // Segment 1 of the tab's bar shows the album page.
    tap(pages()->segmentedBar()->segmentButton(1));
    CategoryAlbum* view = albums();
    ASSERT_TRUE(waitUntil([&] { return view->listData().size() == 5 && !view->isRequesting(); }, 10000))
        << view->listData().size() << " albums after " << [&] {
               std::string out;
               for (const auto& r : portal.requests) out += r.first.toStdString() + "?" + r.second.toStdString() + "\n";
               return out;
           }();
    settle();
    AlbumCell* third = view->tableView()->views().value(2);
    ASSERT_TRUE(third && third->album());
    // The third card's centre is noted while the list still holds five albums, to be tapped once
    // it holds two.
    const QPointF thirdCard = centreOf(third);

    // A pull-down answered by a page 1 of two albums.
    pullToRefresh(view->tableView());
    ASSERT_TRUE(waitUntil([&] { return view->listData().size() == 2 && !view->isRequesting(); }, 10000));
    settle(800);
    EXPECT_TRUE(cardsShowOnly(view));
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("category"), QStringLiteral("album_cards_shorter")));
    // Where the third card stood nothing opens.
    tapAt(thirdCard);
    // After the shrink, nothing stands at the third card's place, so no album detail is pushed.
    EXPECT_EQ(top<CategoryAlbumDetailVC>(), nullptr);

    // A filter without albums: no card at all.
    AlbumHeaderView* header = view->headerView();
    // Tapping the first label opens the header's filter, and label 4 then picks the filter whose
    // request gets "[]".
    tap(header->arrLabels().first());
    tap(header->arrLabels().value(4));
    ASSERT_TRUE(waitUntil([&] { return !view->isRequesting(); }, 10000));
    settle(800);
    EXPECT_TRUE(view->listData().isEmpty());
    EXPECT_TRUE(cardsShowOnly(view));
    for (AlbumCell* card : view->tableView()->views()) EXPECT_FALSE(card->album());
    // Taps 100 px above the table's centre, where a card would stand if one were left.
    tapAt(centreOf(view->tableView()) - QPointF(0, 100));
    EXPECT_EQ(top<CategoryAlbumDetailVC>(), nullptr);
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("category"), QStringLiteral("album_cards_empty_filter")));
}

}  // namespace
