// Journey: a guide. An app found by name opens its detail; the related tab lists its guide, which opens
// in the article screen (a web page between native bars) with the portal's picture, follows the finger up
// and down, turns to its second page and back, and takes a comment posted from the panel that slides up.
//
// The stand-in catalogue (its default seed) gives 天天麻将2 (ID 1011) one guide, article 5008, of three
// pages.
#include <QJsonObject>

#include "App/MasterViewController.h"
#include "Model/AppInfoLite.h"
#include "Platform/Ui/TextView.h"
#include "Platform/Ui/WebView.h"
#include "UI/News/DetailController.h"
#include "UI/Search/CustomTextField.h"
#include "UI/Search/UITAppLiteListView.h"
#include "support/JourneyFixture.h"

namespace {

using testsupport::PortalSim;
using testsupport::waitUntil;

const QString kApp = QStringLiteral("天天麻将2");
const QString kGuideTitle = QStringLiteral("《天天麻将2》攻略：新手入门指南");
constexpr int kAppId = 1011;
constexpr int kGuideId = 5008;

class ArticleJourney : public journey::JourneyTest {
protected:
    // The article screen on show; null when none.
    DetailController* articleScreen() const {
        auto* web = findVisible<ui::WebView>();
        return web ? qobject_cast<DetailController*>(web->viewController()) : nullptr;
    }
    // What the page in the article's web view shows, by a script run in it.
    static QString pageText(DetailController* screen, const QString& script) {
        return screen->webView()->evaluateJavaScriptAndWait(script).value_or(QStringLiteral("<no answer>"));
    }
    // Waits until the page loaded in the web view shows the text.
    static bool pageShows(DetailController* screen, const QString& text) {
        return waitUntil(
            [&] {
                if (screen->isRequestRunning() || screen->webView()->isLoading()) return false;
                return pageText(screen, QStringLiteral("document.body ? document.body.innerText : ''")).contains(text);
            },
            20000);
    }
    QString articleField(const char* name) const {
        return PortalSim::fieldValue(lastRequest(QStringLiteral("NewsInfoByJson.ashx")), QString::fromLatin1(name));
    }
};

TEST_F(ArticleJourney, AGuideFromTheRelatedTabTurnsAPageAndTakesAComment) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());

    // The app, found by its name.
    ASSERT_TRUE(tapTab(MasterViewController::kSearchTab));
    auto* field = findVisible<CustomTextField>();
    ASSERT_TRUE(field);
    ASSERT_TRUE(tapView(field));
    typeText(kApp);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitForRequests(QStringLiteral("applistbyjson.ashx")));
    ASSERT_TRUE(waitUntil([&] {
        auto* list = findVisible<UITAppLiteListView>();
        return list && !list->dataIsLoading() && findText(kApp).has_value();
    }, 15000)) << describeScreen().toStdString();
    ASSERT_TRUE(tapText(kApp));
    ASSERT_TRUE(waitForRequests(QStringLiteral("AppInfoByJson.ashx")));
    EXPECT_EQ(PortalSim::fieldValue(lastRequest(QStringLiteral("AppInfoByJson.ashx")), QStringLiteral("id")),
              QString::number(kAppId));
    ASSERT_TRUE(closeGuide());
    ASSERT_TRUE(waitForText(QStringLiteral("免费下载"))) << describeScreen().toStdString();

    // The related tab: the app's guide under its header, then the developer's apps and the albums.
    ASSERT_TRUE(waitForRequests(QStringLiteral("NewsListByJson.ashx")));
    EXPECT_EQ(PortalSim::fieldValue(lastRequest(QStringLiteral("NewsListByJson.ashx")), QStringLiteral("appid")),
              QString::number(kAppId));
    ASSERT_TRUE(tapText(QStringLiteral("相关")));
    ASSERT_TRUE(waitForText(kGuideTitle)) << describeScreen().toStdString();
    EXPECT_TRUE(findText(QStringLiteral("攻略：")));
    EXPECT_FALSE(findText(QStringLiteral("评测："))) << "the app has no review";
    EXPECT_TRUE(findText(QStringLiteral("开发商相关应用"))) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("related-tab")));

    // The guide: asked of the news folder by its ID, filled into the page, the native bar around it.
    const int articlesBefore = requestCount(QStringLiteral("NewsInfoByJson.ashx"));
    ASSERT_TRUE(tapText(kGuideTitle));
    ASSERT_TRUE(waitForRequests(QStringLiteral("NewsInfoByJson.ashx"), articlesBefore + 1));
    const QJsonObject asked = lastRequest(QStringLiteral("NewsInfoByJson.ashx"));
    EXPECT_EQ(asked.value(QStringLiteral("folder")).toString(), QStringLiteral("API-NEWS"));
    EXPECT_EQ(PortalSim::fieldNames(asked), QStringList{QStringLiteral("ID")});
    EXPECT_EQ(articleField("ID"), QString::number(kGuideId));
    DetailController* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = articleScreen()) != nullptr; }, 5000));
    ASSERT_TRUE(pageShows(screen, QStringLiteral("攻略第1页：《天天麻将2》")))
        << pageText(screen, QStringLiteral("document.body ? document.body.innerText : ''")).toStdString();
    EXPECT_EQ(pageText(screen, QStringLiteral("document.querySelector('.title').textContent")), kGuideTitle);
    EXPECT_TRUE(pageText(screen, QStringLiteral("document.querySelector('.meta').innerText")).contains(QStringLiteral("攻略")));
    EXPECT_TRUE(pageText(screen, QStringLiteral("document.querySelector('.app').innerText")).contains(kApp));
    // The guide's picture is the portal's own, so it loads.
    EXPECT_TRUE(waitUntil([&] {
        return pageText(screen, QStringLiteral("(function(){var i=document.querySelector('.content img');"
                                               "return i && i.complete ? String(i.naturalWidth) : '0';})()"))
                   .toInt() > 0;
    }, 20000)) << screen->shownHtml().toStdString();
    EXPECT_FALSE(screen->shownHtml().contains(QStringLiteral("&nbsp;")));
    EXPECT_TRUE(screen->shownHtml().contains(QStringLiteral("width2=")));
    EXPECT_EQ(screen->totalPage(), 3);
    for (const char* text : {"详情", "分享", "评论"}) EXPECT_TRUE(findText(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(visibleViews().contains(screen->nextButton())) << "the next-page button shows";
    EXPECT_FALSE(visibleViews().contains(screen->preButton())) << "no previous page on the first";
    EXPECT_TRUE(seeStep(QStringLiteral("guide-page-1")));

    // The finger drags the page up and back down (resting before it lifts, so that no fling carries the
    // page on); no text is selected on the way.
    ui::WebView* web = screen->webView();
    const auto scrollY = [&] {
        return pageText(screen, QStringLiteral("String(window.scrollY)")).toDouble();
    };
    const QPointF middle = web->convertPointToView(web->bounds().center(), nullptr);
    drag(middle + QPointF(0, 60), middle - QPointF(0, 60), 12, 16, 150);
    EXPECT_TRUE(waitUntil([&] { return scrollY() >= 60; }, 10000)) << scrollY();
    EXPECT_EQ(pageText(screen, QStringLiteral("window.getSelection().toString()")), QString());
    EXPECT_TRUE(seeStep(QStringLiteral("guide-dragged-up")));
    const qreal up = scrollY();
    drag(middle - QPointF(0, 60), middle + QPointF(0, 60), 12, 16, 150);
    EXPECT_TRUE(waitUntil([&] { return scrollY() <= up / 2; }, 10000)) << up << " " << scrollY();
    EXPECT_EQ(pageText(screen, QStringLiteral("window.getSelection().toString()")), QString());

    // The next page: only its body is asked for and replaces the first's, the title stays.
    ASSERT_TRUE(tapView(screen->nextButton()));
    ASSERT_TRUE(waitForRequests(QStringLiteral("NewsInfoByJson.ashx"), articlesBefore + 2));
    EXPECT_EQ(articleField("ID"), QString::number(kGuideId));
    EXPECT_EQ(articleField("type"), QStringLiteral("pageData"));
    EXPECT_EQ(articleField("pageNum"), QStringLiteral("2"));
    ASSERT_TRUE(pageShows(screen, QStringLiteral("攻略第2页：《天天麻将2》")));
    EXPECT_FALSE(pageText(screen, QStringLiteral("document.body.innerText")).contains(QStringLiteral("攻略第1页")));
    EXPECT_EQ(pageText(screen, QStringLiteral("document.querySelector('.title').textContent")), kGuideTitle);
    EXPECT_TRUE(visibleViews().contains(screen->preButton()));
    EXPECT_TRUE(visibleViews().contains(screen->nextButton())) << "a third page follows";
    EXPECT_TRUE(seeStep(QStringLiteral("guide-page-2")));

    // Back to the first page: the whole article is asked for again.
    ASSERT_TRUE(tapView(screen->preButton()));
    ASSERT_TRUE(waitForRequests(QStringLiteral("NewsInfoByJson.ashx"), articlesBefore + 3));
    EXPECT_EQ(PortalSim::fieldNames(lastRequest(QStringLiteral("NewsInfoByJson.ashx"))), QStringList{QStringLiteral("ID")});
    ASSERT_TRUE(pageShows(screen, QStringLiteral("攻略第1页：《天天麻将2》")));
    EXPECT_FALSE(visibleViews().contains(screen->preButton()));
    EXPECT_TRUE(visibleViews().contains(screen->nextButton()));

    // The share panel slides up with its services and goes again.
    ASSERT_TRUE(tapText(QStringLiteral("分享")));
    ASSERT_TRUE(waitForText(QStringLiteral("分享到")));
    for (const char* text : {"新浪微博", "腾讯微博", "复制链接"}) EXPECT_TRUE(findText(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(seeStep(QStringLiteral("share-panel")));
    ASSERT_TRUE(tapText(QStringLiteral("取消")));
    ASSERT_TRUE(waitForTextGone(QStringLiteral("分享到")));

    // A comment: the panel slides up on "评论" with the text view ready; "发表" posts it.
    ASSERT_TRUE(tapText(QStringLiteral("评论")));
    ASSERT_TRUE(waitForText(QStringLiteral("发表评论"))) << describeScreen().toStdString();
    EXPECT_TRUE(findText(QStringLiteral("发表")));
    const QString comment = QStringLiteral("新手必看，第二章的隐藏关卡很有用");
    typeText(comment);
    ASSERT_EQ(screen->viewComment()->textViewComment()->text(), comment);
    EXPECT_TRUE(seeStep(QStringLiteral("comment-typed")));
    const int commentsBefore = requestCount(QStringLiteral("AddCommentByJson.ashx"));
    ASSERT_TRUE(tapText(QStringLiteral("发表")));
    ASSERT_TRUE(waitForRequests(QStringLiteral("AddCommentByJson.ashx"), commentsBefore + 1));
    const QJsonObject posted = lastRequest(QStringLiteral("AddCommentByJson.ashx"));
    EXPECT_EQ(PortalSim::fieldValue(posted, QStringLiteral("Content")), comment);
    EXPECT_EQ(PortalSim::fieldValue(posted, QStringLiteral("newsid")), QString::number(kGuideId));
    EXPECT_EQ(PortalSim::fieldValue(posted, QStringLiteral("client")), QStringLiteral("iphone"));
    ASSERT_TRUE(waitForText(QStringLiteral("亲，评论成功..."))) << describeScreen().toStdString();
    EXPECT_EQ(screen->viewComment()->textViewComment()->text(), QString()) << "a posted comment leaves the box";
    EXPECT_TRUE(seeStep(QStringLiteral("comment-posted")));

    // "取消" lets the panel go; "详情" leads back to the detail's related tab, and "返回" out of it.
    ASSERT_TRUE(tapText(QStringLiteral("取消")));
    ASSERT_TRUE(waitForTextGone(QStringLiteral("发表评论")));
    ASSERT_TRUE(tapText(QStringLiteral("详情")));
    ASSERT_TRUE(waitForText(kGuideTitle)) << describeScreen().toStdString();
    EXPECT_EQ(articleScreen(), nullptr);
    EXPECT_TRUE(findText(QStringLiteral("免费下载")));
    // The bar takes no tap while the article slides away.
    waitForStill();
    ASSERT_TRUE(tapText(QStringLiteral("返回")));
    ASSERT_TRUE(waitForTextGone(QStringLiteral("免费下载")));
    EXPECT_TRUE(findText(kApp)) << "back on the search results";
}

}  // namespace
