// The app-list page against the stand-in portal: the first fill's upgrade check with the icon badge, an
// upgrade queued from its row and cancelled on the download page, a new version installed, and an
// upgradable app uninstalled.
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "ManagementFixture.h"
#include "Platform/Net/HttpRequest.h"
#include "Service/ApiRequests.h"
#include "support/CatalogueFacts.h"
#include "support/PortalSim.h"
#include "support/ScreenCheck.h"

namespace {

using namespace managetest;
using testsupport::PortalSim;
using testsupport::waitUntil;

using testsupport::CatalogueApp;
using testsupport::catalogueApp;

class AppListIt : public ManagementTest {
protected:
    void SetUp() override {
        ManagementTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        older = catalogueApp(1001);
        current = catalogueApp(1002);
        ASSERT_FALSE(older.bundleId.isEmpty());
        ASSERT_FALSE(current.bundleId.isEmpty());
        installOutside({older.bundleId, QStringLiteral("0.1"), QStringLiteral("Old")}, home());
        installOutside({current.bundleId, current.version, QStringLiteral("Cur")}, home());
        installOutside({QStringLiteral("aaa.local.only"), QStringLiteral("1.0"), QStringLiteral("Local")}, home());
        AppSetting::sharedSetting().setShowDesktopBadge(true);
        ui::Application::shared().setApplicationIconBadgeNumber(0);
        sim.clearLog();
    }

    // The app-list page once its first fill and upgrade check are over.
    void openCheckedAppList() {
        openManagement();
        tap(manage()->tableSelector()->segmentButton(1));
        ASSERT_TRUE(waitUntil([&] {
            return apps()->installedApp().size() == 3 &&
                   apps()->appUpgradeCheckState() == UILocalManageView::kCheckNone;
        }, 20000));
        flushPosted();
    }
    UILocalListCell* installedRow(const QString& bundleId) const {
        for (int r = 0; r < apps()->numberOfRowsInSection(1); ++r) {
            UILocalListCell* cell = appRow(1, r);
            if (cell && cell->bindApp() && cell->bindApp()->bundleID == bundleId) return cell;
        }
        return nullptr;
    }
    static int badge() { return ui::Application::shared().applicationIconBadgeNumber(); }

    PortalSim sim;
    CatalogueApp older;
    CatalogueApp current;
};

TEST_F(AppListIt, TheFirstFillChecksForUpgradesAndShowsTheUpgradableApps) {
    openCheckedAppList();
    EXPECT_EQ(sim.requestsTo(QStringLiteral("UpgradeAppList.aspx")).size(), 1);
    ASSERT_EQ(apps()->numberOfRowsInSection(0), 1);
    UILocalListCell* cell = appRow(0, 0);
    ASSERT_TRUE(cell);
    const auto record = cell->bindApp();
    ASSERT_EQ(record->bundleID, older.bundleId);
    EXPECT_EQ(cell->cellType(), UILocalListCell::Upgradable);
    EXPECT_EQ(cell->title->text(), QStringLiteral("Old"));
    EXPECT_EQ(cell->oldVersion->text(), QStringLiteral("0.1"));
    EXPECT_EQ(cell->version->text(),
              QStringLiteral("最新:%1(%2)").arg(older.version, formatByteSize(record->newVersionSize)));
    EXPECT_GT(record->newVersionSize, 0);
    EXPECT_TRUE(cell->operatorButton->isEnabled());
    EXPECT_TRUE(showsImages(cell->operatorButton, "update_default.png", "update_pressed.png"));
    EXPECT_EQ(headerTitle(apps(), 0), QStringLiteral("可更新 ( 1 ) "));
    EXPECT_EQ(headerTitle(apps(), 1), QStringLiteral("已安装 ( 3 ) "));
    EXPECT_EQ(badge(), 1);

    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("management"), QStringLiteral("app-list-upgradable")));
}

