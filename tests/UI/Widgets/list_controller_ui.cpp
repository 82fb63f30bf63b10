// The list pattern's controller over a request the test answers itself: which page each request asks,
// what a reply must be to change rows, cache and counter, and that every end of a request ends the
// table's and the mask's loading looks.
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "Platform/Net/Reachability.h"
#include "Service/KVDataCacheManager.h"
#include "UI/Widgets/ListController.h"
#include "UI/Widgets/UIExtendedTableView.h"
#include "UI/Widgets/UITLoadingMaskView.h"
#include "WidgetsFixture.h"

namespace {

using widgetstest::WidgetsTest;

const QString kKey = QStringLiteral("list-controller-test");

// Rows are plain numbers; a page is {"Items": [numbers]}.
QByteArray page(int first, int count) {
    QJsonArray items;
    for (int i = 0; i < count; ++i) items.append(first + i);
    return QJsonDocument(QJsonObject{{QStringLiteral("Items"), items}}).toJson(QJsonDocument::Compact);
}

class ListControllerTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        table = new UIExtendedTableView(QRectF(0, 20, 320, 400));
        window->addSubview(table);
        list = std::make_unique<ListController<int>>();
        list->setTable(table);
        list->setCacheKey(kKey);
        list->setReader([](const QByteArray& bytes) -> std::optional<ListPage<int>> {
            const std::optional<QJsonArray> items = list_reply::arrayIn(bytes, QStringLiteral("Items"));
            if (!items) return std::nullopt;
            ListPage<int> p;
            for (const QJsonValue& v : *items) p.rows.append(v.toInt());
            return p;
        });
        list->setExternalRequest(
            [this](const ListAsk& ask) {
                asks.append(ask);
                return sends;
            },
            [this] { ++cancels; });
        list->setOnRowsChanged([this] { ++rowChanges; });
        list->setOnEnded([this](ListEnd end, const ListAsk&) { ends.append(end); });
    }
    void TearDown() override {
        list.reset();
        WidgetsTest::TearDown();
    }

    // The table's look while a request it triggered runs.
    void pagerRunning() {
        table->setRequestType(UIExtendedTableView::RequestNextPage);
        table->setPagerState(2);
    }
    bool looksEnded() {
        advance(500);
        return table->requestType() == UIExtendedTableView::RequestNone && table->pagerView()->timer().isPaused() &&
               table->contentInset() == ui::EdgeInsets() && (!list->loadingMask() || list->loadingMask()->isHidden());
    }
    QByteArray cached() { return KVDataCacheManager::sharedManager().dataFromKey(kKey); }

    UIExtendedTableView* table = nullptr;
    std::unique_ptr<ListController<int>> list;
    QList<ListAsk> asks;
    QList<ListEnd> ends;
    bool sends = true;
    int cancels = 0;
    int rowChanges = 0;
};

TEST_F(ListControllerTest, PagesAreAskedByNumberAndTheCounterMovesOnlyOnATakenPage) {
    list->sendFirstPage();
    ASSERT_EQ(asks.size(), 1);
    EXPECT_TRUE(asks[0].isFirstPage());
    EXPECT_TRUE(list->isRequesting());
    list->replyArrived(200, page(1, 10));
    EXPECT_EQ(list->rows().size(), 10);
    EXPECT_EQ(list->currentPage(), 1);
    EXPECT_EQ(cached(), page(1, 10));

    list->nextPage();
    EXPECT_EQ(asks.last().page, 2);
    list->requestFailed();
    EXPECT_EQ(list->currentPage(), 1);
    list->nextPage();
    EXPECT_EQ(asks.last().page, 2);
    list->replyArrived(200, page(11, 10));
    EXPECT_EQ(list->currentPage(), 2);
    EXPECT_EQ(list->rows().size(), 20);
    EXPECT_EQ(cached(), page(1, 10)) << "only page 1 is kept";

    // While a request runs the triggers do nothing.
    list->nextPage();
    EXPECT_FALSE(list->refresh());
    EXPECT_FALSE(list->nextPage());
    EXPECT_EQ(asks.size(), 4);
    list->replyArrived(200, page(21, 10));
    EXPECT_TRUE(list->refresh());
    list->replyArrived(200, page(1, 10));
    EXPECT_EQ(list->rows().size(), 10);
    EXPECT_EQ(list->currentPage(), 1);
    list->nextPage();
    EXPECT_EQ(asks.last().page, 2);
}

TEST_F(ListControllerTest, OnlyA2xxReplyOfTheListsShapeChangesRowsCacheOrCounter) {
    list->sendFirstPage();
    list->replyArrived(200, page(1, 10));
    const struct {
        int status;
        QByteArray body;
    } refused[] = {{200, R"({"ResultType":0,"Message":"server busy"})"}, {200, "[]"}, {200, "null"}, {200, ""},
                   {200, "{\"Items\":{}}"}, {500, page(100, 10)}, {404, ""}};
    for (const auto& reply : refused) {
        for (bool firstPage : {true, false}) {
            ends.clear();
            if (firstPage) {
                list->sendFirstPage();
            } else {
                pagerRunning();
                list->nextPage();
            }
            list->replyArrived(reply.status, reply.body);
            EXPECT_EQ(list->rows().size(), 10) << reply.body.constData();
            EXPECT_EQ(list->rows().first(), 1) << reply.body.constData();
            EXPECT_EQ(list->currentPage(), 1) << reply.body.constData();
            EXPECT_EQ(cached(), page(1, 10)) << reply.body.constData();
            ASSERT_EQ(ends.size(), 1);
            EXPECT_EQ(ends[0], reply.status == 200 ? ListEnd::Refused : ListEnd::Failed);
            EXPECT_FALSE(list->isRequesting());
            EXPECT_TRUE(looksEnded()) << reply.body.constData();
        }
    }
}

