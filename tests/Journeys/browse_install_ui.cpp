// Browse and install: from the home tab to a section's full list and an app's detail, a download through the
// address menu followed on the management tab until it is installed and listed under "已安装", the upgrade of
// another app that was installed at an older version outside the client, and an uninstall; and an app
// installed through the phone's installer (桌面下载), listed under "已安装" afterwards.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <optional>

#include "App/AppDelegate.h"
#include "App/MasterViewController.h"
#include "Download/inst_TestPackages.h"
#include "Model/AppInfoLite.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Services/InstallationService.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/Switch.h"
#include "Service/ApiRequests.h"
#include "UI/Detail/AppDetailViewController.h"
#include "UI/Home/RecommendedListViewController.h"
#include "UI/List/AppListCell.h"
#include "UI/Manage/ManageViewController.h"
#include "UI/Manage/UIDownloadListCell.h"
#include "UI/Manage/UILocalListCell.h"
#include "UI/Settings/SettingController.h"
#include "support/CatalogueFacts.h"
#include "support/JourneyFixture.h"

namespace {

using journey::Match;
using testsupport::PortalSim;
using testsupport::waitUntil;

// What the portal's catalogue says of one app.
struct Facts {
    int id = 0;
    QString bundleId;
    QString version;
    QString name;
    double sizeMb = 0;
};

std::optional<Facts> catalogueFacts(int id) {
    const std::optional<QJsonObject> o = testsupport::catalogueDetail(id);
    if (!o || o->value(QStringLiteral("BundleID")).toString().isEmpty()) return std::nullopt;
    return Facts{id, o->value(QStringLiteral("BundleID")).toString(), o->value(QStringLiteral("Version")).toString(),
                 o->value(QStringLiteral("Name")).toString(), o->value(QStringLiteral("Size")).toDouble()};
}

// The device's Info.plist version of an installed app; empty when it is not installed.
QString installedVersion(const QString& bundleId) {
    const auto answer = platform::services::installation::lookup(
        {{QStringLiteral("ApplicationType"), QStringLiteral("User")}, {QStringLiteral("BundleIDs"), QVariantList{bundleId}}});
    if (!answer || !answer->contains(bundleId)) return {};
    return answer->value(bundleId).toMap().value(QStringLiteral("CFBundleShortVersionString")).toString();
}

class BrowseInstallJourney : public journey::JourneyTest {
protected:
    template <class Cell>
    QList<Cell*> visibleCells() const {
        QList<Cell*> out;
        for (ui::View* v : visibleViews()) {
            if (auto* c = qobject_cast<Cell*>(v)) out.append(c);
        }
        return out;
    }
    // A management row of an app, by its bundle identifier and kind; null when none shows.
    UILocalListCell* localRow(const QString& bundleId, int type) const {
        for (UILocalListCell* c : visibleCells<UILocalListCell>()) {
            if (c->bindApp() && c->bindApp()->bundleID == bundleId && c->cellType() == type) return c;
        }
        return nullptr;
    }
    UIDownloadListCell* downloadRow(const QString& bundleId, int type) const {
        for (UIDownloadListCell* c : visibleCells<UIDownloadListCell>()) {
            if (c->bindApp() && c->bindApp()->bundleID == bundleId && c->cellType() == type) return c;
        }
        return nullptr;
    }
    // A row of the list whose app offers several packages (two more addresses) and is small enough to fetch.
    AppListCell* smallAppWithSeveralPackages() const {
        for (AppListCell* c : visibleCells<AppListCell>()) {
            const auto& app = c->appInfoLite();
            if (!app || app->ID % 3 != 0 || app->size <= 0 || app->size > 40) continue;
            // Its name shows, not under the bars.
            const QRectF r = c->name->convertRectToView(c->name->bounds(), nullptr);
            if (r.top() >= 64 && r.bottom() <= window()->bounds().height() - 49) return c;
        }
        return nullptr;
    }
    // The paths of the package requests of an app.
    QStringList packageRequests(int id) const {
        QStringList out;
        for (const QJsonValue& v : sim.requestLog()) {
            const QString path = v.toObject().value(QStringLiteral("path")).toString();
            if (path.startsWith(QStringLiteral("/packages/%1").arg(id))) out << path;
        }
        return out;
    }
    bool toastOrText(const QString& text, int timeoutMs = 15000) {
        return waitUntil([&] { return shelltest::toastShown(text) || findText(text).has_value(); }, timeoutMs);
    }
};

TEST_F(BrowseInstallJourney, HomeListDetailDownloadInstallUpgradeUninstall) {
    // The outside world: a small catalogue app is on the phone at an older version.
    std::optional<Facts> older;
    for (int id = 1001; id < 1200 && !older; ++id) {
        auto facts = catalogueFacts(id);
        if (facts && facts->sizeMb > 0 && facts->sizeMb <= 20 && id % 3 != 0) older = facts;
    }
    ASSERT_TRUE(older) << "no small app in the catalogue";
    {
        const QString package = home() + QStringLiteral("/outside-old.ipa");
        ASSERT_TRUE(insttest::writeZip(package, insttest::appEntries({older->bundleId, QStringLiteral("0.1"), older->name})));
        ASSERT_EQ(platform::services::installation::install(package, {}), platform::services::installation::Result::Ok);
        QFile::remove(package);
    }
    ASSERT_EQ(installedVersion(older->bundleId), QStringLiteral("0.1"));

    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());

