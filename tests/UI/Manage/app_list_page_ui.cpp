// The app-list page of the management tab without a portal: the check row while the upgrade check runs,
// its failure and retry, the installed rows and the uninstall sheet, and rows reused between an
// upgradable and an installed app.
#include <QTcpServer>
#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

#include "ManagementFixture.h"
#include "Service/SharedFunctions.h"

namespace {

using namespace managetest;
using testsupport::waitUntil;

// The stand-in installation service's switch for its uninstall function.
const char* const kUninstall = "uninstall";

class AppListPageUi : public ManagementTest {
protected:
    void SetUp() override {
        ManagementTest::SetUp();
        installOutside({QStringLiteral("com.example.alpha"), QStringLiteral("1.2"), QStringLiteral("Alpha")}, home());
        installOutside({QStringLiteral("com.example.beta"), QStringLiteral("3.0"), QStringLiteral("Beta")}, home());
    }

    // The tab on its app-list page, chosen with the bar, once the scan has filled it.
    void openAppList() {
        openManagement();
        tap(manage()->tableSelector()->segmentButton(1));
        settle();
        ASSERT_EQ(manage()->tableContainer()->contentOffset().x(), manage()->tableContainer()->bounds().width());
        ASSERT_TRUE(waitUntil([&] { return apps()->installedApp().size() == 2; }));
    }
    UILocalListCell* installedRow(const QString& bundleId) const {
        for (int r = 0; r < apps()->numberOfRowsInSection(1); ++r) {
            UILocalListCell* cell = appRow(1, r);
            if (cell && cell->bindApp() && cell->bindApp()->bundleID == bundleId) return cell;
        }
        return nullptr;
    }

    // The portal never answers, so the check runs until its time-out.
    SilentServer api{"UpgradeAppList"};
    downloadtest::ScopedEnv apiHost{"YOQUEL_API_HOST", api.host()};
};

TEST_F(AppListPageUi, TheCheckRowShowsTheRunningCheckThenItsFailureAndRetries) {
    openAppList();
    EXPECT_EQ(apps()->appUpgradeCheckState(), UILocalManageView::kCheckRunning);
    ASSERT_TRUE(waitUntil([&] { return api.requestsTo("UpgradeAppList") == 1; }));
    ASSERT_EQ(apps()->numberOfRowsInSection(0), 1);
    UILocalListUpdateCell* check = apps()->updateCell();
    ASSERT_TRUE(check);
    EXPECT_EQ(apps()->cellForRowAtIndexPath(ui::IndexPath(0, 0)), check);
    EXPECT_EQ(check->msg->text(), QStringLiteral("正在检测应用更新..."));
    EXPECT_TRUE(check->loading->isAnimating());
    EXPECT_TRUE(check->operatorButton->currentImage().isNull());
    EXPECT_EQ(headerTitle(apps(), 0), QStringLiteral("可更新 ( 0 ) "));
    EXPECT_EQ(headerTitle(apps(), 1), QStringLiteral("已安装 ( 2 ) "));

    UILocalListCell* alpha = installedRow(QStringLiteral("com.example.alpha"));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->title->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(alpha->version->text(), QStringLiteral("1.2"));
    EXPECT_TRUE(alpha->oldVersion->text().isEmpty());
    EXPECT_TRUE(alpha->status->text().isEmpty());
    EXPECT_FALSE(alpha->icon->image().isNull()) << "the home screen's icon";
    EXPECT_TRUE(showsImages(alpha->operatorButton, "uninstall_default.png", "uninstall_pressed.png"));

    // The request times out: nothing is upgradable, so the row offers a retry.
    advance(11000);
    ASSERT_TRUE(waitUntil([&] { return apps()->appUpgradeCheckState() == UILocalManageView::kCheckFailed; }));
    check = apps()->updateCell();
    ASSERT_EQ(apps()->cellForRowAtIndexPath(ui::IndexPath(0, 0)), check);
    EXPECT_EQ(check->msg->text(), QStringLiteral("检测应用更新失败，请重试..."));
    EXPECT_TRUE(check->loading->isHidden());
    EXPECT_EQ(check->operatorButton->currentImage(), ui::Image::named(QStringLiteral("local_update_failure.png")));
    EXPECT_EQ(headerTitle(apps(), 0), QStringLiteral("可更新 ( 0 ) "));

    tap(check->operatorButton);
    EXPECT_EQ(apps()->appUpgradeCheckState(), UILocalManageView::kCheckRunning);
    EXPECT_EQ(check->msg->text(), QStringLiteral("正在检测应用更新..."));
    EXPECT_TRUE(waitUntil([&] { return api.requestsTo("UpgradeAppList") == 2; })) << "a new check went out";
}

TEST_F(AppListPageUi, UninstallAsksFirstAndOnlyTheUninstallButtonActs) {
    openAppList();
    UILocalListCell* alpha = installedRow(QStringLiteral("com.example.alpha"));
    ASSERT_TRUE(alpha);
    const auto record = alpha->bindApp();

    struct Case {
        int button;
        bool uninstalls;
    };
    platform::services::standin_control::hold(kUninstall, true);
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.button);
        tap(alpha->operatorButton);
        ui::ActionSheet* sheet = topSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), QStringLiteral("你真的要卸载\"Alpha\"吗?"));
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), QStringLiteral("卸载"));
        EXPECT_EQ(sheet->buttonTitleAtIndex(1), QStringLiteral("取消"));
        EXPECT_EQ(alpha->tappedbindApp(), record);
        tap(sheet->buttonAtIndex(c.button));
        EXPECT_EQ(topSheet(), nullptr);
        EXPECT_EQ(TLocalAppManager::sharedManager().queryUnInstallApp(record) !=
                      TLocalAppManager::QueueState::NotQueued,
                  c.uninstalls);
    }

    // Held inside the service: the row shows the running uninstallation and takes no second one.
    ASSERT_TRUE(waitUntil([&] { return platform::services::standin_control::callCount(kUninstall) == 1; }));
    flushPosted();
    EXPECT_EQ(alpha->status->text(), QStringLiteral("正在卸载"));
    tap(alpha->operatorButton);
    EXPECT_EQ(topSheet(), nullptr);

    platform::services::standin_control::hold(kUninstall, false);
    ASSERT_TRUE(waitUntil([&] { return apps()->installedApp().size() == 1; }, 20000));
    EXPECT_EQ(record->status, LocalAppInfo::Status::Uninstalled);
    EXPECT_EQ(installedRow(QStringLiteral("com.example.alpha")), nullptr);
    EXPECT_EQ(headerTitle(apps(), 1), QStringLiteral("已安装 ( 1 ) "));
    EXPECT_FALSE(TApplicationManager::sharedManager().isAppInstalled(record));
}

