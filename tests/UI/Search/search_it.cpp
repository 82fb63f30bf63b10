// The search tab against the stand-in portal: hot words, keywords as they travel, paging, the length rule,
// the history, suggestions with a developer, stale replies, a search replacing one under way, the hot
// words after the network returns, and a result opening its detail.
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Platform/Net/HttpRequest.h"
#include "SearchFixture.h"
#include "Service/ApiRequests.h"

namespace {

using namespace searchtest;

// A form POST straight to the portal, answered as JSON (for what the lists should show).
QJsonDocument askPortal(const QString& endpoint, const QList<QPair<QString, QString>>& fields) {
    // Builds the request directly rather than through the app's own request code, so the expected
    // lists come from the portal itself. Each pair becomes one post value, in list order.
    auto request = platform::HttpRequest::formPost(apiUrlForName(endpoint));
    for (const auto& f : fields) request->addPostValue(f.first, f.second);
    QByteArray body;
    bool done = false;
    // Both blocks capture the locals body and done by reference, so waitUntil must keep the event
    // loop running until one of them fires. On failure body stays empty, fromJson gives a null
    // document, and callers then read empty arrays.
    request->setCompletionBlock([&](platform::HttpRequest& r) {
        body = r.responseData();
        done = true;
    });
    request->setFailedBlock([&](platform::HttpRequest&) { done = true; });
    request->startAsynchronous();
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros can only be used in
    // functions that return void.
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return QJsonDocument::fromJson(body);
}

// Keeps the list order, so comparing two results checks both which apps appear and in what order.
QList<qint64> idsOf(const QList<std::shared_ptr<AppInfoLite>>& apps) {
    QList<qint64> ids;
    for (const auto& a : apps) ids << a->ID;
    return ids;
}

// Asks with keyword and order hot and no currentpage field, which is the shape of the client's own
// first-page request (see the test on escaped keywords).
QList<qint64> firstPageIds(const QString& keyword) {
    const QJsonArray items =
        askPortal(QStringLiteral("applistbyjson.ashx"),
                  {{QStringLiteral("keyword"), keyword}, {QStringLiteral("order"), QStringLiteral("hot")}})
            .object()
            .value(QStringLiteral("AppItems"))
            .toArray();
    QList<qint64> ids;
    for (const QJsonValue& v : items)
        ids << static_cast<qint64>(v.toObject().value(QStringLiteral("ID")).toDouble());
    return ids;
}

// Empty subclass that only gives these tests their own suite name; all setup and helpers come from
// SearchTest.
class SearchIt : public SearchTest {};

TEST_F(SearchIt, HotWordsShowInTheReplysOrderAndAPickSearchesTheWord) {
    SearchViewController* s = openSearch();
    // Opening the tab has already sent the hot words request, and the log keeps its decoded form
    // fields.
    const QJsonArray asked = sim.requestsTo(QStringLiteral("HotKeyWordsByJson.ashx"));
    ASSERT_GE(asked.size(), 1);
    EXPECT_EQ(field(asked.first(), "limit"), QStringLiteral("10"));
    EXPECT_EQ(field(asked.first(), "platform"), QStringLiteral("iphone"));
    EXPECT_EQ(field(asked.first(), "client"), QStringLiteral("iphone"));

    QStringList expected;
    // The portal answers hot words as a JSON array of objects whose Keywords field holds the word.
    for (const QJsonValue& v : askPortal(QStringLiteral("HotKeyWordsByJson.ashx"),
                                         {{QStringLiteral("limit"), QStringLiteral("10")}})
                                   .array())
        expected << v.toObject().value(QStringLiteral("Keywords")).toString();
    ui::TableView* hot = s->searchTags()->hotwordsDataTable()->table();
    ASSERT_GE(expected.size(), 3);
    // Only the first three rows are compared with the portal's order.
    EXPECT_EQ(rowTexts(hot).mid(0, 3), expected.mid(0, 3));

    // Clears the log so that the single list request counted below is the one the tap caused.
    sim.clearLog();
    // Row 1 is the second hot word, expected.at(1).
    tap(rowOf(hot, 1));
    ASSERT_TRUE(waitForResults());
    EXPECT_EQ(s->state(), SearchViewController::State::Results);
    ASSERT_EQ(listRequests().size(), 1);
    // The keyword field carries the client's own escaping of the word, as the test on escaped
    // keywords checks.
    EXPECT_EQ(field(listRequests().first(), "keyword"), urlEncodeString(expected.at(1)));
    EXPECT_EQ(s->keyword()->text(), expected.at(1));
    // A picked hot word is stored like a typed keyword: empty code and type "0". Suggestions store
    // type 1 or 2 instead (see the suggestion test).
    const QList<QVariantMap> history = TApplicationManager::searchArray();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().value(QStringLiteral("name")).toString(), expected.at(1));
    EXPECT_EQ(history.first().value(QStringLiteral("code")).toString(), QString());
    EXPECT_EQ(history.first().value(QStringLiteral("type")).toString(), QStringLiteral("0"));
}

