// The app detail screen against the stand-in portal: the detail request and page view, the download
// addresses and what each choice queues, the related tab's rows and what they open, comment paging,
// posting and up-votes, the video road, and closing without leftovers.
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "DetailFixture.h"
#include "Model/AppDetailInfo.h"
#include "Model/AppInfoLite.h"
#include "Model/AppSubjects.h"
#include "Platform/Media/MoviePlayer.h"
#include "UI/Manage/ManageViewController.h"
#include "UI/Widgets/UISegmentedBar.h"

namespace {

using namespace detailtest;
using platform::services::ShareClient;

// Adds nothing to DetailTest. Each test here reads what was requested from sim's log, shows
// screens through openDetail or screenRoutes, and moves the clock with settle, advance and
// waitUntil.
class DetailIt : public DetailTest {};

// Ids by what the portal lists for their download addresses (see the sim's catalogue).
constexpr int kOneAddress = 1007;     // only an older extra package: the detail's own stays alone
// OneAddressQueuesAtOnceAndSeveralOfferAMenu expects two address entries for this id, so a menu of
// two items.
constexpr int kTwoAddresses = 1004;   // one more package of this version
// Three entries remain for this id, so the menu has three items. The first entry is named as the
// plain package, and its address equals the detail's IpaUrl.
constexpr int kThreeAddresses = 1002; // two more, and an iPad, an old and a store entry left out

// Checks the request that fetches the detail field by field. It then checks the page-view and
// address requests that follow it, and repeats the fetch with the save-band setting on to see the
// ishd field flip from 1 to 0.
TEST_F(DetailIt, TheDetailRequestAndThePageViewCarryTheirFields) {
    AppDetailViewController* d = openDetail(kOneAddress);
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->bindApp());
    const QJsonArray details = sim.requestsTo(QStringLiteral("AppInfoByJson.ashx"));
    ASSERT_EQ(details.size(), 1);
    const QJsonObject request = details.first().toObject();
    // fieldNames is compared as an ordered list, so a reordered request fails here even when every
    // value is right.
    EXPECT_EQ(PortalSim::fieldNames(request),
              (QStringList{"id", "ishd", "version", "channel", "random"}));
    EXPECT_EQ(PortalSim::fieldValue(request, "id"), QString::number(kOneAddress));
    EXPECT_EQ(PortalSim::fieldValue(request, "ishd"), QStringLiteral("1"));
    EXPECT_EQ(PortalSim::fieldValue(request, "version"), QStringLiteral("400"));
    EXPECT_EQ(PortalSim::fieldValue(request, "channel"), QStringLiteral("EG_WGZHQH_5351"));
    // random changes on each request, so only its form is checked: it must parse as a 64-bit
    // integer.
    bool number = false;
    PortalSim::fieldValue(request, "random").toLongLong(&number);
    EXPECT_TRUE(number);
    // The page-view request is sent only after the detail, so the log is polled until it shows up.
    // Reading it at once could find nothing.
    ASSERT_TRUE(waitUntil([&] { return !sim.requestsTo(QStringLiteral("PV.ashx")).isEmpty(); }));
    EXPECT_EQ(PortalSim::fieldValue(sim.requestsTo(QStringLiteral("PV.ashx")).first().toObject(), "AppId"),
              QString::number(kOneAddress));
    const QJsonArray addresses = sim.requestsTo(QStringLiteral("appdownloadlistbyjson.ashx"));
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_EQ(PortalSim::fieldValue(addresses.first().toObject(), "id"), QString::number(kOneAddress));

    // Shown once the reply is there: header with the titles, the panel gone.
    EXPECT_FALSE(d->header()->isHidden());
    EXPECT_EQ(d->header()->titleView->text(), d->bindApp()->Name);
    EXPECT_EQ(d->header()->enTitleView->text(), d->bindApp()->EnglishName);
    EXPECT_TRUE(d->loadingMask()->isHidden());
    // The first detail is closed and its timers drained so that the second open below starts from
    // a window with no detail on it.
    d->removeFromWindow();
    settle();

    // The save-band setting asks for low-quality pictures.
    AppSetting::sharedSetting().setSaveNetworkBand(true);
    // The log is cleared after the setting changes, so the single request counted next belongs
    // only to the second open.
    sim.clearLog();
    ASSERT_TRUE(openDetail(kOneAddress));
    // Exactly one detail request is expected, so the closed controller must not have asked again
    // after the log was cleared.
    ASSERT_EQ(sim.requestsTo(QStringLiteral("AppInfoByJson.ashx")).size(), 1);
    EXPECT_EQ(PortalSim::fieldValue(sim.requestsTo(QStringLiteral("AppInfoByJson.ashx")).first().toObject(), "ishd"),
              QStringLiteral("0"));
}

// Opened from a list record while the detail reply is held back 600 ms. Until it arrives, only the
// loading panel shows, and the tabs stay hidden.
TEST_F(DetailIt, OpenedWithARecordTheHeaderWaitsUnderThePanelForTheDetail) {
    auto record = std::make_shared<AppInfoLite>();
    record->ID = kTwoAddresses;
    record->name = QStringLiteral("列表里的名字");
    record->englishName = QStringLiteral("Name In The List");
    // count 1 limits the delay to the next detail request. The later makeAppDetail request at the
    // end of this test is served without delay.
    sim.setFault({{"path", "AppInfoByJson.ashx"}, {"delayMs", 600}, {"count", 1}});
    screenRoutes().showAppDetailWithApp(record, QStringLiteral("not read"));
    settle();
    AppDetailViewController* d = detail();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->appID(), kTwoAddresses);
    EXPECT_TRUE(d->header()->isHidden());
    EXPECT_FALSE(d->loadingMask()->isHidden());
    // The panel is in its loading look, not its failed look, while the delayed reply is still
    // pending.
    EXPECT_FALSE(d->loadingMask()->showFailed());
    EXPECT_TRUE(d->relateView()->isHidden());
    EXPECT_TRUE(d->commentView()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return d->bindApp() != nullptr; }, 8000));
    EXPECT_FALSE(d->header()->isHidden());
    EXPECT_EQ(d->header()->titleView->text(), d->bindApp()->Name);
    // The title comes from the portal's reply, not from the record's name. Both are set to
    // different text so that a title taken from the record would fail here.
    EXPECT_NE(d->bindApp()->Name, record->name);

    // The bound controller a list pushes on its own stack asks for its detail at once.
    sim.clearLog();
    // makeAppDetail builds the controller without showing it, and the test deletes it itself
    // further down. The log must still gain exactly one detail request.
    ui::ViewController* pushed = screenRoutes().makeAppDetail(record);
    ASSERT_TRUE(qobject_cast<AppDetailViewController*>(pushed));
    ASSERT_TRUE(waitUntil([&] { return sim.requestsTo("AppInfoByJson.ashx").size() == 1; }));
    delete pushed;
}