TEST_F(AppListPageUi, AFailedUninstallationShowsItsStatusAndKeepsTheRow) {
    openAppList();
    UILocalListCell* beta = installedRow(QStringLiteral("com.example.beta"));
    ASSERT_TRUE(beta);
    platform::services::standin_control::setFailure(kUninstall, 7);
    tap(beta->operatorButton);
    ASSERT_TRUE(topSheet());
    tap(topSheet()->buttonAtIndex(0));
    ASSERT_TRUE(
        waitUntil([&] { return beta->bindApp()->status == LocalAppInfo::Status::UninstallFailed; }, 20000));
    flushPosted();
    EXPECT_EQ(apps()->installedApp().size(), 2);
    EXPECT_EQ(beta->status->text(), QStringLiteral("卸载失败"));
}

TEST_F(AppListPageUi, AReusedRowTakesNoPictureMeantForItsPreviousApp) {
    // An icon server that answers only when told.
    const QByteArray png = insttest::pngIcon(Qt::blue, 16);
    downloadtest::ScriptedServer icons([&](int, const QByteArray&, const QByteArray&) {
        downloadtest::Answer a;
        a.contentType = "image/png";
        a.contentLength = png.size();
        a.body = png.left(8);
        a.hold = true;
        return a;
    });
    auto upgradable = app(1, QString());
    upgradable->version = QStringLiteral("1.0");
    upgradable->versionNew = QStringLiteral("2.0");
    upgradable->iconUrl = icons.url(QStringLiteral("/icon/1.png")).toString();
    auto installed = app(2, QString());
    QImage own(8, 8, QImage::Format_ARGB32);
    own.fill(Qt::red);
    installed->icon = own;

    std::unique_ptr<UILocalListCell> cell(UILocalListCell::loadFromLayout());
    cell->firstLoad();
    cell->setUILocalListCellType(UILocalListCell::Upgradable);
    cell->updateInfoWithEntry(upgradable, true, ui::IndexPath(0, 0));
    ASSERT_TRUE(waitUntil([&] { return icons.paths().size() == 1; }));
    EXPECT_EQ(cell->icon->image(), ui::Image::named(QStringLiteral("placeHolder.png")));

    cell->setUILocalListCellType(UILocalListCell::Installed);
    cell->updateInfoWithEntry(installed, true, ui::IndexPath(1, 0));
    icons.sendMore(png.mid(8));
    testsupport::spinFor(300);
    flushPosted();
    EXPECT_EQ(cell->icon->image().toImage().pixelColor(4, 4), QColor(Qt::red));
}