TEST_F(SearchIt, HotWordsAreAskedOnceWhenTheTabFirstShows) {
    // Builds the master controller by hand instead of calling openSearch, so that the search tab
    // is not yet selected. The 300 ms spin gives any early request time to appear, which makes the
    // zero count below meaningful.
    master = new MasterViewController();
    window()->makeKeyAndVisible();
    window()->setRootViewController(master);
    settle();
    testsupport::spinFor(300);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("HotKeyWordsByJson.ashx")).size(), 0);
    master->setSelectedIndex(MasterViewController::kSearchTab);
    settle();
    // Waiting until the words have landed keeps the second visit from overlapping a request that
    // is still running.
    ASSERT_TRUE(
        waitUntil([&] { return !search()->searchTags()->hotwordsDataTable()->arrayData().isEmpty(); }));
    master->setSelectedIndex(MasterViewController::kHomeTab);
    settle();
    master->setSelectedIndex(MasterViewController::kSearchTab);
    settle();
    testsupport::spinFor(300);
    // Still one request after leaving the tab and coming back: a later showing of the tab does not
    // ask again.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("HotKeyWordsByJson.ashx")).size(), 1);
}

TEST_F(SearchIt, KeywordsTravelEscapedTwiceAndGoIntoTheHistory) {
    SearchViewController* s = openSearch();
    // A reserved form character, a space and non-ASCII text, each of which URL escaping changes.
    const QStringList texts{QStringLiteral("&"), QStringLiteral("a b"), QStringLiteral("中文游戏")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        sim.clearLog();
        // Returns to the panel before each search; on the first pass the state is already Panel
        // after openSearch.
        if (s->state() != SearchViewController::State::Panel) tap(s->cancelTapArea());
        s->keyword()->setText(QString());
        searchFor(text);
        const QJsonArray sent = listRequests();
        ASSERT_EQ(sent.size(), 1);
        // The log decodes the form once: what is left is the client's own escaping.
        EXPECT_EQ(field(sent.first(), "keyword"), urlEncodeString(text));
        EXPECT_EQ(field(sent.first(), "tag"), QString(""));
        EXPECT_EQ(field(sent.first(), "company"), QString(""));
        EXPECT_EQ(field(sent.first(), "order"), QStringLiteral("hot"));
        EXPECT_EQ(field(sent.first(), "ishd"), QStringLiteral("1"));
        EXPECT_EQ(field(sent.first(), "platform"), QStringLiteral("iphone"));
        // The first page carries no currentpage field; the paging test shows it is added from page
        // 2 on.
        EXPECT_TRUE(field(sent.first(), "currentpage").isNull());
        // Checks the exact field list in the order sent, so an extra or reordered field also
        // fails.
        EXPECT_EQ(PortalSim::fieldNames(sent.first().toObject()),
                  (QStringList{"ishd", "platform", "tag", "keyword", "company", "order"}));
        // prevKeywords keeps the last searched text unescaped.
        EXPECT_EQ(s->prevKeywords(), text);
    }
    // The history is stored oldest first, in search order; the history tab shows it reversed (see
    // the history test).
    EXPECT_EQ(historyNames(), texts);
    for (const QVariantMap& e : TApplicationManager::searchArray()) {
        EXPECT_EQ(e.value(QStringLiteral("code")).toString(), QString());
        EXPECT_EQ(e.value(QStringLiteral("type")).toString(), QStringLiteral("0"));
    }
}