// Each fault covers only one request. The retry's request is therefore answered normally, though
// slowed by the delay fault set before the retry.
TEST_F(DetailIt, AFailedDetailShowsRetryWhichAsksAgain) {
    // An error page, and a reply that is no record: both are failures.
    const QList<QJsonObject> faults{{{"path", "AppInfoByJson.ashx"}, {"errorStatus", 500}, {"count", 1}},
                                    {{"path", "AppInfoByJson.ashx"}, {"malformedBody", true}, {"count", 1}}};
    // Each case clears the log and the toasts first, so the counts and toast lists below see only
    // that case.
    for (const QJsonObject& fault : faults) {
        SCOPED_TRACE(QJsonDocument(fault).toJson().toStdString());
        sim.clearLog();
        clearToasts();
        sim.setFault(fault);
        AppDetailViewController* d = openDetail(kOneAddress, false);
        ASSERT_TRUE(d);
        ASSERT_TRUE(waitUntil([&] { return d->loadingMask()->showFailed(); }));
        EXPECT_FALSE(d->loadingMask()->isHidden());
        EXPECT_TRUE(d->header()->isHidden());
        EXPECT_EQ(d->bindApp(), nullptr);
        // With no record bound, the download action gives only the same toast as a tap made before
        // the addresses arrive.
        d->downloadAppButtonTapped();
        EXPECT_EQ(toasts(), QStringList{QStringLiteral("正在获取下载地址中...")});

        // Retry: the loading look, then the detail.
        sim.setFault({{"path", "AppInfoByJson.ashx"}, {"delayMs", 300}, {"count", 1}});
        tap(d->loadingMask()->failedView()->retryButton);
        EXPECT_FALSE(d->loadingMask()->showFailed());
        EXPECT_FALSE(d->loadingMask()->isHidden());
        ASSERT_TRUE(waitUntil([&] { return d->bindApp() != nullptr; }, 8000));
        // The failed request and the retry: two in a log cleared at the start of the case.
        EXPECT_EQ(sim.requestsTo(QStringLiteral("AppInfoByJson.ashx")).size(), 2);
        EXPECT_TRUE(d->loadingMask()->isHidden());
        EXPECT_FALSE(d->header()->isHidden());
        d->removeFromWindow();
        settle();
    }
}

TEST_F(DetailIt, OneAddressQueuesAtOnceAndSeveralOfferAMenu) {
    // menuItems 0 means the download is queued at once with no menu. choice is the menu index
    // tapped when there is a menu.
    struct Case {
        int id;
        int menuItems;  // 0: no menu
        int choice;
    };
    // kThreeAddresses runs twice, so that for the same id both the first entry, with the plain
    // name, and a later entry, with a suffixed name, are queued.
    for (const Case& c : {Case{kOneAddress, 0, 0}, Case{kTwoAddresses, 2, 1}, Case{kThreeAddresses, 3, 2},
                          Case{kThreeAddresses, 3, 0}}) {
        SCOPED_TRACE(c.id);
        // The download queue is shared between cases, so it is emptied first. queued() then holds
        // only this case's download.
        TDownloadQueue::sharedQueue().cancelAll();
        AppDetailViewController* d = openDetail(c.id);
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->addressDownloaded());
        const auto app = d->bindApp();
        // An app with one address still has one entry. For example, menuItems 0 gives max(1, 0) =
        // 1 entry, and menuItems 3 gives 3.
        ASSERT_EQ(d->address().size(), std::max(1, c.menuItems));
        EXPECT_EQ(d->address().first().value("Name").toString(), QStringLiteral("普通版"));
        EXPECT_EQ(d->address().first().value("Address").toString(), app->IpaUrl);
        for (const QVariantMap& a : d->address()) {
            const QString url = a.value("Address").toString();
            EXPECT_TRUE(url.startsWith("http://")) << url.toStdString();
        }

        tap(d->downloadButton());
        if (c.menuItems == 0) {
            EXPECT_EQ(ui::PopupMenu::currentMenu(), nullptr);
            ASSERT_EQ(queued().size(), 1);
            EXPECT_EQ(queued().first()->name, app->Name);
            EXPECT_EQ(queued().first()->ipaUrl, app->IpaUrl);
        } else {
            ASSERT_EQ(menuTitles().size(), c.menuItems);
            EXPECT_EQ(menuTitles().first(), QStringLiteral("普通版"));
            EXPECT_TRUE(queued().isEmpty()) << "nothing queued before a choice";
            ui::PopupMenu* menu = ui::PopupMenu::currentMenu();
            // The menu stands over the download button in the bottom bar.
            EXPECT_LE(menu->panel()->frame().bottom(), d->view()->bounds().height() - 44);
            tap(menu->itemButton(c.choice));
            ASSERT_EQ(queued().size(), 1);
            const QVariantMap chosen = d->address().at(c.choice);
            // Choice 0 queues under the app's own name. Any other choice appends a space and the
            // entry's Name: for an app "Foo" and an entry "Bar", the queued name is "Foo Bar".
            EXPECT_EQ(queued().first()->name,
                      c.choice == 0 ? app->Name : app->Name + " " + chosen.value("Name").toString());
            EXPECT_EQ(queued().first()->ipaUrl, chosen.value("Address").toString());
            // The bundle id comes from the detail whichever address was chosen.
            EXPECT_EQ(queued().first()->bundleID, app->BundleID);
        }
        d->removeFromWindow();
        settle();
    }
}

TEST_F(DetailIt, ATapBeforeTheAddressesArriveOnlyToasts) {
    // A 1500 ms delay on the address list keeps addresses pending while the first tap happens.
    sim.setFault({{"path", "appdownloadlistbyjson.ashx"}, {"delayMs", 1500}});
    AppDetailViewController* d = openDetail(kTwoAddresses, false);
    ASSERT_TRUE(d && d->bindApp());
    ASSERT_FALSE(d->addressDownloaded());
    tap(d->downloadButton());
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("正在获取下载地址中...")});
    EXPECT_EQ(ui::PopupMenu::currentMenu(), nullptr);
    EXPECT_TRUE(queued().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return d->addressDownloaded(); }, 8000));
    // Once the addresses arrive, the same button opens a two-item menu. The early tap therefore
    // left nothing that blocks the later one.
    tap(d->downloadButton());
    EXPECT_EQ(menuTitles().size(), 2);
}