TEST_F(AppListIt, ALaterFailedCheckKeepsTheListedUpgrades) {
    openCheckedAppList();
    ASSERT_EQ(apps()->needUpgradeApps().size(), 1);
    sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("UpgradeAppList.aspx")},
                             {QStringLiteral("errorStatus"), 500}});
    bool failed = false;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(TApplicationManager::kCheckAppUpgradeFailedNotification),
        [&](const platform::Notification&) { failed = true; });
    TApplicationManager::sharedManager().checkAppUpgrade(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_EQ(apps()->appUpgradeCheckState(), UILocalManageView::kCheckNone);
    ASSERT_EQ(apps()->numberOfRowsInSection(0), 1);
    ASSERT_TRUE(appRow(0, 0));
    EXPECT_EQ(appRow(0, 0)->bindApp()->bundleID, older.bundleId);
    EXPECT_EQ(badge(), 1);
}

TEST_F(AppListIt, AQueuedUpgradeLocksItsRowUntilTheDownloadIsCancelled) {
    // Wi-Fi only on mobile data: the upgrade waits paused instead of downloading.
    AppSetting::sharedSetting().setOnlyWifi(true);
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    NetworkState::sharedState().startDeamon();
    openCheckedAppList();
    UILocalListCell* cell = appRow(0, 0);
    ASSERT_TRUE(cell);
    const auto installed = cell->bindApp();

    tap(cell->operatorButton);
    const auto queued = TDownloadQueue::sharedQueue().downloadingItems();
    ASSERT_EQ(queued.size(), 1u);
    const auto upgrade = std::dynamic_pointer_cast<LocalAppInfo>(queued.front());
    ASSERT_TRUE(upgrade);
    EXPECT_NE(upgrade, installed) << "a copy goes to the queue";
    EXPECT_EQ(upgrade->bundleID, older.bundleId);
    EXPECT_EQ(upgrade->version, older.version);
    EXPECT_EQ(upgrade->ID, 1001);
    EXPECT_TRUE(upgrade->ipaUrl.isEmpty()) << "the transfer asks the portal for the address";
    EXPECT_EQ(installed->version, QStringLiteral("0.1"));
    EXPECT_FALSE(cell->operatorButton->isEnabled());
    EXPECT_TRUE(showsImages(cell->operatorButton, "update2_default.png", "update2_pressed.png"));

    // Cancelled on the download page: the upgrade button comes back.
    tap(manage()->tableSelector()->segmentButton(0));
    UIDownloadListCell* downloading = row(0, 0);
    ASSERT_TRUE(downloading);
    ASSERT_EQ(downloading->bindApp(), upgrade);
    swipeLeft(downloading);
    ASSERT_TRUE(downloading->isEditing());
    tap(downloading->deleteButton);
    EXPECT_TRUE(TDownloadQueue::sharedQueue().downloadingItems().empty());
    cell = appRow(0, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->bindApp(), installed);
    EXPECT_TRUE(cell->operatorButton->isEnabled());
    EXPECT_TRUE(showsImages(cell->operatorButton, "update_default.png", "update_pressed.png"));
    EXPECT_EQ(badge(), 1);
}

TEST_F(AppListIt, InstallingTheNewVersionTakesTheAppOutOfTheUpgradableSection) {
    openCheckedAppList();
    ASSERT_EQ(apps()->needUpgradeApps().size(), 1);
    auto upgrade = app(1001, sim.url(QStringLiteral("/packages/1001.ipa?size=200000")).toString(), older.bundleId);
    upgrade->version = older.version;
    enqueue(upgrade);
    ASSERT_TRUE(waitUntil([&] { return upgrade->status == LocalAppInfo::Status::Installed; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return apps()->needUpgradeApps().isEmpty(); }));
    flushPosted();
    EXPECT_EQ(apps()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(headerTitle(apps(), 0), QStringLiteral("可更新 ( 0 ) "));
    EXPECT_EQ(badge(), 0);
    UILocalListCell* row = installedRow(older.bundleId);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->version->text(), older.version);
}