TEST_F(SearchIt, ResultsPageByTenUntilAShortPageAndANewSearchStartsAtPageOne) {
    SearchViewController* s = openSearch();
    UITAppLiteListView* list = s->dataView();
    searchFor(QStringLiteral("OL"));
    ASSERT_EQ(list->data().size(), 10);
    // The pager stays on while the last page that arrived was full.
    EXPECT_TRUE(list->tableView()->supportPager());
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 10);

    for (int page = 2; page <= 5; ++page) {
        sim.clearLog();
        // Each drag past the end asks for the next page. currentpage carries the page number as
        // text, and curPage follows it once the reply lands.
        testsupport::dragPastEnd(window(), list->tableView());
        ASSERT_TRUE(waitForResults());
        ASSERT_EQ(listRequests().size(), 1);
        EXPECT_EQ(field(listRequests().first(), "currentpage"), QString::number(page));
        EXPECT_EQ(list->curPage(), page);
    }
    EXPECT_EQ(list->data().size(), 49);  // 4 pages of 10 and one of 9
    // The fifth page has 9 rows, fewer than 10, which turns the pager off, so no sixth page can be
    // asked for.
    EXPECT_FALSE(list->tableView()->supportPager());
    // Rows exist, so the no-results picture stays hidden.
    EXPECT_TRUE(list->noDataImage()->isHidden());

    sim.clearLog();
    // A new search must reset paging: no currentpage on its first request, rows replaced rather
    // than appended to the 49, and the next drag asks for page 2, not 6.
    tap(s->cancelTapArea());
    s->keyword()->setText(QString());
    searchFor(QStringLiteral("2"));
    ASSERT_EQ(listRequests().size(), 1);
    EXPECT_TRUE(field(listRequests().first(), "currentpage").isNull());
    // Compared with the portal's own first page for "2", which shows the earlier 49 rows are gone.
    EXPECT_EQ(idsOf(list->data()), firstPageIds(QStringLiteral("2")));
    sim.clearLog();
    testsupport::dragPastEnd(window(), list->tableView());
    ASSERT_TRUE(waitForResults());
    EXPECT_EQ(field(listRequests().first(), "currentpage"), QStringLiteral("2"));
}

TEST_F(SearchIt, AFailedOrMalformedPageKeepsTheRowsAndThePageCounter) {
    SearchViewController* s = openSearch();
    UITAppLiteListView* list = s->dataView();
    searchFor(QStringLiteral("OL"));
    const QList<qint64> firstPage = idsOf(list->data());
    ASSERT_EQ(firstPage.size(), 10);

    // Each fault hits one request (count 1) to the list endpoint: first a reply body that is not
    // valid JSON, then HTTP status 500.
    const QList<QJsonObject> faults{
        QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"malformedBody", true}},
        QJsonObject{{"path", "applistbyjson.ashx"}, {"count", 1}, {"errorStatus", 500}},
    };
    for (const QJsonObject& fault : faults) {
        // Set before the drag, so the fault lands on the request for page 2.
        sim.setFault(fault);
        testsupport::dragPastEnd(window(), list->tableView());
        ASSERT_TRUE(waitForResults());
        // After either failure the ten rows stay, the counter stays at 1, and the pager stays on
        // so that the page can be asked for again.
        EXPECT_EQ(idsOf(list->data()), firstPage);
        EXPECT_EQ(list->curPage(), 1);
        EXPECT_TRUE(list->noDataImage()->isHidden());
        EXPECT_TRUE(list->tableView()->supportPager());
    }
    // The same page is asked again and lands.
    sim.clearLog();
    testsupport::dragPastEnd(window(), list->tableView());
    ASSERT_TRUE(waitForResults());
    // The retry asks for page 2 again, which shows the two failures did not advance the counter;
    // it then appends ten rows, giving 20.
    EXPECT_EQ(field(listRequests().first(), "currentpage"), QStringLiteral("2"));
    EXPECT_EQ(list->data().size(), 20);
    EXPECT_EQ(list->curPage(), 2);
}