    // Home: the sections with their apps.
    ASSERT_TRUE(waitForText(QStringLiteral("新品推荐"))) << describeScreen().toStdString();
    ASSERT_TRUE(waitForRequests(QStringLiteral("IndexAd.ashx")));
    settle(600);
    EXPECT_TRUE(seeStep(QStringLiteral("home")));

    // A section's full list: the editor's picks, further down.
    int listsBefore = 0;
    ASSERT_TRUE(dragUntilWhollyShownAndTap(QStringLiteral("小编推荐"), [&] {
        listsBefore = requestCount(QStringLiteral("AppListByJson.ashx"));
    })) << describeScreen().toStdString();
    ASSERT_TRUE(waitForRequests(QStringLiteral("AppListByJson.ashx"), listsBefore + 1)) << describeScreen().toStdString();
    const QJsonObject listRequest = lastRequest(QStringLiteral("AppListByJson.ashx"));
    EXPECT_EQ(PortalSim::fieldValue(listRequest, QStringLiteral("tag")), QStringLiteral("recommend"));
    EXPECT_TRUE(waitForText(QStringLiteral("小编推荐")));
    ASSERT_TRUE(waitUntil([&] { return !visibleCells<AppListCell>().isEmpty(); }, 15000)) << describeScreen().toStdString();
    settle(600);
    EXPECT_TRUE(findText(QStringLiteral("精选")));
    EXPECT_TRUE(seeStep(QStringLiteral("full-list")));

    // Scrolled until a small app with several packages shows.
    AppListCell* row = smallAppWithSeveralPackages();
    for (int i = 0; !row && i < 16; ++i) {
        drag(QPointF(160, 360), QPointF(160, 240), 16, 30);
        waitForStill();
        row = smallAppWithSeveralPackages();
    }
    ASSERT_TRUE(row) << "no small app with several packages in the list";
    const std::shared_ptr<AppInfoLite> chosen = row->appInfoLite();
    ASSERT_TRUE(chosen);
    const auto picked = catalogueFacts(chosen->ID);
    ASSERT_TRUE(picked);

    // Its detail.
    ASSERT_TRUE(tapView(row->name)) << chosen->ID;
    ASSERT_TRUE(waitForRequests(QStringLiteral("appdownloadlistbyjson.ashx"))) << describeScreen().toStdString();
    ASSERT_TRUE(waitForText(QStringLiteral("免费下载"))) << describeScreen().toStdString();
    EXPECT_EQ(PortalSim::fieldValue(lastRequest(QStringLiteral("AppInfoByJson.ashx")), QStringLiteral("id")),
              QString::number(chosen->ID));
    EXPECT_EQ(PortalSim::fieldValue(lastRequest(QStringLiteral("appdownloadlistbyjson.ashx")), QStringLiteral("id")),
              QString::number(chosen->ID));
    ASSERT_TRUE(waitForText(picked->name)) << describeScreen().toStdString();
    settle(800);
    EXPECT_TRUE(seeStep(QStringLiteral("detail")));