TEST_F(DetailIt, MoreTogglesItsMenuAndItsItemsDoWhatTheySay) {
    AppDetailViewController* d = openDetail(kOneAddress);
    ASSERT_TRUE(d);
    // The "更多" button sits on the navigation bar of the controller that holds the detail, not
    // inside the detail's own view.
    ui::View* more = d->navigationController()->navigationBar()->rightButtonView();
    ASSERT_TRUE(more);
    tap(more);
    EXPECT_EQ(menuTitles(), (QStringList{"评分", "下载管理", "分享"}));
    // A second tap on the button closes the menu it opened.
    tap(more);
    EXPECT_TRUE(menuTitles().isEmpty());
    tap(more);
    ASSERT_EQ(menuTitles().size(), 3);
    // Closed by a tap beside it, the next tap on "更多" opens it again.
    window()->tap(QPointF(160, 120));
    settle();
    EXPECT_TRUE(menuTitles().isEmpty());
    tap(more);
    ASSERT_EQ(menuTitles().size(), 3);
    // The first item switches the header to tab index 2. It also makes the comments the current
    // scroll view and loads them.
    tap(ui::PopupMenu::currentMenu()->itemButton(0));   // 评分
    EXPECT_EQ(d->header()->selectedIndex(), 2);
    EXPECT_EQ(d->curScrollView(), d->commentView());
    EXPECT_TRUE(d->commentView()->isFirstLoaded());

    // After an item, the next tap opens again.
    tap(more);
    ASSERT_EQ(menuTitles().size(), 3);
    tap(ui::PopupMenu::currentMenu()->itemButton(2));   // 分享
    // The share item replaces the menu with one listing the two share services.
    EXPECT_EQ(menuTitles(), (QStringList{"新浪微博", "腾讯微博"}));
    ui::PopupMenu::dismissMenu();

    tap(more);
    // The download-management item leaves nothing presented over the master, and selects its
    // management tab.
    tap(ui::PopupMenu::currentMenu()->itemButton(1));   // 下载管理
    settle(1000);
    EXPECT_EQ(master->presentedViewController(), nullptr);
    EXPECT_EQ(master->selectedIndex(), MasterViewController::kManagementTab);
}

// "下载管理" from a detail however it was reached: the user lands on the downloads page, with no detail
// left on the way back.
class DetailDownloadsIt : public DetailTest {
protected:
    // A slow upward drag on a view, as a finger scrolls a list.
    static void dragUp(const ui::View* view, qreal distance) {
        // Each step moves 8 points up and advances one frame. A 120-point drag is therefore 15
        // moves, followed by a 300 ms hold before the finger lifts.
        QPointF at = centreOf(view);
        window()->touchDown(at);
        for (qreal moved = 0; moved < distance; moved += 8) {
            advance(ui::detail::kFrameMs);
            at -= QPointF(0, 8);
            window()->touchMove(at);
        }
        advance(300);
        window()->touchUp(at);
        settle(1500);
    }

    // The first related app's button of the related tab when a finger can reach it: below the header,
    // above the bottom bar.
    static ui::View* relatedAppButtonInSight(AppDetailViewController* d) {
        // The header's bottom edge in window coordinates; the null target view converts to the
        // window.
        const qreal top = d->header()->convertPointToView(QPointF(0, d->header()->bounds().height()), nullptr).y();
        // The top of the 44-point bottom bar in window coordinates. A button below it is covered
        // by the bar.
        const qreal bottom = d->view()->convertPointToView(QPointF(0, d->view()->bounds().height() - 44), nullptr).y();
        for (ui::TableViewCell* cell : d->relateView()->visibleCells()) {
            auto* row = qobject_cast<AppReviewListCell*>(cell);
            // Only icon rows that list apps qualify. Their first app's button has tag 1 in the
            // row's content view.
            if (!row || row->arrayApps.isEmpty()) continue;
            ui::View* button = row->contentView()->viewWithTag(1);
            if (!button || button->isHidden()) continue;
            const qreal y = centreOf(button).y();
            // A 10-point margin on each side keeps the tap clear of the header and the bar edges.
            if (y > top + 10 && y < bottom - 10) return button;
        }
        return nullptr;
    }

    // Opens the related tab by its button, scrolls to the related apps and taps the first: the detail it
    // pushes, once its record arrived; null when any step fails.
    AppDetailViewController* pushRelatedApp(AppDetailViewController* d) {
        // Tab button 1 opens the related tab, whose request must end before any of its rows exist.
        tap(d->header()->tabButtons().at(1));
        if (!waitUntil([&] { return d->relateView()->requestEnded(); }, 8000)) return nullptr;
        settle();
        ui::View* button = relatedAppButtonInSight(d);
        // Up to 12 drags of 120 points each. If the button never comes into reach, the push fails
        // with null.
        for (int drags = 0; !button && drags < 12; ++drags) {
            dragUp(d->relateView(), 120);
            button = relatedAppButtonInSight(d);
        }
        if (!button) return nullptr;
        ui::NavigationController* nav = d->navigationController();
        tap(button);
        settle(800);
        auto* pushed = qobject_cast<AppDetailViewController*>(nav->topViewController());
        // A top controller equal to d means the tap pushed nothing.
        if (!pushed || pushed == d) return nullptr;
        if (!waitUntil([&] { return pushed->bindApp() != nullptr; }, 8000)) return nullptr;
        settle();
        return pushed;
    }

    ManageViewController* management() const {
        // Null when the management tab is missing or holds another controller type.
        return dynamic_cast<ManageViewController*>(master->viewControllers().value(MasterViewController::kManagementTab));
    }
};

TEST_F(DetailDownloadsIt, DownloadManagementFromAPushedDetailLeavesEveryDetail) {
    // The picked app must have a CompanyAppCount of at least 2.
    const int id = findApp([](const QJsonObject& o) { return o.value("CompanyAppCount").toInt() >= 2; });
    ASSERT_NE(id, 0);
    // Runs with one related detail pushed, then with two stacked over the opened one.
    for (int pushes : {1, 2}) {
        SCOPED_TRACE(pushes);
        // The management tab last showed its app list.
        master->setSelectedIndex(MasterViewController::kManagementTab);
        settle();
        ManageViewController* manage = management();
        ASSERT_TRUE(manage);
        // Segment 1 is selected beforehand, so the checks below can see that the menu item resets
        // the management page to segment 0.
        tap(manage->tableSelector()->segmentButton(1));
        ASSERT_EQ(manage->tableSelector()->selectedSegmentIndex(), 1);
        master->setSelectedIndex(MasterViewController::kHomeTab);
        settle();

        AppDetailViewController* d = openDetail(id);
        ASSERT_TRUE(d && d->bindApp());
        ui::NavigationController* nav = d->navigationController();
        for (int i = 0; i < pushes; ++i) {
            d = pushRelatedApp(d);
            ASSERT_TRUE(d) << "push " << i + 1;
        }
        // The stack holds the detail first opened plus one controller for each push.
        ASSERT_EQ(nav->viewControllers().size(), 1 + pushes);

        ui::View* more = nav->navigationBar()->rightButtonView();
        ASSERT_TRUE(more);
        tap(more);
        ASSERT_EQ(menuTitles(), (QStringList{"评分", "下载管理", "分享"}));
        tap(ui::PopupMenu::currentMenu()->itemButton(1));
        settle(1000);

        // However deep the stack was, the presented navigation controller is gone along with every
        // detail on it.
        EXPECT_EQ(master->presentedViewController(), nullptr) << "no detail stays presented";
        EXPECT_EQ(master->selectedIndex(), MasterViewController::kManagementTab);
        EXPECT_EQ(manage->tableSelector()->selectedSegmentIndex(), 0);
        EXPECT_DOUBLE_EQ(manage->tableContainer()->contentOffset().x(), 0);
        EXPECT_TRUE(master->tabBarShow());
    }
}