TEST_F(SearchIt, ATriggerWhileARequestRunsChangesNothing) {
    SearchViewController* s = openSearch();
    UITAppLiteListView* list = s->dataView();
    searchFor(QStringLiteral("OL"));
    const QList<qint64> firstPage = idsOf(list->data());
    sim.clearLog();
    // The 700 ms delay keeps the page 2 request running while the refresh below fires.
    sim.setFault({{"path", "applistbyjson.ashx"}, {"count", 1}, {"delayMs", 700}});
    testsupport::dragPastEnd(window(), list->tableView());
    // Confirms the next-page request is in flight before the refresh is triggered.
    ASSERT_TRUE(list->extendedTableDataSourceIsRequesting(list->tableView()));
    // A pull while the next page runs: the table sets its own type first, as it does.
    list->tableView()->setRequestType(UIExtendedTableView::RequestRefresh);
    // Calls the data source's refresh handler directly, as a pull-to-refresh would.
    list->extendedTableDidTriggerRefresh(list->tableView());
    ASSERT_TRUE(waitForResults());
    // Still one list request: the refresh sent nothing of its own.
    EXPECT_EQ(listRequests().size(), 1);
    // The next page was appended, not taken for a first page.
    EXPECT_EQ(list->data().size(), 20);
    EXPECT_EQ(idsOf(list->data()).mid(0, 10), firstPage);
    EXPECT_EQ(list->curPage(), 2);
}