// An upgradable row's version line (the new version with its size) shows whole, up to the button; used
// again for an installed app, the row keeps the version clear of the uninstall status beside it.
TEST_F(AppListPageUi, AnUpgradableRowShowsItsNewVersionAndSizeWhole) {
    std::unique_ptr<UILocalListCell> cell(UILocalListCell::loadFromLayout());
    cell->firstLoad();
    const struct {
        const char* versionNew;
        std::int64_t size;
    } upgrades[] = {{"1.3.1", 1024 * 1024 - 1}, {"10.12.10", 1023LL * 1024 * 1024 + 1000 * 1024}};
    for (const auto& u : upgrades) {
        SCOPED_TRACE(u.versionNew);
        auto upgradable = app(1, QString());
        upgradable->versionNew = QString::fromLatin1(u.versionNew);
        upgradable->newVersionSize = u.size;
        cell->setUILocalListCellType(UILocalListCell::Upgradable);
        cell->updateInfoWithEntry(upgradable, true, ui::IndexPath(0, 0));
        const QString line = QStringLiteral("最新:%1(%2)").arg(upgradable->versionNew, formatByteSize(u.size));
        EXPECT_EQ(cell->version->text(), line);
        EXPECT_EQ(cell->version->visibleLines(), QStringList{line}) << "the line is cut";
        EXPECT_LE(cell->version->frame().right(), cell->operatorButton->frame().left());
    }

    auto installed = app(2, QString());
    installed->status = LocalAppInfo::Status::Uninstalling;
    cell->setUILocalListCellType(UILocalListCell::Installed);
    cell->updateInfoWithEntry(installed, true, ui::IndexPath(1, 0));
    EXPECT_EQ(cell->status->text(), QStringLiteral("卸载中"));
    EXPECT_LE(cell->version->frame().right(), cell->status->frame().left());
}

}  // namespace

namespace {

using namespace managetest;

// The scan and install threads replace a listed record's texts under the installed list's lock; a row
// reads them under the same lock, so it sees either the old texts or the new ones, never a text being
// replaced. Here a thread holds the lock while it renames the app: the row waits and shows the new name.
TEST_F(AppListPageUi, ARowReadsItsRecordUnderTheInstalledListLock) {
    openAppList();
    const auto record = apps()->installedApp().value(0);
    ASSERT_TRUE(record);
    for (const int type : {UILocalListCell::Installed, UILocalListCell::Upgradable}) {
        SCOPED_TRACE(type);
        const QString renamed = QStringLiteral("改名%1").arg(type);
        std::atomic<bool> holding{false};
        std::thread writer([&] {
            std::lock_guard lock(TApplicationManager::sharedManager().installedAppsLock());
            holding = true;
            // Long enough for the main thread to reach the row's display while the lock is held.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            record->name = renamed;
            record->version = QStringLiteral("9.%1").arg(type);
        });
        while (!holding) std::this_thread::yield();
        std::unique_ptr<UILocalListCell> cell(UILocalListCell::loadFromLayout());
        cell->firstLoad();
        cell->setUILocalListCellType(type);
        cell->updateInfoWithEntry(record, true, ui::IndexPath(type == UILocalListCell::Installed ? 1 : 0, 0));
        writer.join();
        EXPECT_EQ(cell->title->text(), renamed);
        EXPECT_EQ((type == UILocalListCell::Installed ? cell->version : cell->oldVersion)->text(),
                  QStringLiteral("9.%1").arg(type));
    }
}

}  // namespace