// The first share attempt only asks for authorisation and posts nothing. Once consent is given,
// the second attempt posts text, a picture and a link.
TEST_F(DetailIt, SharingAnAppAuthorisesFirstThenPostsTextPictureAndLink) {
    AppDetailViewController* d = openDetail(kOneAddress);
    ASSERT_TRUE(d && d->bindApp());
    auto& client = ShareClient::shared();
    client.registerApp(QStringLiteral("key"));
    client.connectSinaWeibo(QStringLiteral("sina-key"), QStringLiteral("s"), QStringLiteral("http://h/s"));
    client.connectTencentWeibo(QStringLiteral("qq-key"), QStringLiteral("s"), QStringLiteral("http://h/t"));
    // No service is authorised yet, so item 0 brings up the consent panel instead of posting.
    d->shareMenuItemTapped(0);
    settle();
    ASSERT_TRUE(client.consentPanel()) << "not authorised: authorisation only";
    // Button 1 is the panel's agreeing button, the same one the post test uses to switch on a
    // service.
    tap(client.consentPanel()->buttonAtIndex(1));
    ASSERT_TRUE(waitUntil([&] { return toasts().contains(QStringLiteral("亲，授权成功，现在你可以分享了哟.")); }));
    // Authorisation alone must not post anything.
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("sina")).isEmpty());

    clearToasts();
    d->shareMenuItemTapped(0);
    ASSERT_TRUE(waitUntil([&] { return toasts().contains(QStringLiteral("分享成功...")); }, 8000));
    const QJsonArray posts = sim.requestsTo(QStringLiteral("sina"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject post = posts.first().toObject();
    const QString text = PortalSim::fieldValue(post, "status");
    // The status must start with the fixed text containing the app's name, end with the app's page
    // path, and carry the client link on the host sim runs on.
    EXPECT_TRUE(text.startsWith(QStringLiteral("@ZidevavAZodid 我在#Yoquel游戏中心#下载了一款名叫《%1》").arg(d->bindApp()->Name)));
    EXPECT_TRUE(text.endsWith(QStringLiteral("/apps/-%1.html").arg(kOneAddress)));
    EXPECT_TRUE(text.contains(QStringLiteral("（http://%1/client）").arg(sim.host())));
    // The picture sent is the app's first screenshot address.
    EXPECT_EQ(PortalSim::fieldValue(post, "pic"), d->bindApp()->images.first().toString());
}

TEST_F(DetailIt, RelatedRowsFollowTheArticlesAndOpenWhatTheyShow) {
    // An app with reviews and guides, developer apps and albums.
    QJsonArray articles;
    // For each candidate, the predicate fetches its article list by waiting on the request.
    // articles holds whichever list was read last, and it is read below as the chosen app's list.
    const int id = findApp([&](const QJsonObject& o) {
        if (o.value("CompanyAppCount").toInt() < 2 || o.value("SubjectCount").toInt() < 1) return false;
        auto r = appNewsListRequest(QString::number(o.value("ID").toInt()));
        bool done = false;
        r->setCompletionBlock([&](platform::HttpRequest& q) {
            articles = QJsonDocument::fromJson(q.responseData()).array();
            done = true;
        });
        r->setFailedBlock([&](platform::HttpRequest&) { done = true; });
        r->startAsynchronous();
        waitUntil([&] { return done; });
        int reviews = 0;
        // Articles whose CategoryID is 5, 13, 15 or 100 count as reviews. Adding the bool from
        // contains counts each match as 1.
        for (const QJsonValue& a : articles) reviews += QList<int>{5, 13, 15, 100}.contains(a.toObject().value("CategoryID").toInt());
        // The app needs at least one review and at least one guide.
        return reviews > 0 && reviews < articles.size();
    });
    ASSERT_NE(id, 0);
    sim.clearLog();
    int reviews = 0;
    for (const QJsonValue& a : articles) reviews += QList<int>{5, 13, 15, 100}.contains(a.toObject().value("CategoryID").toInt());
    const int guides = int(articles.size()) - reviews;

    // Routes of later screens as a test installs them: each records what it was asked for.
    QStringList opened;
    // The routes record a line for each screen asked for and hand back an empty controller, so a
    // tapped row pushes a blank screen instead of a real one.
    screenRoutes().makeArticle = [&](const QString& name, qint64 articleId, bool raider) -> ui::ViewController* {
        opened << QStringLiteral("%1 %2 %3").arg(raider ? "guide" : "review").arg(articleId).arg(name);
        return new ui::ViewController();
    };
    screenRoutes().makeCompanyApps = [&](const QString& appId) -> ui::ViewController* {
        opened << "company " + appId;
        return new ui::ViewController();
    };
    screenRoutes().makeAlbumList = [&](const QList<std::shared_ptr<AppSubjects>>& albums) -> ui::ViewController* {
        opened << QStringLiteral("albums %1").arg(albums.size());
        return new ui::ViewController();
    };
    screenRoutes().makeAlbumDetailFromAppDetail = [&](const std::shared_ptr<AppSubjects>&) -> ui::ViewController* {
        opened << "album";
        return new ui::ViewController();
    };

    AppDetailViewController* d = openDetail(id);
    ASSERT_TRUE(d);
    AppDetailRelateView* relate = d->relateView();
    ASSERT_TRUE(waitUntil([&] { return relate->requestEnded(); }, 8000));
    EXPECT_EQ(PortalSim::fieldValue(sim.requestsTo("NewsListByJson.ashx").first().toObject(), "appid"), QString::number(id));
    // Expected row types: 0 for the first header, 1 for each review, 2 for the second header, 3
    // for each guide, then 4 to 7. With 2 reviews and 1 guide this gives {0,1,1,2,3,4,5,6,7}.
    QList<int> expected{0};
    for (int i = 0; i < reviews; ++i) expected << 1;
    expected << 2;
    for (int i = 0; i < guides; ++i) expected << 3;
    expected << 4 << 5 << 6 << 7;
    // Called for its effect before cellTypeData is read; the returned count is ignored.
    relate->numberOfRowsInSection(relate, 0);
    EXPECT_EQ(relate->cellTypeData(), expected);

    ui::NavigationController* nav = d->navigationController();
    const auto tapRow = [&](int row) {
        relate->didSelectRowAtIndexPath(relate, ui::IndexPath(0, row));
        settle(800);
        // Pops back to the detail after each row, so the next tap starts from the same stack.
        if (nav->viewControllers().size() > 1) nav->popToRootViewController(false);
        settle();
    };
    // In the example of 2 reviews and 1 guide, lastGuideRow is 2+1+1 = 4, the type-3 row.
    // lastGuideRow+1 is the type-4 row, which opens the company list. lastGuideRow+3 is the type-6
    // row, which opens the albums.
    const int lastGuideRow = reviews + 1 + guides;
    tapRow(1);
    tapRow(lastGuideRow);
    tapRow(0);   // a header of articles opens nothing
    tapRow(lastGuideRow + 1);
    tapRow(lastGuideRow + 3);
    // Row 1 shows the first review in the list order, and lastGuideRow shows the last guide. These
    // two articles are the ones the route must have been asked for.
    const QJsonObject firstReview = [&] {
        for (const QJsonValue& a : articles)
            if (QList<int>{5, 13, 15, 100}.contains(a.toObject().value("CategoryID").toInt())) return a.toObject();
        return QJsonObject();
    }();
    const QJsonObject lastGuide = [&] {
        QJsonObject last;
        for (const QJsonValue& a : articles)
            if (!QList<int>{5, 13, 15, 100}.contains(a.toObject().value("CategoryID").toInt())) last = a.toObject();
        return last;
    }();
    const QString name = d->bindApp()->Name;
    // Exactly four entries: the header at row 0 opened nothing. The article route receives the
    // app's Name, whether review or guide.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("review %1 %2").arg(firstReview.value("ID").toInt()).arg(name),
                                   QStringLiteral("guide %1 %2").arg(lastGuide.value("ID").toInt()).arg(name),
                                   "company " + QString::number(id),
                                   QStringLiteral("albums %1").arg(d->bindApp()->SubjectCount)}));

    // The icon rows: a related app opens its own detail on this stack; an album tag outside the list nothing.
    relate->tapAppReviewListCellBtnOpenAnotherAppDetail(2);
    settle(800);
    auto* other = qobject_cast<AppDetailViewController*>(nav->topViewController());
    ASSERT_TRUE(other && other != d);
    EXPECT_EQ(other->appID(), relate->arrayRelateApps().at(1)->ID);
    // Its back button goes back on this stack; the presented detail stays.
    ASSERT_TRUE(waitUntil([&] { return other->isViewLoaded() && other->backButton(); }));
    tap(other->backButton());
    settle(800);
    EXPECT_EQ(nav->topViewController(), d);
    // Going back keeps the same navigation controller presented by the master, at full opacity.
    EXPECT_EQ(master->presentedViewController(), nav);
    EXPECT_DOUBLE_EQ(nav->view()->alpha(), 1.0);
    // Out-of-range indexes for both kinds of button push nothing. Only the album tap at 3 adds a
    // controller, leaving the stack at size 2.
    relate->tapAppReviewListCellBtnOpenAnotherAppDetail(99);
    relate->tapAppReviewListCellBtnOpenSubjectDetailVC(3 + 50);
    relate->tapAppReviewListCellBtnOpenSubjectDetailVC(3);
    settle(800);
    EXPECT_EQ(opened.last(), QStringLiteral("album"));
    EXPECT_EQ(nav->viewControllers().size(), 2);
    nav->popToRootViewController(false);
    settle();

    // Unset routes: the rows do nothing.
    screenRoutes().makeArticle = nullptr;
    screenRoutes().makeCompanyApps = nullptr;
    screenRoutes().makeAlbumList = nullptr;
    screenRoutes().makeAlbumDetailFromAppDetail = nullptr;
    for (int row : {1, lastGuideRow, lastGuideRow + 1, lastGuideRow + 3}) relate->didSelectRowAtIndexPath(relate, ui::IndexPath(0, row));
    relate->tapAppReviewListCellBtnOpenSubjectDetailVC(3);
    settle(800);
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