TEST_F(SearchIt, TheLengthRuleAtItsBoundary) {
    SearchViewController* s = openSearch();
    sim.clearLog();                            // the other tabs' first lists
    const QString longest(25, QChar(0x6e38));  // 25 UTF-16 units
    // 25 units is the longest text accepted: it is sent, stored in history, and raises no alert.
    searchFor(longest);
    ASSERT_EQ(listRequests().size(), 1);
    EXPECT_EQ(historyNames(), QStringList{longest});
    EXPECT_FALSE(topAlert());

    sim.clearLog();
    tap(s->cancelTapArea());
    s->keyword()->setText(QString());
    // One unit over the limit, entered through typing so that Return runs the length check.
    type(QString(26, QChar(0x6e38)));
    pressReturn();
    ui::AlertView* alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QString());
    EXPECT_EQ(alert->message(), QStringLiteral("搜索字符太长！"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
    // Gives any request time to appear; none should.
    testsupport::spinFor(200);
    EXPECT_EQ(listRequests().size(), 0);
    // The refused text leaves the history as it was.
    EXPECT_EQ(historyNames(), QStringList{longest});
    // prevKeywords still holds the last accepted text, not the refused one.
    EXPECT_EQ(s->prevKeywords(), longest);
}

TEST_F(SearchIt, TheSearchButtonSkipsTheTextAlreadySearchedAndLeavesTheHistoryAlone) {
    SearchViewController* s = openSearch();
    searchFor(QStringLiteral("OL"));
    ASSERT_EQ(historyNames(), QStringList{QStringLiteral("OL")});
    sim.clearLog();
    // The field still holds "OL", which equals prevKeywords, so the button sends nothing.
    s->searchButtonTapped();
    testsupport::spinFor(200);
    EXPECT_EQ(listRequests().size(), 0);

    s->keyword()->setText(QStringLiteral("2"));
    // A text that differs from prevKeywords is searched. "2" is unchanged by escaping, so the
    // field reads plainly.
    s->searchButtonTapped();
    ASSERT_TRUE(waitForResults());
    ASSERT_EQ(listRequests().size(), 1);
    EXPECT_EQ(field(listRequests().first(), "keyword"), QStringLiteral("2"));
    EXPECT_EQ(s->prevKeywords(), QStringLiteral("2"));
    // Unlike the searchFor path, the button adds no history entry.
    EXPECT_EQ(historyNames(), QStringList{QStringLiteral("OL")});
    EXPECT_FALSE(s->dataView()->isHidden());
}

TEST_F(SearchIt, HistoryIsNewestFirstDeleteRemovesTheRowShownAndItOutlivesTheScreen) {
    SearchViewController* s = openSearch();
    // Searched in the order OL, 2, a.
    for (const char* word : {"OL", "2", "a"}) {
        if (s->state() != SearchViewController::State::Panel) tap(s->cancelTapArea());
        s->keyword()->setText(QString());
        searchFor(QString::fromLatin1(word));
    }
    tap(s->cancelTapArea());
    tap(s->searchTags()->historyButton());
    EXPECT_TRUE(s->searchTags()->historyButton()->isSelected());
    EXPECT_FALSE(s->searchTags()->hotButton()->isSelected());
    ui::TableView* rows = s->searchTags()->historyDataTable()->table();
    // The rows show newest first, the reverse of the search order.
    EXPECT_EQ(rowTexts(rows), (QStringList{"a", "2", "OL"}));

    // Deletes the row shown at index 1, "2"; the stored order, oldest first, becomes OL, a.
    tap(SearchHistoryTableview::deleteControlOf(rowOf(rows, 1)));
    EXPECT_EQ(historyNames(), (QStringList{"OL", "a"}));
    EXPECT_EQ(rowTexts(rows), (QStringList{"a", "OL"}));

    // Searching a word again moves it to the top.
    s->keyword()->setText(QString());
    // Searching OL again leaves no duplicate entry and makes OL the newest, so it is shown first.
    searchFor(QStringLiteral("OL"));
    tap(s->cancelTapArea());
    EXPECT_EQ(rowTexts(rows), (QStringList{"OL", "a"}));

    // A new screen (as after a restart) reads the same history.
    ApplicationWindow::discardSharedWindow();
    SearchViewController* again = openSearch(false);
    EXPECT_EQ(rowTexts(again->searchTags()->historyDataTable()->table()), (QStringList{"OL", "a"}));
}

TEST_F(SearchIt, ASuggestedDeveloperOrTagHeadsTheListAndIsSearchedAsSuch) {
    struct Case {
        QString typed;
        QString name;  // the suggestion in first place
        QString code;  // its code, stored with the history entry
        int type;
        const char* field;  // the request field that carries it
        QString value;
    };
    // A developer suggestion is sent in company as its code "1", not its name, and stored as type
    // 1. A tag suggestion has no code, is sent escaped in tag, and is stored as type 2.
    const QList<Case> cases{
        {QStringLiteral("乐游"), QStringLiteral("乐游科技"), QStringLiteral("1"), 1, "company",
         QStringLiteral("1")},
        {QStringLiteral("塔防"), QStringLiteral("塔防"), QString(), 2, "tag",
         urlEncodeString(QStringLiteral("塔防"))},
    };
    SearchViewController* s = openSearch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        if (s->state() != SearchViewController::State::Panel) tap(s->cancelTapArea());
        s->keyword()->setText(QString());
        sim.clearLog();
        type(c.typed);
        LinkageSearchview* suggestions = s->linkagesearch();
        // Waits up to 10 s for loading to end and for the last arrayData entry to be the expected
        // name; on failure it prints the field text, the entry count and the loading flag. The
        // entry checked is the last one in arrayData, yet row 0 shows it below.
        ASSERT_TRUE(waitUntil(
            [&] {
                return !suggestions->isLoading() && !suggestions->arrayData().isEmpty() &&
                       suggestions->arrayData().constLast().LinkageKey == c.name;
            },
            10000))
            << s->keyword()->text().toStdString() << " " << suggestions->arrayData().size() << " "
            << suggestions->isLoading();
        settle();
        EXPECT_EQ(s->state(), SearchViewController::State::Typing);
        EXPECT_FALSE(suggestions->isHidden());
        const QJsonArray asked = sim.requestsTo(QStringLiteral("LinkageSearch.ashx"));
        ASSERT_FALSE(asked.isEmpty());
        // searchkey is sent as typed, unlike the list request's escaped keyword field.
        EXPECT_EQ(field(asked.last(), "searchkey"), c.typed);
        EXPECT_EQ(field(asked.last(), "platform"), QStringLiteral("iphone"));
        EXPECT_EQ(field(asked.last(), "client"), QStringLiteral("iphone"));

        UiSearchTableviewcellCell* first = rowOf(suggestions->table(), 0);
        ASSERT_TRUE(first);
        // The first row puts a fixed label before the name and carries an accessory view.
        EXPECT_EQ(first->strName->text(), QStringLiteral("是否想找:") + c.name);
        EXPECT_TRUE(first->accessoryView());

        sim.clearLog();
        tap(first);
        ASSERT_TRUE(waitForResults());
        ASSERT_EQ(listRequests().size(), 1);
        // Exactly one of the three fields carries the pick and the other two are sent empty. For
        // the developer case: company "1", keyword "", tag "".
        for (const char* name : {"company", "keyword", "tag"}) {
            EXPECT_EQ(field(listRequests().first(), name),
                      qstrcmp(name, c.field) == 0 ? c.value : QString(""))
                << name;
        }
        EXPECT_EQ(s->dataView()->data().size(), 10);
        // After the tap the field shows the suggestion's name, not the typed text.
        EXPECT_EQ(s->keyword()->text(), c.name);
        // The stored history is oldest first, so the last entry is this search.
        const QVariantMap entry = TApplicationManager::searchArray().constLast();
        EXPECT_EQ(entry.value(QStringLiteral("name")).toString(), c.name);
        EXPECT_EQ(entry.value(QStringLiteral("code")).toString(), c.code);
        EXPECT_EQ(entry.value(QStringLiteral("type")).toString(), QString::number(c.type));
    }
}