TEST_F(AppListIt, UninstallingAnUpgradableAppLowersTheBadge) {
    openCheckedAppList();
    ASSERT_EQ(badge(), 1);
    UILocalListCell* cell = installedRow(older.bundleId);
    ASSERT_TRUE(cell);
    tap(cell->operatorButton);
    ui::ActionSheet* sheet = topSheet();
    ASSERT_TRUE(sheet);
    tap(sheet->buttonAtIndex(0));
    ASSERT_TRUE(waitUntil([&] { return apps()->installedApp().size() == 2; }, 20000));
    flushPosted();
    EXPECT_EQ(installedRow(older.bundleId), nullptr);
    EXPECT_TRUE(apps()->needUpgradeApps().isEmpty());
    EXPECT_EQ(apps()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(badge(), 0);
    EXPECT_EQ(headerTitle(apps(), 1), QStringLiteral("已安装 ( 2 ) "));
}

// The order in which the page, the scans and an installation's news meet.
enum class Step { StartUpRescan, OpenPage, InstallNews, ScanEnds };
struct OrderCase {
    const char* name;
    QList<Step> steps;
};

class AppListOrderIt : public AppListIt, public ::testing::WithParamInterface<OrderCase> {};

// The upgrade check runs once the installed list is known, whatever reached the page first; the scans are
// held in the stand-in service until the step that ends them.
TEST_P(AppListOrderIt, TheFirstFillChecksForUpgradesWhateverCameFirst) {
    const CatalogueApp fresh = catalogueApp(1003);
    ASSERT_FALSE(fresh.bundleId.isEmpty());
    sim.clearLog();
    platform::services::standin_control::hold("scan", true);
    bool installed = false;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(TLocalAppManager::kInstallCompleteNotification),
        [&](const platform::Notification&) { installed = true; });
    const auto checks = [&] { return sim.requestsTo(QStringLiteral("UpgradeAppList.aspx")); };
    bool scanned = false;
    for (Step step : GetParam().steps) {
        switch (step) {
            case Step::StartUpRescan:
                TApplicationManager::sharedManager().installedApplications(true, nullptr);
                break;
            case Step::OpenPage:
                openManagement();
                tap(manage()->tableSelector()->segmentButton(1));
                break;
            case Step::InstallNews: {
                auto record = app(1003, sim.url(QStringLiteral("/packages/1003.ipa?size=200000")).toString(),
                                  fresh.bundleId);
                record->version = fresh.version;
                enqueue(record);
                ASSERT_TRUE(waitUntil([&] { return installed; }, 30000));
                flushPosted();
                if (apps() && !scanned) {
                    // The news filled the page from a list no scan has made yet.
                    EXPECT_EQ(apps()->installedApp().size(), 1);
                    EXPECT_TRUE(checks().isEmpty());
                }
                break;
            }
            case Step::ScanEnds:
                platform::services::standin_control::hold("scan", false);
                scanned = true;
                break;
        }
    }
    const qsizetype count = GetParam().steps.contains(Step::InstallNews) ? 4 : 3;
    ASSERT_TRUE(waitUntil([&] {
        return apps()->installedApp().size() == count && apps()->appUpgradeCheckState() == UILocalManageView::kCheckNone &&
               apps()->needUpgradeApps().size() == 1;
    }, 20000)) << "installed " << apps()->installedApp().size() << ", checks " << checks().size();
    flushPosted();
    settle();

    ASSERT_EQ(checks().size(), 1);
    const QStringList asked = PortalSim::fieldValue(checks().first().toObject(), "BundleId").split(QLatin1Char(';'));
    for (const QString& id : {older.bundleId, current.bundleId, QStringLiteral("aaa.local.only")})
        EXPECT_TRUE(asked.contains(id)) << "checked before the scan listed " << id.toStdString();
    EXPECT_EQ(headerTitle(apps(), 0), QStringLiteral("可更新 ( 1 ) "));
    EXPECT_EQ(headerTitle(apps(), 1), QStringLiteral("已安装 ( %1 ) ").arg(count));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, AppListOrderIt,
    ::testing::Values(OrderCase{"InstallNewsBeforeThePageScanEnds", {Step::OpenPage, Step::InstallNews, Step::ScanEnds}},
                      OrderCase{"ThePageScanFirst", {Step::OpenPage, Step::ScanEnds, Step::InstallNews}},
                      OrderCase{"PageOpenedDuringASlowStartUpRescan", {Step::StartUpRescan, Step::OpenPage, Step::ScanEnds}},
                      OrderCase{"InstallDuringTheStartUpRescanThenThePage",
                                {Step::StartUpRescan, Step::InstallNews, Step::OpenPage, Step::ScanEnds}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