TEST_F(DetailIt, CommentPagesFollowTheTriggersAndARefreshStartsOver) {
    const int id = findApp([](const QJsonObject& o) { return o.value("CommentCount").toInt() >= 12; });
    ASSERT_NE(id, 0);
    AppDetailViewController* d = openDetail(id);
    ASSERT_TRUE(d);
    AppDetailCommentView* comments = d->commentView();
    // The comments tab sends nothing until it is shown for the first time.
    EXPECT_TRUE(sim.requestsTo("appcommentlistbyjson.ashx").isEmpty()) << "loaded on first show only";
    d->header()->setSelectedIndex(2);
    settle();
    const auto pages = [&] {
        QStringList out;
        for (const QJsonValue& r : sim.requestsTo("appcommentlistbyjson.ashx"))
            out << PortalSim::fieldValue(r.toObject(), "currentpage");
        return out;
    };
    const auto waitIdle = [&] { return waitUntil([&] { return !comments->isRequesting(); }, 8000); };
    ASSERT_TRUE(waitIdle());
    const QJsonObject first = sim.requestsTo("appcommentlistbyjson.ashx").first().toObject();
    // Compared as an ordered list, as with the detail request.
    EXPECT_EQ(PortalSim::fieldNames(first), (QStringList{"ID", "currentpage", "random", "version"}));
    EXPECT_EQ(PortalSim::fieldValue(first, "ID"), QString::number(id));
    const int pageOne = int(comments->commentData().size());
    EXPECT_GT(pageOne, 0);
    // One more row than comments. The extra row is the send-comment row at row 0, as the
    // input-field tests below expect.
    EXPECT_EQ(comments->numberOfRowsInSection(comments, 0), pageOne + 1);

    comments->extendedTableDidTriggerLoadNextPage(comments);
    ASSERT_TRUE(waitIdle());
    comments->extendedTableDidTriggerLoadNextPage(comments);
    ASSERT_TRUE(waitIdle());
    // Each next-page trigger asks for the page after the last one loaded.
    EXPECT_EQ(pages(), (QStringList{"1", "2", "3"}));
    const int afterThree = int(comments->commentData().size());
    EXPECT_GT(afterThree, pageOne);

    // A refresh asks for page 1 again and replaces the list, so the next trigger asks for page 2
    // and not 4.
    comments->extendedTableDidTriggerRefresh(comments);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(comments->commentData().size(), pageOne) << "a refresh replaces the list";
    comments->extendedTableDidTriggerLoadNextPage(comments);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pages(), (QStringList{"1", "2", "3", "1", "2"}));

    // A failed page moves nothing; an empty page leaves the list and stops paging.
    const int before = int(comments->commentData().size());
    // A failed request leaves the page counter at 2.
    sim.setFault({{"path", "appcommentlistbyjson.ashx"}, {"errorStatus", 500}, {"count", 1}});
    comments->extendedTableDidTriggerLoadNextPage(comments);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(comments->page(), 2);
    // Page 99 is asked for directly and the log is not checked afterwards. Per the comment above,
    // the page comes back empty, so the list keeps its size and paging stops.
    comments->loadCommentData(99);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(comments->commentData().size(), before);
    EXPECT_FALSE(comments->supportPager());
}