    // The address menu: the ordinary package and the two more the portal offers. The detail's first-use
    // guide lies over it the first time.
    ASSERT_TRUE(closeGuide());
    ASSERT_TRUE(tapText(QStringLiteral("免费下载")));
    ASSERT_TRUE(waitForText(QStringLiteral("普通版"))) << describeScreen().toStdString();
    settle(300);
    EXPECT_TRUE(seeStep(QStringLiteral("address-menu")));
    auto* menu = findVisible<ui::PopupMenu>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items().size(), 3);
    EXPECT_EQ(menu->itemButton(0)->titleLabel()->text(), QStringLiteral("普通版"));
    // The entry under the ordinary one.
    const QString variantName = menu->itemButton(1)->titleLabel()->text();
    ASSERT_FALSE(variantName.isEmpty());
    const QString queuedName = QStringLiteral("%1 %2").arg(picked->name, variantName);

    // Slow enough on the wire for the progress to be seen.
    const int packageBytes = int(picked->sizeMb * 1024 * 1024);
    sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral(".ipa")}, {QStringLiteral("count"), 1},
                             {QStringLiteral("trickleBytesPerSec"), std::max(packageBytes / 12, 64 * 1024)}});
    ASSERT_TRUE(tapText(variantName)) << variantName.toStdString();
    EXPECT_TRUE(toastOrText(QStringLiteral("%1 已添加到下载队列...").arg(queuedName))) << describeScreen().toStdString();
    ASSERT_EQ(TDownloadQueue::sharedQueue().downloadingItems().size(), 1u);

    // To the management tab through the detail's menu.
    // "更多" is drawn by the detail's own bar (at the bottom), not a label.
    auto* detailBar = findVisible<ui::NavigationBar>();
    ASSERT_TRUE(detailBar && detailBar->rightButtonView());
    ASSERT_TRUE(detailBar->topItem() && detailBar->topItem()->rightBarButtonItem());
    EXPECT_EQ(detailBar->topItem()->rightBarButtonItem()->title(), QStringLiteral("更多"));
    ASSERT_TRUE(tapView(detailBar->rightButtonView()));
    ASSERT_TRUE(waitForText(QStringLiteral("下载管理"))) << describeScreen().toStdString();
    ASSERT_TRUE(tapText(QStringLiteral("下载管理")));
    MasterViewController* master = delegate()->viewController();
    ASSERT_TRUE(waitUntil([&] { return master->selectedIndex() == MasterViewController::kManagementTab; }));
    ASSERT_TRUE(waitForText(QStringLiteral("下载中 ( 1 )"), Match::Contains)) << describeScreen().toStdString();
    // The tab's first-use guide comes with the first download in its list.
    ASSERT_TRUE(closeGuide());
    // The progress moves: a part of the package, as a percentage.
    UIDownloadListCell* downloading = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        downloading = downloadRow(picked->bundleId, UIDownloadListCell::Downloading);
        if (!downloading) return false;
        const QString text = downloading->completePercent->text();
        return text.contains(QLatin1Char('%')) && !text.contains(QStringLiteral("(0.00%)")) &&
               !text.contains(QStringLiteral("(100.00%)"));
    }, 20000)) << describeScreen().toStdString();
    EXPECT_EQ(downloading->title->text(), queuedName);
    EXPECT_TRUE(downloading->status->text().endsWith(QStringLiteral("/s"))) << downloading->status->text().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("download-progress")));
    // The package asked for is the entry chosen in the menu, not the ordinary one.
    EXPECT_EQ(packageRequests(chosen->ID), QStringList{QStringLiteral("/packages/%1_1.ipa").arg(chosen->ID)});

    // Downloaded, then installed on its own.
    EXPECT_TRUE(toastOrText(QStringLiteral("%1 下载完成...").arg(queuedName), 60000));
    ASSERT_TRUE(waitUntil([&] { return installedVersion(picked->bundleId) == picked->version; }, 60000));
    ASSERT_TRUE(waitForText(QStringLiteral("已下载 ( 1 )"), Match::Contains)) << describeScreen().toStdString();
    ASSERT_TRUE(waitUntil([&] {
        UIDownloadListCell* done = downloadRow(picked->bundleId, UIDownloadListCell::Downloaded);
        return done && done->status->text() == QStringLiteral("已安装");
    }, 30000)) << describeScreen().toStdString();
    EXPECT_TRUE(findText(QStringLiteral("下载中 ( 0 )"), Match::Contains));
    EXPECT_TRUE(seeStep(QStringLiteral("installed-in-downloads")));

    // The app list: the new app under "已安装", the older one offered as an upgrade.
    ASSERT_TRUE(tapText(QStringLiteral("应用列表")));
    ASSERT_TRUE(waitForRequests(QStringLiteral("UpgradeAppList.aspx"))) << describeScreen().toStdString();
    EXPECT_TRUE(PortalSim::fieldValue(lastRequest(QStringLiteral("UpgradeAppList.aspx")), QStringLiteral("BundleId"))
                    .contains(older->bundleId + QLatin1Char(';')));
    ASSERT_TRUE(waitForText(QStringLiteral("可更新 ( 1 )"), Match::Contains)) << describeScreen().toStdString();
    ASSERT_TRUE(waitUntil([&] { return localRow(older->bundleId, UILocalListCell::Upgradable) != nullptr; }))
        << describeScreen().toStdString();
    UILocalListCell* upgradable = localRow(older->bundleId, UILocalListCell::Upgradable);
    EXPECT_EQ(upgradable->oldVersion->text(), QStringLiteral("0.1"));
    EXPECT_TRUE(upgradable->version->text().startsWith(QStringLiteral("最新:%1(").arg(older->version)));
    ASSERT_TRUE(waitForText(QStringLiteral("已安装 ( 2 )"), Match::Contains)) << describeScreen().toStdString();
    EXPECT_TRUE(waitUntil([&] { return localRow(picked->bundleId, UILocalListCell::Installed) != nullptr; }))
        << "the new app is not under 已安装: " << describeScreen().toStdString();
    EXPECT_TRUE(waitForText(picked->name)) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("app-list")));

    // The upgrade: its row's button downloads the new version, which installs over the old one.
    const int addressesBefore = requestCount(QStringLiteral("IphoneDownLoad.ashx"));
    ASSERT_TRUE(tapView(upgradable->operatorButton));
    EXPECT_TRUE(toastOrText(QStringLiteral("%1 已添加到下载队列...").arg(older->name)));
    ASSERT_TRUE(waitForRequests(QStringLiteral("IphoneDownLoad.ashx"), addressesBefore + 1));
    ASSERT_TRUE(waitUntil([&] { return installedVersion(older->bundleId) == older->version; }, 90000))
        << "the upgrade was not installed";
    ASSERT_TRUE(waitForText(QStringLiteral("可更新 ( 0 )"), Match::Contains, 20000)) << describeScreen().toStdString();
    EXPECT_FALSE(localRow(older->bundleId, UILocalListCell::Upgradable));
    ASSERT_TRUE(waitUntil([&] {
        UILocalListCell* now = localRow(older->bundleId, UILocalListCell::Installed);
        return now && now->version->text() == older->version;
    }, 20000)) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("upgraded")));

    // Uninstall the app downloaded first, after the sheet's confirmation.
    UILocalListCell* installed = localRow(picked->bundleId, UILocalListCell::Installed);
    ASSERT_TRUE(installed) << describeScreen().toStdString();
    ASSERT_TRUE(tapView(installed->operatorButton));
    const QString question = QStringLiteral("你真的要卸载\"%1\"吗?").arg(picked->name);
    ASSERT_TRUE(waitForText(question)) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("uninstall-sheet")));
    ASSERT_TRUE(tapText(QStringLiteral("卸载")));
    ASSERT_TRUE(waitUntil([&] { return installedVersion(picked->bundleId).isEmpty(); }, 30000));
    ASSERT_TRUE(waitForText(QStringLiteral("已安装 ( 1 )"), Match::Contains, 20000)) << describeScreen().toStdString();
    EXPECT_FALSE(localRow(picked->bundleId, UILocalListCell::Installed));
    EXPECT_TRUE(seeStep(QStringLiteral("uninstalled")));
}