TEST_F(ListControllerTest, EveryEndOfARequestEndsTheLooks) {
    list->showLoadingMask(table, table->bounds());
    ASSERT_FALSE(list->loadingMask()->isHidden());
    list->sendFirstPage();
    list->replyArrived(200, page(1, 10));
    EXPECT_TRUE(looksEnded());

    // A request the screen could not send.
    sends = false;
    pagerRunning();
    EXPECT_FALSE(list->nextPage());
    EXPECT_EQ(ends.last(), ListEnd::NotSent);
    EXPECT_TRUE(looksEnded());
    sends = true;

    // Cancelled, and a reply that comes for it afterwards is not read.
    pagerRunning();
    list->nextPage();
    list->cancel();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(ends.last(), ListEnd::Cancelled);
    EXPECT_TRUE(looksEnded());
    list->replyArrived(200, page(50, 10));
    EXPECT_EQ(list->rows().size(), 10);
}

TEST_F(ListControllerTest, ARowCountListStopsAtItsLimitAndEndsThePagerLook) {
    list->setPaging(ListPaging{30, -1});
    list->sendFirstPage();
    list->replyArrived(200, page(0, 10));
    for (int held = 10; held < 30; held += 10) {
        list->nextPage();
        EXPECT_EQ(asks.last().fromRow, held);
        list->replyArrived(200, page(held, 10));
    }
    EXPECT_EQ(list->currentLimit(), 20);
    const int asked = int(asks.size());
    pagerRunning();
    EXPECT_FALSE(list->nextPage());
    EXPECT_EQ(asks.size(), asked);
    EXPECT_EQ(ends.last(), ListEnd::NotSent);
    EXPECT_TRUE(looksEnded());
}

TEST_F(ListControllerTest, ThePagerShowsAfterAFullPageOnly) {
    list->setPaging(ListPaging{0, 9});
    list->sendFirstPage();
    list->replyArrived(200, page(1, 10));
    EXPECT_TRUE(table->supportPager());
    list->nextPage();
    list->replyArrived(200, page(11, 4));
    EXPECT_FALSE(table->supportPager());
    // A refused page leaves the pager as it was.
    list->refresh();
    list->replyArrived(200, "null");
    EXPECT_FALSE(table->supportPager());
}

TEST_F(ListControllerTest, TheFirstLoadShowsTheCachedCopyAndARestartForgetsTheQuery) {
    KVDataCacheManager::sharedManager().storeData(page(7, 3), kKey);
    ListFirstLoad how;
    how.maskParent = table;
    how.maskFrame = table->bounds();
    list->firstLoad(how);
    EXPECT_EQ(list->rows(), QList<int>({7, 8, 9}));
    EXPECT_FALSE(list->loadingMask()) << "a cached copy shows instead of the mask";
    EXPECT_FALSE(table->refreshView()->loadingView()->isHidden());
    ASSERT_EQ(asks.size(), 1);
    list->replyArrived(200, page(1, 10));
    list->nextPage();

    rowChanges = 0;
    list->restart();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(list->rows().isEmpty());
    EXPECT_EQ(rowChanges, 1);
    EXPECT_FALSE(list->hasFirstPage());
    // A next page of the new query is its page 1.
    list->nextPage();
    EXPECT_TRUE(asks.last().isFirstPage());
}

TEST_F(ListControllerTest, OfflineTheTriggersFollowTheListsRule) {
    struct Case {
        const char* name;
        ListOffline offline;
        bool sends;
    };
    const Case cases[] = {{"send", ListOffline::Send, true},
                          {"end quietly", ListOffline::EndQuietly, false},
                          {"end with toast", ListOffline::EndWithToast, false}};
    list->sendFirstPage();
    list->replyArrived(200, page(1, 10));
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->setOffline(c.offline);
        for (const bool refresh : {true, false}) {
            const int asked = int(asks.size());
            pagerRunning();
            EXPECT_EQ(refresh ? list->refresh() : list->nextPage(), c.sends);
            EXPECT_EQ(int(asks.size()), asked + (c.sends ? 1 : 0));
            if (c.sends) {
                list->requestFailed();
            } else {
                EXPECT_EQ(ends.last(), ListEnd::NotSent);
            }
            EXPECT_TRUE(looksEnded());
            EXPECT_EQ(list->rows().size(), 10);
        }
    }
    platform::Reachability::shared().setOverride(std::nullopt);
}

TEST_F(ListControllerTest, AListThatKnowsItsEndAsksNoFurtherPage) {
    int total = 25;
    list->setListEnded([&] { return list->rowCount() >= total; });
    list->sendFirstPage();
    list->replyArrived(200, page(1, 10));
    list->nextPage();
    list->replyArrived(200, page(11, 10));
    list->nextPage();
    list->replyArrived(200, page(21, 5));
    const int asked = int(asks.size());
    pagerRunning();
    EXPECT_FALSE(list->nextPage());
    EXPECT_EQ(asks.size(), asked);
    EXPECT_TRUE(looksEnded());
    // A pull-down still asks page 1.
    EXPECT_TRUE(list->refresh());
    EXPECT_TRUE(asks.last().isFirstPage());
}

TEST_F(ListControllerTest, RowsGivenWholeAskNothingAndKeepNoCache) {
    list->setRows({4, 5, 6});
    EXPECT_EQ(list->rows(), QList<int>({4, 5, 6}));
    EXPECT_EQ(rowChanges, 1);
    EXPECT_TRUE(asks.isEmpty());
    EXPECT_TRUE(cached().isEmpty());
}

}  // namespace
