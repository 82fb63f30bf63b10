// Journey: the category tab. The hot page of a game category picked from the side menu leads to an app's
// detail; a topic is followed from its swiped-open row and an album kept from its card; both then stand
// on the favourites page, whose album row opens the album as kept, are still there after a restart, and
// leave it again by the row's delete button and the album's keep button.
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

#include "App/MasterViewController.h"
#include "Model/AppInfoLite.h"
#include "Model/AppSubjects.h"
#include "Model/Attention.h"
#include "Platform/Ui/NavigationController.h"
#include "Service/AppGlobal.h"
#include "UI/Category/Album/UIAlbumTableView.h"
#include "UI/Category/Attention/AttentionCell.h"
#include "UI/Category/CategoryAppDetailVC.h"
#include "UI/List/UIAppListView.h"
#include "UI/Widgets/HUDView.h"
#include "support/JourneyFixture.h"

namespace {

using testsupport::PortalSim;
using testsupport::waitUntil;

class CategoryJourney : public journey::JourneyTest {
protected:
    // Every view of a kind on screen, top of the screen first.
    template <class T>
    QList<T*> visibleOfKind() const {
        QList<T*> out;
        for (ui::View* v : visibleViews()) {
            if (auto* found = qobject_cast<T*>(v)) out.append(found);
        }
        std::sort(out.begin(), out.end(), [](T* a, T* b) {
            return a->convertRectToView(a->bounds(), nullptr).top() < b->convertRectToView(b->bounds(), nullptr).top();
        });
        return out;
    }
    // The title of the navigation bar on screen: the bar draws a plain title itself, not as a label.
    QString barTitle() const {
        auto* bar = findVisible<ui::NavigationBar>();
        return bar && bar->topItem() && bar->titleArea() && visibleViews().contains(bar->titleArea())
                   ? bar->topItem()->title()
                   : QString();
    }
    // Whether a logged request to the endpoint carried all these field values.
    bool sent(const QString& endpoint, const QList<QPair<QString, QString>>& fields) const {
        for (const QJsonValue& entry : sim.requestsTo(endpoint)) {
            const bool all = std::all_of(fields.begin(), fields.end(), [&](const auto& f) {
                return PortalSim::fieldValue(entry.toObject(), f.first) == f.second;
            });
            if (all) return true;
        }
        return false;
    }
    static QStringList ids(const auto& records) {
        QStringList out;
        for (const auto& r : records) out << r->ID;
        return out;
    }
};

TEST_F(CategoryJourney, AHotGameOpensAndAFollowedTopicAndAKeptAlbumStandOnTheFavouritesPage) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());

    // The all-apps page lists the portal's groups; its guide shows once over it.
    ASSERT_TRUE(tapTab(MasterViewController::kCategoryTab));
    ASSERT_TRUE(waitForRequests(QStringLiteral("ClientCategoryByJson.ashx")));
    ASSERT_TRUE(closeGuide());
    ASSERT_TRUE(waitForText(QStringLiteral("游戏"))) << describeScreen().toStdString();
    for (const char* text : {"全部应用", "合辑", "收藏", "热门关注", "网游"})
        EXPECT_TRUE(findText(QString::fromUtf8(text))) << text;
    // The two sub-category menus follow the first reply.
    EXPECT_TRUE(waitUntil([&] {
        return sent(QStringLiteral("Categorybyjson.ashx"), {{QStringLiteral("type"), QStringLiteral("Game")}}) &&
               sent(QStringLiteral("Categorybyjson.ashx"), {{QStringLiteral("type"), QStringLiteral("Soft")}});
    }, 10000));
    EXPECT_TRUE(seeStep(QStringLiteral("all-apps")));

    // The games: three pages under their bar, the menu button for the sub-categories.
    ASSERT_TRUE(tapText(QStringLiteral("游戏")));
    ASSERT_TRUE(waitUntil([&] { return barTitle() == QStringLiteral("全部游戏"); }, 5000)) << barTitle().toStdString();
    for (const char* text : {"全部", "热门推荐", "周榜", "分类"}) EXPECT_TRUE(findText(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(waitUntil([&] {
        return sent(QStringLiteral("applistbyjson.ashx"), {{QStringLiteral("category"), QStringLiteral("games")},
                                                          {QStringLiteral("tag"), QStringLiteral("recommend")},
                                                          {QStringLiteral("order"), QStringLiteral("hot")}});
    }, 10000));

    // "分类" slides the sub-categories in; picking one retitles the screen and reloads its pages. The bar
    // takes its taps once the screen has slid in.
    waitForStill();
    ASSERT_TRUE(tapText(QStringLiteral("分类")));
    ASSERT_TRUE(waitForText(QStringLiteral("冒险"))) << describeScreen().toStdString();
    EXPECT_TRUE(findText(QStringLiteral("全部游戏"))) << "the menu's all-games entry";
    EXPECT_TRUE(findText(QStringLiteral("返回"))) << "the back button closes the menu while it is open";
    EXPECT_TRUE(seeStep(QStringLiteral("games-menu")));
    ASSERT_TRUE(tapText(QStringLiteral("冒险")));
    ASSERT_TRUE(waitUntil([&] { return barTitle() == QStringLiteral("冒险"); }, 5000)) << barTitle().toStdString();
    ASSERT_TRUE(waitForText(QStringLiteral("游戏"))) << "the back button names the group again";
    ASSERT_TRUE(tapText(QStringLiteral("热门推荐")));
    EXPECT_TRUE(waitUntil([&] {
        return sent(QStringLiteral("applistbyjson.ashx"), {{QStringLiteral("category"), QStringLiteral("adventure")},
                                                          {QStringLiteral("tag"), QStringLiteral("recommend")},
                                                          {QStringLiteral("order"), QStringLiteral("hot")}});
    }, 10000));
    std::shared_ptr<AppInfoLite> hot;
    ASSERT_TRUE(waitUntil([&] {
        auto* page = findVisible<CategoryAppAll>();
        if (!page || !page->listView()) return false;
        const auto& rows = page->listView()->listSource();
        if (rows.isEmpty() || !std::all_of(rows.begin(), rows.end(), [](const auto& app) {
                return app->categoryName == QStringLiteral("冒险");
            }))
            return false;
        hot = rows.first();
        return findText(hot->name).has_value();
    }, 15000)) << describeScreen().toStdString();
    EXPECT_FALSE(findText(QStringLiteral("动作"))) << "the menu has closed";
    EXPECT_TRUE(seeStep(QStringLiteral("adventure-hot-page")));

    // A hot game opens its detail over the tab window; the detail's guide shows the first time.
    const int detailsBefore = requestCount(QStringLiteral("AppInfoByJson.ashx"));
    ASSERT_TRUE(tapText(hot->name));
    ASSERT_TRUE(waitForRequests(QStringLiteral("AppInfoByJson.ashx"), detailsBefore + 1));
    EXPECT_EQ(PortalSim::fieldValue(lastRequest(QStringLiteral("AppInfoByJson.ashx")), QStringLiteral("id")),
              QString::number(hot->ID));
    ASSERT_TRUE(closeGuide());
    ASSERT_TRUE(waitForText(QStringLiteral("免费下载"))) << describeScreen().toStdString();
    EXPECT_TRUE(findText(hot->name)) << "the detail's header names the app";
    EXPECT_TRUE(seeStep(QStringLiteral("hot-game-detail")));
    ASSERT_TRUE(tapText(QStringLiteral("返回")));
    ASSERT_TRUE(waitForTextGone(QStringLiteral("免费下载")));

    // Back to the groups, on to the hot topics.
    ASSERT_TRUE(waitForText(QStringLiteral("游戏")));
    ASSERT_TRUE(tapText(QStringLiteral("游戏")));
    ASSERT_TRUE(waitForTextGone(QStringLiteral("热门推荐")));
    ASSERT_TRUE(tapText(QStringLiteral("热门关注")));
    ASSERT_TRUE(waitForRequests(QStringLiteral("TagGroupByJson.ashx")));
    ASSERT_TRUE(closeGuide());
    AttentionCell* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        const QList<AttentionCell*> rows = visibleOfKind<AttentionCell>();
        row = rows.isEmpty() ? nullptr : rows.first();
        return row && row->attention() && findText(row->attention()->name).has_value();
    }, 10000)) << describeScreen().toStdString();
    EXPECT_TRUE(findText(QStringLiteral("类别"))) << "the back button names the tab";
    EXPECT_EQ(barTitle(), QStringLiteral("热门关注"));
    const std::shared_ptr<Attention> topic = row->attention();
    EXPECT_FALSE(topic->isAttention);
    EXPECT_TRUE(seeStep(QStringLiteral("hot-topics")));

    // A swipe to the left opens the row on its follow button; the button follows the topic.
    const QRectF rect = row->convertRectToView(row->bounds(), nullptr);
    drag(QPointF(rect.right() - 30, rect.center().y()), QPointF(rect.left() + 40, rect.center().y()), 6, 16);
    settle();
    ASSERT_TRUE(row->isOpen()) << "the swipe did not open the row";
    ASSERT_TRUE(waitUntil([&] { return visibleViews().contains(row->btnAttention); }, 3000));
    EXPECT_TRUE(seeStep(QStringLiteral("topic-swiped-open")));
    ASSERT_TRUE(tapView(row->btnAttention));
    EXPECT_TRUE(topic->isAttention);
    EXPECT_EQ(ids(AppGlobal::getCurrentAttentions()), QStringList{topic->ID});
    EXPECT_TRUE(seeStep(QStringLiteral("topic-followed")));

    // The albums page: its guide, then the cards; the first card's keep button keeps its album.
    ASSERT_TRUE(tapText(QStringLiteral("类别")));
    ASSERT_TRUE(waitForTextGone(QStringLiteral("类别")));
    const int albumListsBefore = requestCount(QStringLiteral("Subjectbyjson.ashx"));
    ASSERT_TRUE(tapText(QStringLiteral("合辑")));
    ASSERT_TRUE(closeGuide());
    EXPECT_GE(requestCount(QStringLiteral("Subjectbyjson.ashx")), std::max(albumListsBefore, 1));
    AlbumCell* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (AlbumCell* c : visibleOfKind<AlbumCell>()) {
            if (c->album() && findText(c->album()->Name).has_value()) {
                card = c;
                return true;
            }
        }
        return false;
    }, 10000)) << describeScreen().toStdString();
    const std::shared_ptr<AppSubjects> album = card->album();
    EXPECT_FALSE(album->isKeeped);
    EXPECT_TRUE(seeStep(QStringLiteral("albums")));
    ASSERT_TRUE(tapView(card->btnKeep));
    EXPECT_TRUE(album->isKeeped);
    EXPECT_EQ(ids(AppGlobal::getCurrentAlbums()), QStringList{album->ID});
    EXPECT_TRUE(seeStep(QStringLiteral("album-kept")));

    // The favourites page holds both, each under its header, with nothing asked of the portal.
    const int requestsBefore = sim.requestLog().size();
    ASSERT_TRUE(tapText(QStringLiteral("收藏")));
    ASSERT_TRUE(closeGuide()) << "a followed topic brings the favourites guide";
    ASSERT_TRUE(waitForText(QStringLiteral("合辑收藏"))) << describeScreen().toStdString();
    EXPECT_TRUE(findText(QStringLiteral("热门关注")));
    EXPECT_TRUE(findText(topic->name)) << describeScreen().toStdString();
    EXPECT_TRUE(findText(album->Name)) << describeScreen().toStdString();
    EXPECT_LT(findText(topic->name)->rect.top(), findText(QStringLiteral("合辑收藏"))->rect.top());
    EXPECT_GT(findText(album->Name)->rect.top(), findText(QStringLiteral("合辑收藏"))->rect.top());
    EXPECT_EQ(sim.requestLog().size(), requestsBefore);
    EXPECT_TRUE(seeStep(QStringLiteral("favourites")));

    // The kept album opens from there, titled as kept, its back button naming the favourites.
    ASSERT_TRUE(tapText(album->Name));
    ASSERT_TRUE(waitForText(QStringLiteral("已收藏"))) << describeScreen().toStdString();
    EXPECT_TRUE(findText(QStringLiteral("收藏"))) << "the back button";
    EXPECT_TRUE(waitUntil([&] {
        return sent(QStringLiteral("SubjectDetailbyjson.ashx"), {{QStringLiteral("SubjectId"), album->ID}});
    }, 10000)) << "the album's apps are asked for";
    EXPECT_TRUE(seeStep(QStringLiteral("kept-album")));

    // Both stay on the device: after a restart the favourites page shows them again, its guide not twice.
    quitClient();
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(tapTab(MasterViewController::kCategoryTab));
    ASSERT_TRUE(waitForText(QStringLiteral("收藏")));
    ASSERT_TRUE(tapText(QStringLiteral("收藏")));
    ASSERT_TRUE(waitForText(QStringLiteral("合辑收藏"))) << describeScreen().toStdString();
    EXPECT_TRUE(findText(topic->name)) << describeScreen().toStdString();
    EXPECT_TRUE(findText(album->Name)) << describeScreen().toStdString();
    EXPECT_EQ(findVisible<HUDView>(), nullptr) << "each guide shows once in the app's life";
    EXPECT_EQ(ids(AppGlobal::getCurrentAttentions()), QStringList{topic->ID});
    EXPECT_EQ(ids(AppGlobal::getCurrentAlbums()), QStringList{album->ID});
    EXPECT_TRUE(seeStep(QStringLiteral("favourites-after-restart")));

    // Letting go from there: the topic by its row's delete button, the album on its own screen.
    AttentionCell* followed = nullptr;
    for (AttentionCell* c : visibleOfKind<AttentionCell>()) {
        if (c->attention() && c->attention()->ID == topic->ID) followed = c;
    }
    ASSERT_TRUE(followed);
    const QRectF followedRect = followed->convertRectToView(followed->bounds(), nullptr);
    // A swipe is a quick move: on a busy machine its moves can come too late to count as one, and the
    // player swipes again.
    for (QDeadlineTimer deadline(60000); !followed->isOpen() && !deadline.hasExpired();) {
        drag(QPointF(followedRect.right() - 30, followedRect.center().y()),
             QPointF(followedRect.left() + 40, followedRect.center().y()), 3, 16);
        settle();
    }
    ASSERT_TRUE(followed->isOpen()) << "the swipe did not open the row";
    ASSERT_TRUE(tapView(followed->btnAttention));
    ASSERT_TRUE(waitForTextGone(topic->name)) << describeScreen().toStdString();
    EXPECT_TRUE(AppGlobal::getCurrentAttentions().isEmpty());
    EXPECT_TRUE(findText(QStringLiteral("热门关注"))) << "the empty section keeps its header";
    ASSERT_TRUE(tapText(album->Name));
    ASSERT_TRUE(waitForText(QStringLiteral("已收藏"))) << describeScreen().toStdString();
    waitForStill();
    ASSERT_TRUE(tapText(QStringLiteral("已收藏")));
    ASSERT_TRUE(waitForTextGone(QStringLiteral("已收藏")));
    EXPECT_TRUE(AppGlobal::getCurrentAlbums().isEmpty());
    // Two buttons read "收藏" now: the keep button on the right and the back button on the left.
    QList<journey::SeenText> named;
    for (const journey::SeenText& t : visibleTexts()) {
        if (t.text == QStringLiteral("收藏")) named.append(t);
    }
    ASSERT_EQ(named.size(), 2) << describeScreen().toStdString();
    const journey::SeenText back = named[0].rect.left() < named[1].rect.left() ? named[0] : named[1];
    ASSERT_TRUE(tapView(back.view));
    ASSERT_TRUE(waitForText(QStringLiteral("合辑收藏"))) << describeScreen().toStdString();
    EXPECT_FALSE(findText(album->Name)) << describeScreen().toStdString();
    EXPECT_TRUE(findText(QStringLiteral("热门关注")));
    EXPECT_TRUE(seeStep(QStringLiteral("favourites-emptied")));
}

}  // namespace