// 桌面下载 on: the app goes through the phone's installer instead of the queue, and once the installer is done
// the application list, filled before, lists it, as the phone's does when the user comes back to the client.
TEST_F(BrowseInstallJourney, AnAppInstalledThroughTheInstallerIsListedInTheAppList) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(waitForText(QStringLiteral("新品推荐"))) << describeScreen().toStdString();

    // The application list fills once, before the installation.
    ASSERT_TRUE(tapTab(MasterViewController::kManagementTab));
    ASSERT_TRUE(waitForText(QStringLiteral("应用列表"))) << describeScreen().toStdString();
    waitForStill();
    ASSERT_TRUE(tapText(QStringLiteral("应用列表")));
    ASSERT_TRUE(waitForText(QStringLiteral("已安装 ( 0 )"), Match::Contains)) << describeScreen().toStdString();

    // Settings: 桌面下载 on.
    ASSERT_TRUE(tapTab(MasterViewController::kHomeTab));
    ASSERT_TRUE(waitForText(QStringLiteral("Yoquel游戏中心"))) << describeScreen().toStdString();
    waitForStill();
    ASSERT_TRUE(tapView(buttonIn(QRectF(0, 20, 100, 44)))) << describeScreen().toStdString();
    const auto desktopSwitch = [this]() -> ui::Switch* {
        for (ui::View* v : visibleViews()) {
            auto* toggle = qobject_cast<ui::Switch*>(v);
            if (toggle && toggle->tag() == SettingController::kSwitchTagBase + 1) return toggle;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return desktopSwitch() != nullptr; }, journey::kLongWaitMs)) << describeScreen().toStdString();
    waitForStill();
    ASSERT_FALSE(desktopSwitch()->isOn());
    ASSERT_TRUE(tapView(desktopSwitch()));
    ASSERT_TRUE(waitUntil([&] { return desktopSwitch() && desktopSwitch()->isOn(); }));
    ASSERT_TRUE(AppSetting::sharedSetting().getDesktopInstall());
    ASSERT_TRUE(tapText(QStringLiteral("完成")));
    ASSERT_TRUE(waitUntil([&] { return !desktopSwitch(); }, journey::kLongWaitMs)) << describeScreen().toStdString();

    // A small app with one package, from the editors' picks, and its detail.
    ASSERT_TRUE(dragUntilWhollyShownAndTap(QStringLiteral("小编推荐"))) << describeScreen().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !visibleCells<AppListCell>().isEmpty(); }, journey::kLongWaitMs))
        << describeScreen().toStdString();
    AppListCell* row = nullptr;
    const auto pick = [&] {
        for (AppListCell* c : visibleCells<AppListCell>()) {
            const auto& app = c->appInfoLite();
            if (!app || app->ID % 3 == 0 || app->size <= 0 || app->size > 20) continue;
            const QRectF r = c->name->convertRectToView(c->name->bounds(), nullptr);
            if (r.top() >= 64 && r.bottom() <= window()->bounds().height() - 49) return c;
        }
        return static_cast<AppListCell*>(nullptr);
    };
    waitForStill();
    for (int i = 0; !(row = pick()) && i < 16; ++i) {
        drag(QPointF(160, 360), QPointF(160, 240), 16, 30);
        waitForStill();
    }
    ASSERT_TRUE(row) << "no small app with one package in the list";
    const auto picked = catalogueFacts(row->appInfoLite()->ID);
    ASSERT_TRUE(picked);
    ASSERT_TRUE(tapView(row->name));
    ASSERT_TRUE(waitForText(picked->name)) << describeScreen().toStdString();
    ASSERT_TRUE(closeGuide());
    ASSERT_TRUE(waitForRequests(QStringLiteral("appdownloadlistbyjson.ashx"))) << describeScreen().toStdString();
    waitForStill();
    ASSERT_TRUE(tapText(QStringLiteral("免费下载")));

    // The installer asks, then fetches and installs; nothing goes through the queue.
    auto& installer = platform::services::OverTheAirInstaller::shared();
    ASSERT_TRUE(waitUntil([&] { return installer.prompt() != nullptr; })) << describeScreen().toStdString();
    EXPECT_TRUE(TDownloadQueue::sharedQueue().downloadingItems().empty());
    settle();
    ASSERT_TRUE(tapText(QStringLiteral("安装"))) << describeScreen().toStdString();
    ASSERT_TRUE(waitUntil([&] { return installer.statusText().contains(QStringLiteral("已安装")); },
                          journey::kLongWaitMs))
        << installer.statusText().toStdString();
    EXPECT_EQ(installedVersion(picked->bundleId), picked->version);
    EXPECT_TRUE(seeStep(QStringLiteral("installed-by-the-installer")));

    // Back in the management tab through the detail's menu: the app list holds it.
    auto* detailBar = findVisible<ui::NavigationBar>();
    ASSERT_TRUE(detailBar && detailBar->rightButtonView());
    ASSERT_TRUE(tapView(detailBar->rightButtonView()));
    ASSERT_TRUE(waitForText(QStringLiteral("下载管理"))) << describeScreen().toStdString();
    ASSERT_TRUE(tapText(QStringLiteral("下载管理")));
    MasterViewController* master = delegate()->viewController();
    ASSERT_TRUE(waitUntil([&] { return master->selectedIndex() == MasterViewController::kManagementTab; }));
    waitForStill();
    ASSERT_TRUE(tapText(QStringLiteral("应用列表")));
    ASSERT_TRUE(waitForText(QStringLiteral("已安装 ( 1 )"), Match::Contains)) << describeScreen().toStdString();
    EXPECT_TRUE(waitUntil([&] { return localRow(picked->bundleId, UILocalListCell::Installed) != nullptr; }))
        << describeScreen().toStdString();
    EXPECT_TRUE(waitForText(picked->name)) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("app-list")));
}

}  // namespace