TEST_F(DetailIt, TheCommentListLandingUnderTheBoxLeavesItEditingAndRaised) {
    struct Case {
        const char* name;
        // The least number of comments the app must have; exactly demands that number precisely.
        int comments;   // at least
        bool exactly;
    };
    // Without comments the raised input row has nothing under it; a page of them fills the tab.
    const Case cases[] = {{"no comments", 0, true}, {"a page of comments", 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = findApp([&](const QJsonObject& o) {
            const int n = o.value("CommentCount").toInt();
            return c.exactly ? n == c.comments : n >= c.comments;
        });
        ASSERT_NE(id, 0);
        // Long enough that a loaded machine still taps the box before the list comes.
        sim.setFault({{"path", "appcommentlistbyjson.ashx"}, {"delayMs", 4000}, {"count", 1}});
        AppDetailViewController* d = openDetail(id);
        ASSERT_TRUE(d);
        AppDetailCommentView* comments = d->commentView();
        ASSERT_EQ(d->header()->tabButtons().size(), 3);
        tap(d->header()->tabButtons().at(2));
        const QPointF resting = comments->contentOffset();
        AppDetailSendCommentCell* input = comments->sendCommentCell();
        ASSERT_TRUE(input);
        tap(input->inputField);
        ASSERT_TRUE(input->inputField->isEditing());
        ASSERT_TRUE(comments->isRequesting()) << "the list came before the tap";
        const QPointF raised = comments->contentOffset();
        // Editing moves the list's offset up from where it rested after the tab switch.
        ASSERT_GT(raised.y(), resting.y());

        // The wait allows for the 4000 ms hold plus a slow machine.
        ASSERT_TRUE(waitUntil([&] { return !comments->isRequesting(); }, 30000));
        EXPECT_EQ(comments->commentData().isEmpty(), c.comments == 0);
        settle();
        EXPECT_TRUE(input->inputField->isEditing());
        // When the list lands, the same input cell stays at row 0 and keeps its editing state and
        // the raised offset.
        EXPECT_EQ(static_cast<ui::TableView*>(comments)->cellForRowAtIndexPath(ui::IndexPath(0, 0)), input);
        EXPECT_EQ(comments->contentOffset(), raised);
        // -100 is the header's collapsed position, as in the post test.
        EXPECT_EQ(d->header()->frame().y(), -100) << "the header stays collapsed";

        // A tap on the list beside the box takes the keyboard away: a list with nothing under the row goes
        // back to rest, a full one stays.
        tap(input->userHeader);
        ASSERT_FALSE(input->inputField->isEditing());
        EXPECT_EQ(comments->contentOffset(), c.comments == 0 ? resting : raised);
        d->removeFromWindow();
        settle(800);
    }
}

TEST_F(DetailIt, ATapOnTheBoxWhileTheTabsStillSlideTakesTheKeys) {
    struct Case {
        const char* name;
        // Simulated milliseconds between the tap on the comments tab and the tap on the box.
        int tapAfterMs;       // after the tap on 评论, as the tabs slide
        bool listLandsFirst;  // the comment list lands before the tap, or after it
    };
    // From about 200 ms on the box is in sight, though the tabs slide for another 100 ms.
    const Case cases[] = {
        {"at 200 ms, the list still on its way", 200, false},
        {"at 200 ms, the list landed", 200, true},
        {"at 260 ms, the list still on its way", 260, false},
    };
    const int id = findApp([](const QJsonObject& o) { return o.value("CommentCount").toInt() >= 5; });
    ASSERT_NE(id, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.setFault(
            {{"path", "appcommentlistbyjson.ashx"}, {"delayMs", c.listLandsFirst ? 0 : 4000}, {"count", 1}});
        AppDetailViewController* d = openDetail(id);
        ASSERT_TRUE(d);
        AppDetailCommentView* comments = d->commentView();
        // A raw window tap, after which the clock is moved by hand in 10 ms steps, so the slide is
        // still under way when the box is tapped.
        window()->tap(centreOf(d->header()->tabButtons().at(2)));
        AppDetailSendCommentCell* input = comments->sendCommentCell();
        ASSERT_TRUE(input);
        if (c.listLandsFirst) {
            // The reply is read while the clock of the slide stands still.
            ASSERT_TRUE(waitUntil([&] { return !comments->isRequesting(); }, 8000));
            ASSERT_FALSE(comments->commentData().isEmpty());
        }
        // 200 ms is 20 steps of 10 ms each, and 260 ms is 26.
        for (int t = 0; t < c.tapAfterMs; t += 10) advance(10);
        // 640 is the container's offset once it rests on the comments page, as checked after
        // settle below.
        ASSERT_NE(d->container()->contentOffset().x(), 640) << "the tabs still slide";
        // The finger lands on the part of the box the screen shows.
        const QRectF box = input->inputField->convertRectToView(input->inputField->bounds(), nullptr)
                               .intersected(window()->bounds());
        ASSERT_FALSE(box.isEmpty());
        window()->tap(box.center());
        EXPECT_TRUE(input->inputField->isEditing());
        settle();
        EXPECT_EQ(d->container()->contentOffset(), QPointF(640, 0)) << "the tabs end on the comments";
        EXPECT_EQ(d->curScrollView(), comments);
        ASSERT_TRUE(input->inputField->isEditing()) << "the rest of the slide keeps the box editing";
        // Keys typed after the slide must reach the field, proving it still holds the keyboard
        // focus.
        QTest::keyClicks(window()->graphicsView(), QStringLiteral("abc"));
        EXPECT_EQ(input->inputField->text(), QStringLiteral("abc"));
        ASSERT_TRUE(waitUntil([&] { return !comments->isRequesting(); }, 30000));
        settle();
        EXPECT_TRUE(input->inputField->isEditing());
        d->removeFromWindow();
        settle(800);
    }
}

TEST_F(DetailIt, APostSendsTheGradesAndSharesOnlyWhatThePortalTook) {
    // Sina is authorised before the detail opens, so its switch starts on while Tencent's starts
    // off.
    authorise(ShareClient::SinaWeibo);
    AppDetailViewController* d = openDetail(kOneAddress);
    ASSERT_TRUE(d);
    d->header()->setSelectedIndex(2);
    settle();
    AppDetailSendCommentCell* input = d->commentView()->sendCommentCell();
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->commentSina()) << "switch on for an authorised service";
    EXPECT_FALSE(input->commentTencent());
    EXPECT_DOUBLE_EQ(input->starRatingView->score(), 5);

    // Editing keeps the input row in sight just under the collapsed header.
    input->inputField->becomeFirstResponder();
    settle();
    // The list offset and the header both end at -100, with the input row's top at or below the
    // header's bottom.
    EXPECT_DOUBLE_EQ(d->commentView()->contentOffset().y(), -100);
    EXPECT_DOUBLE_EQ(d->header()->frame().y(), -100);
    const QRectF row = d->commentView()->rectForRowAtIndexPath(ui::IndexPath(0, 0));
    const QRectF inView = d->commentView()->convertRectToView(row, d->view());
    EXPECT_GE(inView.top(), d->header()->frame().bottom());
    input->keyboardShouldDismiss();
    settle();

    // The screen saver coming up takes the keyboard away too.
    input->inputField->becomeFirstResponder();
    ASSERT_TRUE(input->inputField->isEditing());
    // Posting this notification ends the field's editing at once, before any settle.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("com.yoqnet.showProtect"));
    EXPECT_FALSE(input->inputField->isEditing());
    settle();

    // An unauthorised service's switch asks first; agreeing switches it on.
    EXPECT_FALSE(input->shareTencent->isSelected());
    // Tencent is not authorised yet, so its switch brings up the consent panel instead of
    // flipping.
    tap(input->shareTencent);
    ASSERT_TRUE(ShareClient::shared().consentPanel());
    tap(ShareClient::shared().consentPanel()->buttonAtIndex(1));
    ASSERT_TRUE(waitUntil([&] { return input->shareTencent->isSelected(); }));
    EXPECT_TRUE(input->commentTencent());
    tap(input->shareTencent);
    EXPECT_FALSE(input->commentTencent()) << "an authorised service's switch just flips";

    // No text: only the toast.
    input->sendBtnTapped();
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("亲，你还没有输入评论内容呢...")});
    EXPECT_TRUE(sim.requestsTo("AppGrade.ashx").isEmpty());
    clearToasts();

    struct Case {
        const char* name;
        QString text;
        QJsonObject fault;
        QString toast;
        bool shared;
    };
    // The current time makes the text new to the portal. The second case reuses it to get the
    // repeated-comment answer.
    const QString unique = QStringLiteral("很好玩的游戏 %1").arg(QDateTime::currentMSecsSinceEpoch());
    const QList<Case> cases{
        {"accepted", unique, {}, QStringLiteral("评论成功,下拉刷新查看你的评论结果吧..."), true},
        {"repeated", unique, {}, QStringLiteral("亲，不可以重复评论哟..."), false},
        {"network", unique + "!", {{"path", "AppGrade.ashx"}, {"errorStatus", 500}, {"count", 1}},
         QStringLiteral("无法连接到网络，请稍后再试..."), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearLog();
        clearToasts();
        if (!c.fault.isEmpty()) sim.setFault(c.fault);
        input->inputField->setText(c.text);
        input->sendBtnTapped();
        // The share confirmation stays hidden while the post is pending and shows once it is
        // answered.
        EXPECT_TRUE(input->shareConfirm->isHidden());
        EXPECT_TRUE(sim.requestsTo("sina").isEmpty()) << "nothing shared before the answer";
        ASSERT_TRUE(waitUntil([&] { return !input->isPosting(); }, 8000));
        EXPECT_FALSE(input->shareConfirm->isHidden());
        EXPECT_EQ(input->inputField->text(), c.text) << "the text stays";
        ASSERT_EQ(sim.requestsTo("AppGrade.ashx").size(), 1);
        const QJsonObject post = sim.requestsTo("AppGrade.ashx").first().toObject();
        EXPECT_EQ(post.value("folder").toString(), QStringLiteral("Utility"));
        EXPECT_EQ(PortalSim::fieldNames(post), (QStringList{"Comment", "AppID", "TotalPoints", "Gamegrade", "Musicgrade",
                                                            "Operationgrade", "GamePlaygrade", "client"}));
        EXPECT_EQ(PortalSim::fieldValue(post, "Comment"), c.text);
        // Five stars give a Gamegrade of 10.
        EXPECT_EQ(PortalSim::fieldValue(post, "Gamegrade").toDouble(), 10.0);
        EXPECT_EQ(PortalSim::fieldValue(post, "client"), QStringLiteral("iphone"));
        EXPECT_TRUE(toasts().contains(c.toast)) << toasts().join('|').toStdString();
        if (c.shared) {
            ASSERT_TRUE(waitUntil([&] { return !sim.requestsTo("sina").isEmpty(); }, 8000));
            const QString text = PortalSim::fieldValue(sim.requestsTo("sina").first().toObject(), "status");
            EXPECT_TRUE(text.endsWith(QStringLiteral("/free/info-%1.html").arg(kOneAddress)));
        } else {
            // Gives a share 300 ms to appear before the check below expects none.
            testsupport::spinFor(300);
        }
        EXPECT_EQ(sim.requestsTo("sina").isEmpty(), !c.shared);
        EXPECT_TRUE(sim.requestsTo("tencent").isEmpty());
    }

    // Fewer stars, and both switches off: the grades follow the stars, nothing is shared.
    sim.clearLog();
    tap(input->shareSina);
    EXPECT_FALSE(input->commentSina());
    input->starRatingView->setScore(3.5);
    input->inputField->setText(unique + "?");
    input->sendBtnTapped();
    ASSERT_TRUE(waitUntil([&] { return !input->isPosting(); }, 8000));
    testsupport::spinFor(300);
    // A score of 3.5 gives TotalPoints of 7.0, twice the stars, just as 5 stars gave a Gamegrade
    // of 10.
    EXPECT_EQ(PortalSim::fieldValue(sim.requestsTo("AppGrade.ashx").first().toObject(), "TotalPoints").toDouble(), 7.0);
    EXPECT_TRUE(sim.requestsTo("sina").isEmpty());
}