TEST_F(SearchIt, ASuggestionReplyForTextNoLongerInTheFieldIsDropped) {
    SearchViewController* s = openSearch();
    type(QStringLiteral("乐游"));
    LinkageSearchview* suggestions = s->linkagesearch();
    // The first text yields exactly one suggestion.
    ASSERT_TRUE(waitUntil([&] { return suggestions->arrayData().size() == 1; }, 10000));
    settle();

    sim.clearLog();
    // Holds back the next suggestion reply for 600 ms.
    sim.setFault({{"path", "LinkageSearch.ashx"}, {"count", 1}, {"delayMs", 600}});
    type(QStringLiteral("西"));  // "乐游西": its reply is held back
    // Empties the field while that reply is still pending.
    clearField();                // an emptied field asks nothing
    ASSERT_TRUE(waitUntil([&] { return !suggestions->isLoading(); }, 10000));
    // Exactly one suggestion request, the one for the longer text; emptying the field sent none.
    ASSERT_EQ(sim.requestsTo(QStringLiteral("LinkageSearch.ashx")).size(), 1);
    settle();
    // The late reply is dropped, so the single row from the earlier text stays.
    EXPECT_EQ(rowTexts(suggestions->table()), QStringList{QStringLiteral("是否想找:乐游科技")});
}

