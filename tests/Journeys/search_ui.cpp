// Journey: searching. A typed keyword brings type-ahead suggestions, a picked suggestion and a keyword
// searched with the return key bring results, a result opens its detail; after the client is quit and
// started again the history tab still holds both searches, newest first.
#include <QJsonObject>

#include "App/MasterViewController.h"
#include "Download/TApplicationManager.h"
#include "Model/AppInfoLite.h"
#include "Service/ApiRequests.h"
#include "UI/Search/CustomTextField.h"
#include "UI/Search/UITAppLiteListView.h"
#include "support/JourneyFixture.h"

namespace {

using testsupport::PortalSim;

class SearchJourney : public journey::JourneyTest {
protected:
    // The result list once its request has ended with rows in it; null when none shows.
    UITAppLiteListView* shownResults() {
        UITAppLiteListView* list = nullptr;
        testsupport::waitUntil(
            [&] {
                list = findVisible<UITAppLiteListView>();
                return list && !list->dataIsLoading() && !list->data().isEmpty() &&
                       findText(list->data().first()->name).has_value();
            },
            15000);
        return list && !list->data().isEmpty() ? list : nullptr;
    }
    QString lastListField(const char* name) const {
        return PortalSim::fieldValue(lastRequest(QStringLiteral("applistbyjson.ashx")), QString::fromLatin1(name));
    }
    // The top of a text on screen; -1 when it does not show.
    qreal topOf(const QString& text) const {
        const auto seen = findText(text);
        return seen ? seen->rect.top() : -1;
    }
};

TEST_F(SearchJourney, ASuggestionAndAKeywordFindAppsAndTheHistoryOutlivesARestart) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());

    // The search tab opens on the portal's hot words.
    ASSERT_TRUE(tapTab(MasterViewController::kSearchTab));
    ASSERT_TRUE(waitForRequests(QStringLiteral("HotKeyWordsByJson.ashx")));
    EXPECT_EQ(PortalSim::fieldValue(lastRequest(QStringLiteral("HotKeyWordsByJson.ashx")), QStringLiteral("limit")),
              QStringLiteral("10"));
    ASSERT_TRUE(waitForText(QStringLiteral("私人手电筒2"))) << describeScreen().toStdString();
    EXPECT_LT(topOf(QStringLiteral("私人手电筒2")), topOf(QStringLiteral("小小钓鱼免费版"))) << "in the portal's order";
    for (const char* text : {"热词推荐", "历史记录", "二维码"})
        EXPECT_TRUE(findText(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(seeStep(QStringLiteral("hot-words")));

    // Typing a developer's name: the portal suggests the developer first, in green with "是否想找:".
    auto* field = findVisible<CustomTextField>();
    ASSERT_TRUE(field);
    ASSERT_TRUE(tapView(field));
    EXPECT_TRUE(waitForText(QStringLiteral("取消")));
    EXPECT_FALSE(findText(QStringLiteral("二维码"))) << "the QR button gives way to cancel while typing";
    typeText(QStringLiteral("乐游"));
    ASSERT_TRUE(waitForText(QStringLiteral("是否想找:乐游科技"))) << describeScreen().toStdString();
    EXPECT_EQ(PortalSim::fieldValue(lastRequest(QStringLiteral("LinkageSearch.ashx")), QStringLiteral("searchkey")),
              QStringLiteral("乐游"));
    EXPECT_FALSE(findText(QStringLiteral("私人手电筒2"))) << "the hot words hide while typing";
    EXPECT_TRUE(seeStep(QStringLiteral("suggestions")));

    // Picking it searches the developer's apps by its code.
    const int listsBefore = requestCount(QStringLiteral("applistbyjson.ashx"));
    ASSERT_TRUE(tapText(QStringLiteral("是否想找:乐游科技")));
    ASSERT_TRUE(waitForRequests(QStringLiteral("applistbyjson.ashx"), listsBefore + 1));
    EXPECT_EQ(lastListField("company"), QStringLiteral("1"));
    EXPECT_EQ(lastListField("keyword"), QString());
    EXPECT_EQ(lastListField("tag"), QString());
    UITAppLiteListView* results = shownResults();
    ASSERT_TRUE(results) << describeScreen().toStdString();
    EXPECT_EQ(field->text(), QStringLiteral("乐游科技"));
    EXPECT_FALSE(findText(QStringLiteral("是否想找:乐游科技"))) << "the suggestions give way to the results";
    EXPECT_TRUE(seeStep(QStringLiteral("developer-results")));

    // A result opens the app's detail over the tab window; its back button leaves it.
    const std::shared_ptr<AppInfoLite> first = results->data().first();
    const int detailsBefore = requestCount(QStringLiteral("AppInfoByJson.ashx"));
    ASSERT_TRUE(tapText(first->name));
    ASSERT_TRUE(waitForRequests(QStringLiteral("AppInfoByJson.ashx"), detailsBefore + 1));
    EXPECT_EQ(PortalSim::fieldValue(lastRequest(QStringLiteral("AppInfoByJson.ashx")), QStringLiteral("id")),
              QString::number(first->ID));
    ASSERT_TRUE(waitForText(QStringLiteral("免费下载"))) << describeScreen().toStdString();
    EXPECT_TRUE(waitForText(QStringLiteral("开发商：乐游科技"))) << describeScreen().toStdString();
    for (const char* tab : {"简介", "相关", "评论"}) EXPECT_TRUE(findText(QString::fromUtf8(tab))) << tab;
    EXPECT_TRUE(seeStep(QStringLiteral("result-detail-guide")));
    // The detail's first-use guide lies over it the first time; a tap puts it away.
    ASSERT_TRUE(closeGuide());
    EXPECT_TRUE(seeStep(QStringLiteral("result-detail")));
    ASSERT_TRUE(tapText(QStringLiteral("返回")));
    ASSERT_TRUE(waitForTextGone(QStringLiteral("免费下载")));
    EXPECT_TRUE(findText(first->name)) << "back on the results";

    // A keyword searched with the return key.
    ASSERT_TRUE(tapView(field));
    const int typed = field->text().size();
    for (int i = 0; i < typed; ++i) pressKey(Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString());
    typeText(QStringLiteral("飞车"));
    ASSERT_TRUE(waitForText(QStringLiteral("三国飞车OL"))) << describeScreen().toStdString();
    const int listsBeforeReturn = requestCount(QStringLiteral("applistbyjson.ashx"));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitForRequests(QStringLiteral("applistbyjson.ashx"), listsBeforeReturn + 1));
    EXPECT_EQ(lastListField("keyword"), urlEncodeString(QStringLiteral("飞车")));
    EXPECT_EQ(lastListField("company"), QString());
    results = shownResults();
    ASSERT_TRUE(results) << describeScreen().toStdString();
    for (const auto& app : results->data()) EXPECT_TRUE(app->name.contains(QStringLiteral("飞车"))) << app->name.toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("keyword-results")));

    // "取消" (a tap area lies over its title) goes back to the hot words.
    const auto cancel = findText(QStringLiteral("取消"));
    ASSERT_TRUE(cancel);
    tapAt(cancel->rect.center());
    ASSERT_TRUE(waitForText(QStringLiteral("二维码")));
    EXPECT_TRUE(waitForText(QStringLiteral("私人手电筒2")));
    EXPECT_FALSE(findText(QStringLiteral("取消")));
    EXPECT_FALSE(findText(results->data().first()->name)) << "the results are put away";

    // Quit and start again: the history tab shows both searches, the newest on top.
    quitClient();
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(tapTab(MasterViewController::kSearchTab));
    ASSERT_TRUE(waitForText(QStringLiteral("历史记录")));
    ASSERT_TRUE(tapText(QStringLiteral("历史记录")));
    ASSERT_TRUE(waitForText(QStringLiteral("乐游科技"))) << describeScreen().toStdString();
    ASSERT_TRUE(waitForText(QStringLiteral("飞车"))) << describeScreen().toStdString();
    EXPECT_LT(topOf(QStringLiteral("飞车")), topOf(QStringLiteral("乐游科技")));
    // The page slides across: its words may still show while the history's are in.
    EXPECT_TRUE(waitForTextGone(QStringLiteral("私人手电筒2"))) << "the hot words page is scrolled away";
    EXPECT_TRUE(seeStep(QStringLiteral("history-after-restart")));

    // Picking the developer's entry searches it again as a developer.
    const int listsBeforeHistory = requestCount(QStringLiteral("applistbyjson.ashx"));
    ASSERT_TRUE(tapText(QStringLiteral("乐游科技")));
    ASSERT_TRUE(waitForRequests(QStringLiteral("applistbyjson.ashx"), listsBeforeHistory + 1));
    EXPECT_EQ(lastListField("company"), QStringLiteral("1"));
    ASSERT_TRUE(shownResults()) << describeScreen().toStdString();
    QStringList history;
    for (const QVariantMap& entry : TApplicationManager::searchArray()) history << entry.value(QStringLiteral("name")).toString();
    EXPECT_EQ(history, (QStringList{QStringLiteral("飞车"), QStringLiteral("乐游科技")}))
        << "the picked entry moves to the newest place";
    EXPECT_TRUE(seeStep(QStringLiteral("history-search")));
}

}  // namespace