TEST_F(DetailIt, UpVotesAnswerByTheirReply) {
    const int id = findApp([](const QJsonObject& o) { return o.value("CommentCount").toInt() >= 3; });
    ASSERT_NE(id, 0);
    AppDetailViewController* d = openDetail(id);
    ASSERT_TRUE(d);
    d->header()->setSelectedIndex(2);
    settle();
    AppDetailCommentView* comments = d->commentView();
    ASSERT_TRUE(waitUntil([&] { return !comments->isRequesting() && !comments->commentData().isEmpty(); }, 8000));
    // Row 1 holds the first comment, since row 0 is the input row.
    auto* cell = qobject_cast<AppDetailCommentCell*>(
        static_cast<ui::TableView*>(comments)->cellForRowAtIndexPath(ui::IndexPath(0, 1)));
    ASSERT_TRUE(cell && cell->bindComment());
    const int before = cell->bindComment()->RateCount;

    struct Case {
        const char* name;
        QJsonObject fault;
        QString toast;
    };
    // The second case up-votes the same comment again. The failed case's fault covers four
    // requests.
    for (const Case& c : {Case{"first", {}, QStringLiteral("亲，顶了哟，刷新就可以看到最新的结果了...")},
                          Case{"again", {}, QStringLiteral("亲，不可以重复顶哟...")},
                          Case{"failed", {{"path", "AddCommentByJson.ashx"}, {"errorStatus", 503}, {"count", 4}},
                               QStringLiteral("亲，没有顶上啊...")}}) {
        SCOPED_TRACE(c.name);
        clearToasts();
        sim.clearLog();
        if (!c.fault.isEmpty()) sim.setFault(c.fault);
        cell->addRatingBtnTapped();
        ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }, 8000));
        EXPECT_EQ(toasts().first(), c.toast);
        // The log is cleared for each case, so this is the case's own up-vote request.
        const QJsonObject post = sim.requestsTo("AddCommentByJson.ashx").first().toObject();
        EXPECT_EQ(PortalSim::fieldValue(post, "action"), QStringLiteral("addRating"));
        EXPECT_EQ(PortalSim::fieldValue(post, "parentID"), QString::number(cell->bindComment()->ID));
        // The count shown is not changed by any answer; it changes only after the list is
        // refreshed.
        EXPECT_EQ(cell->bindComment()->RateCount, before) << "the count waits for a refresh";
    }
}