TEST_F(SearchIt, ANewSearchWhileOneRunsReplacesIt) {
    SearchViewController* s = openSearch();
    // Holds back the first list reply for 800 ms.
    sim.setFault({{"path", "applistbyjson.ashx"}, {"count", 1}, {"delayMs", 800}});
    type(QStringLiteral("OL"));
    pressReturn();
    // The first search is still loading when the second one starts.
    ASSERT_TRUE(s->dataView()->dataIsLoading());
    tap(s->cancelTapArea());
    s->keyword()->setText(QString());
    searchFor(QStringLiteral("2"));
    const QList<qint64> expected = firstPageIds(QStringLiteral("2"));
    EXPECT_EQ(idsOf(s->dataView()->data()), expected);
    // Long after the first reply was due, the list still shows the second search.
    testsupport::spinFor(1200);
    EXPECT_EQ(idsOf(s->dataView()->data()), expected);
    // The list's condition also holds the second keyword.
    EXPECT_EQ(s->dataView()->condition()->keyword, QStringLiteral("2"));
}

TEST_F(SearchIt, HotWordsAreAskedAgainWhenTheNetworkReturns) {
    SearchViewController* s = openSearch();
    // The words shown after opening, kept for comparison after the failed and repeated requests.
    const QStringList shown = s->searchTags()->hotwordsDataTable()->arrayData();
    sim.clearLog();
    sim.setFault({{"path", "HotKeyWordsByJson.ashx"}, {"count", 1}, {"errorStatus", 500}});
    // Going offline sends no request during the 100 ms spin.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    testsupport::spinFor(100);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("HotKeyWordsByJson.ashx")).size(), 0);
    // Coming back on WiFi asks once, and the fault fails that request with status 500.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(
        waitUntil([&] { return sim.requestsTo(QStringLiteral("HotKeyWordsByJson.ashx")).size() == 1; }));
    // That one failed: the words stay.
    ASSERT_TRUE(waitUntil([&] { return !s->searchTags()->hotwordsDataTable()->isLoading(); }));
    EXPECT_EQ(s->searchTags()->hotwordsDataTable()->arrayData(), shown);

    // Offline and then WWAN, back to back without a spin, still triggers a second request; it
    // succeeds with the same words as before.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    ASSERT_TRUE(
        waitUntil([&] { return sim.requestsTo(QStringLiteral("HotKeyWordsByJson.ashx")).size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !s->searchTags()->hotwordsDataTable()->isLoading(); }));
    EXPECT_EQ(s->searchTags()->hotwordsDataTable()->arrayData(), shown);
}

TEST_F(SearchIt, ReturnWithoutNetworkToastsAndSearchesNothing) {
    SearchViewController* s = openSearch();
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    sim.clearLog();
    type(QStringLiteral("OL"));
    pressReturn();
    // The state stays Typing, no list request is sent, and no history entry is added.
    EXPECT_TRUE(toastShown(QStringLiteral("当前没有可用的网络")));
    EXPECT_EQ(s->state(), SearchViewController::State::Typing);
    testsupport::spinFor(200);
    EXPECT_EQ(listRequests().size(), 0);
    EXPECT_TRUE(historyNames().isEmpty());
}

TEST_F(SearchIt, APickedResultOpensItsDetail) {
    SearchViewController* s = openSearch();
    searchFor(QStringLiteral("OL"));
    ASSERT_EQ(s->dataView()->data().size(), 10);
    // The cell fetched here is matched below against data entry 2.
    ui::TableViewCell* row = s->dataView()->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 2));
    ASSERT_TRUE(row);
    tap(row);
    // opened records each detail opening as a pair: the app and a source label.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first->ID, s->dataView()->data().at(2)->ID);
    EXPECT_EQ(opened.first().second, QStringLiteral("搜索"));
    // The tap also ends editing in the field and leaves no row selected.
    EXPECT_FALSE(s->keyword()->isEditing());
    EXPECT_FALSE(s->dataView()->tableView()->indexPathForSelectedRow());
}

}  // namespace