TEST_F(DetailIt, TheVideoPageIsFirstAndPlaysInTheLandscapePlayer) {
    const int id = findApp([](const QJsonObject& o) { return !o.value("VideoUrl").toString().isEmpty(); });
    ASSERT_NE(id, 0);
    AppDetailViewController* d = openDetail(id);
    ASSERT_TRUE(d && d->bindApp());
    UIGalleryView* gallery = d->header()->gallery();
    ASSERT_TRUE(gallery);
    const QJsonArray shots = d->bindApp()->images;
    // One gallery item more than there are screenshots. The video item comes first and reuses the
    // first screenshot as its picture.
    ASSERT_EQ(gallery->items().size(), shots.size() + 1);
    EXPECT_TRUE(gallery->items().first()->isVideo());
    EXPECT_EQ(gallery->items().first()->imageUrl(), shots.first().toString());
    // Only the video page carries the play overlay.
    EXPECT_TRUE(gallery->playOverlay(0));
    EXPECT_FALSE(gallery->playOverlay(1));
    const QString video = d->bindApp()->VideoUrl;
    EXPECT_TRUE(video.startsWith(QStringLiteral("http://%1/player/getRealM3U8/vid/").arg(sim.host())));

    sim.clearLog();
    gallery->itemTapped();   // page 0
    settle(1000);
    // The player may be presented either by the detail itself or by the navigation controller
    // holding it, so both are looked at.
    ui::ViewController* shown = d->presentedViewController() ? d->presentedViewController()
                                                             : d->navigationController()->presentedViewController();
    auto* player = qobject_cast<AppDetailVideoPlayerController*>(shown);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->moviePlayer()->contentURL(), QUrl(video));
    EXPECT_EQ(player->presentationOrientation(), media::InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(player->supportedInterfaceOrientations(), 24u);
    // Playback is confirmed from the log, by a request whose path ends in v.m3u8.
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonValue& r : sim.requestLog())
            if (r.toObject().value("path").toString().endsWith("v.m3u8")) return true;
        return false;
    }, 8000));
    // Either readiness flag or a positive duration shows that the player read the stream.
    ASSERT_TRUE(waitUntil([&] { return player->moviePlayer()->isPreparedToPlay() || player->moviePlayer()->duration() > 0; }, 15000));
    player->dismissViewController(false);
    settle();
}

TEST_F(DetailIt, OpeningAndClosingFiftyTimesLeavesNothingBehind) {
    // Subviews and scheduled timers are counted before any detail is opened, for comparison at the
    // end.
    const int subviewsBefore = int(window()->subviews().size());
    const int timersBefore = platform::Scheduler::shared().scheduledCount();
    // Slow addresses: some closes happen while the address list is still on its way.
    sim.setFault({{"path", "appdownloadlistbyjson.ashx"}, {"delayMs", 150}});
    // QPointer turns null when its controller is destroyed, which the loop near the end checks for
    // each one.
    QList<QPointer<AppDetailViewController>> closed;
    for (int i = 0; i < 50; ++i) {
        // Cycles through ids kThreeAddresses to kThreeAddresses+4, alternating the second
        // argument. Every third detail also opens its comments tab.
        AppDetailViewController* d = openDetail(kThreeAddresses + (i % 5), i % 2 == 0);
        ASSERT_TRUE(d);
        if (i % 3 == 0) d->header()->setSelectedIndex(2);
        closed << d;
        d->removeFromWindow();
        settle(800);
    }
    // Closed before the detail arrived: the request goes with the screen.
    sim.setFault({{"path", "AppInfoByJson.ashx"}, {"delayMs", 400}, {"count", 3}});
    for (int i = 0; i < 3; ++i) {
        screenRoutes().showAppDetailWithId(kOneAddress, QString());
        settle();
        AppDetailViewController* d = detail();
        ASSERT_TRUE(d);
        closed << d;
        d->removeFromWindow();
        settle(800);
    }
    testsupport::spinFor(800);
    settle(1000);
    // Every detail opened here, closed early or not, must have been destroyed.
    for (const auto& d : closed) EXPECT_TRUE(d.isNull());
    EXPECT_EQ(master->presentedViewController(), nullptr);
    EXPECT_EQ(int(window()->subviews().size()), subviewsBefore);
    // Answers still on their way find no screen: nothing lands, nothing is scheduled anew.
    testsupport::spinFor(500);
    settle();
    // At most one timer more than before, once all pending answers have had time to arrive.
    EXPECT_LE(platform::Scheduler::shared().scheduledCount(), timersBefore + 1);
}

}  // namespace
