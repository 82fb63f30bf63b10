// The settings screen: its rows, the switches that store the settings at once (and show what is stored when
// a write fails), the weibo bindings with the sharing client's consent panel, cache clearing, the screens it
// opens and closing; and the about screen.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/ScrollView.h"
#include "Service/AppSetting.h"
#include "Service/HintBubble.h"
#include "SettingsFixture.h"
#include "UI/Activity/AdvertActivityController.h"
#include "UI/Settings/AboutViewController.h"
#include "UI/Settings/SubmitAdviceController.h"
#include "UI/Widgets/WidgetHooks.h"
#include "support/DatabaseLock.h"
#include "support/ScreenCheck.h"

namespace {

using platform::services::ShareClient;

class SettingScreenTest : public settingstest::SettingsTest {};

// The switch rows of the five user settings.
const struct SettingSwitch {
    int settingType;
    const char* key;
    bool (AppSetting::*get)() const;
} kSettingSwitches[] = {
    {1, AppSetting::kDesktopInstallKey, &AppSetting::getDesktopInstall},
    {3, AppSetting::kSaveNetworkBandKey, &AppSetting::getSaveNetworkBand},
    {4, AppSetting::kShowDesktopBadgeKey, &AppSetting::getShowDesktopBadge},
    {5, AppSetting::kOnlyWifiKey, &AppSetting::getOnlyWifi},
    {6, AppSetting::kDeleteAfterInstallKey, &AppSetting::getDeletePackageAfterInstall},
};

TEST_F(SettingScreenTest, RowsSectionsAndLines) {
    QList<std::pair<bool, bool>> tabBarCalls;
    widgetHooks().setTabBarVisibility = [&](bool visible, bool animated) { tabBarCalls.append({visible, animated}); };
    SettingController* settings = openSettings();
    widgetHooks().setTabBarVisibility = nullptr;
    EXPECT_EQ(tabBarCalls, (QList<std::pair<bool, bool>>{{false, true}}));

    ui::TableView* table = settings->tableView();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->numberOfSections(), 5);
    const int rows[] = {1, 2, 4, 2, 2};
    QStringList withBottomLine;
    for (int s = 0; s < 5; ++s) {
        ASSERT_EQ(table->numberOfRowsInSection(s), rows[s]) << "section " << s;
        for (int r = 0; r < rows[s]; ++r) {
            const SettingController::Row* row = settings->rowAt(ui::IndexPath(s, r));
            ASSERT_NE(row, nullptr);
            ui::TableViewCell* cell = cellOf(settings, row->settingType);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->textLabel()->text(), row->title);
            EXPECT_FALSE(cell->viewWithTag(SettingController::kTopLineTag)->isHidden());
            if (!cell->viewWithTag(SettingController::kBottomLineTag)->isHidden()) withBottomLine << row->title;
            ui::View* toggle = cell->viewWithTag(SettingController::kSwitchTagBase + row->settingType);
            ASSERT_NE(toggle, nullptr) << "every row's switch carries its setting type";
            EXPECT_EQ(toggle->isHidden(), row->cellType == 0);
            EXPECT_EQ(cell->accessoryView() != nullptr, row->cellType == 0);
            EXPECT_FALSE(row->icon.isNull()) << qPrintable(row->title);
        }
    }
    EXPECT_EQ(withBottomLine, QStringList({QStringLiteral("活动中心"), QStringLiteral("节省流量"),
                                           QStringLiteral("清除所有缓存"), QStringLiteral("绑定腾讯微博"),
                                           QStringLiteral("关于")}));
    table->setContentOffset(QPointF(0, 0), false);
    settle();
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("settings"), QStringLiteral("settings")));
}

// A row without a subtitle shows its title in the middle of the row; a row with one shows the title above
// it. Rows are reused between the two kinds as the list scrolls.
TEST_F(SettingScreenTest, ATitleWithoutSubtitleStandsInTheMiddleOfItsRow) {
    SettingController* settings = openSettings();
    ui::TableView* table = settings->tableView();
    // Where a label's text shows, in its cell.
    const auto shownIn = [](ui::TableViewCell* cell, ui::Label* label) {
        return label->convertRectToView(label->textRectForBounds(label->bounds(), 1), cell);
    };
    int alone = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int s = 0; s < table->numberOfSections(); ++s) {
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                const SettingController::Row* row = settings->rowAt(ui::IndexPath(s, r));
                ASSERT_NE(row, nullptr);
                SCOPED_TRACE(row->title.toStdString());
                ui::TableViewCell* cell = cellOf(settings, row->settingType);
                ASSERT_NE(cell, nullptr);
                const QRectF title = shownIn(cell, cell->textLabel());
                if (row->subTitle.isEmpty()) {
                    ++alone;
                    EXPECT_NEAR(title.center().y(), cell->bounds().center().y(), 1.0);
                } else {
                    const QRectF subtitle = shownIn(cell, cell->detailTextLabel());
                    EXPECT_LE(title.bottom(), subtitle.top());
                    EXPECT_LT(title.center().y(), cell->bounds().center().y());
                }
            }
        }
    }
    EXPECT_EQ(alone, 2 * 6);
}

// Closing asks the shell for the bar back over the screen the settings covered; the shell keeps it away
// when that screen's list was left at its end.
TEST_F(SettingScreenTest, ClosingGivesTheTabBarBackThatOpeningHid) {
    QList<std::pair<bool, bool>> tabBarCalls;
    QList<std::pair<ui::ViewController*, bool>> shownFor;
    widgetHooks().setTabBarVisibility = [&](bool visible, bool animated) { tabBarCalls.append({visible, animated}); };
    widgetHooks().showTabBarFor = [&](ui::ViewController* screen, bool animated) {
        shownFor.append({screen, animated});
    };
    SettingController* settings = openSettings();
    settings->backButtonTapped();
    settle();
    widgetHooks().setTabBarVisibility = nullptr;
    widgetHooks().showTabBarFor = nullptr;
    EXPECT_EQ(tabBarCalls, (QList<std::pair<bool, bool>>{{false, true}}));
    EXPECT_EQ(shownFor, (QList<std::pair<ui::ViewController*, bool>>{{root, true}}));
}

TEST_F(SettingScreenTest, EachSwitchStoresItsSettingAtOnce) {
    AppSetting& setting = AppSetting::sharedSetting();
    for (const auto& c : kSettingSwitches) {
        SCOPED_TRACE(c.key);
        const bool before = (setting.*c.get)();
        SettingController* settings = openSettings();
        ASSERT_EQ(switchOf(settings, c.settingType)->isOn(), before) << "the switch shows the stored setting";

        flip(settings, c.settingType);
        EXPECT_EQ((setting.*c.get)(), !before);
        EXPECT_EQ(AppGlobal::settingValueWithKey(QString::fromLatin1(c.key)),
                  before ? QStringLiteral("NO") : QStringLiteral("YES"));
        closeSettings(settings);

        settings = openSettings();
        EXPECT_EQ(switchOf(settings, c.settingType)->isOn(), !before) << "reopened";
        closeSettings(settings);
    }
}

// Another process holds the database past the wait the client grants: the flip cannot be stored, and the
// switch goes back to the setting as it is stored and as the next start reads it.
TEST_F(SettingScreenTest, ASwitchWhoseSettingCannotBeStoredShowsTheStoredSetting) {
    AppSetting& setting = AppSetting::sharedSetting();
    int wifiRuleChanges = 0;
    const platform::NotificationObserver wifiRule = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(AppSetting::kOnlyWifiChangedNotification),
        [&](const platform::Notification&) { ++wifiRuleChanges; });
    for (const auto& c : kSettingSwitches) {
        SCOPED_TRACE(c.key);
        const bool before = (setting.*c.get)();
        const QString storedBefore = AppGlobal::settingValueWithKey(QString::fromLatin1(c.key));
        SettingController* settings = openSettings();
        ui::Switch* toggle = switchOf(settings, c.settingType);
        ASSERT_NE(toggle, nullptr);
        {
            testsupport::DatabaseLock lock("BEGIN IMMEDIATE", testsupport::DatabaseLock::Hold::PastTheWait);
            ASSERT_TRUE(lock.isHeld());
            lock.actWhileHeld([&] { flip(settings, c.settingType); });
        }
        settle();
        EXPECT_EQ(toggle->isOn(), before) << "the switch shows a setting that is not stored";
        EXPECT_EQ(toggle->knobPosition(), before ? 1.0 : 0.0);
        EXPECT_EQ((setting.*c.get)(), before);
        EXPECT_EQ(AppGlobal::settingValueWithKey(QString::fromLatin1(c.key)), storedBefore);
        closeSettings(settings);

        settings = openSettings();
        EXPECT_EQ(switchOf(settings, c.settingType)->isOn(), before) << "reopened";
        closeSettings(settings);
    }
    EXPECT_EQ(wifiRuleChanges, 0) << "the download rule was told of a change that did not happen";
}

TEST_F(SettingScreenTest, BadgeSwitchOffClearsTheIconBadge) {
    AppSetting::sharedSetting().setShowDesktopBadge(true);
    ui::Application::shared().setApplicationIconBadgeNumber(9);
    SettingController* settings = openSettings();
    flip(settings, 4);
    EXPECT_FALSE(AppSetting::sharedSetting().getShowDesktopBadge());
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 0);
}

TEST_F(SettingScreenTest, BindingAsksForConsent) {
    const struct {
        int settingType;
        int service;
        const char* answer;
        bool bound;
    } cases[] = {
        {8, ShareClient::SinaWeibo, "授权", true},
        {8, ShareClient::SinaWeibo, "取消", false},
        {9, ShareClient::TencentWeibo, "授权", true},
        {9, ShareClient::TencentWeibo, "取消", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ShareClient::shared().cancelAuthorize(c.service);
        SettingController* settings = openSettings();
        flip(settings, c.settingType);
        ASSERT_NE(ShareClient::shared().consentPanel(), nullptr);
        ASSERT_TRUE(answerAlert(QString::fromUtf8(c.answer)));
        ASSERT_TRUE(runUntil([&] { return switchOf(settings, c.settingType)->isOn() == c.bound; }));
        EXPECT_EQ(ShareClient::shared().hasAuthorized(c.service), c.bound);
        EXPECT_EQ(ShareClient::shared().consentPanel(), nullptr);
        closeSettings(settings);
    }
}

TEST_F(SettingScreenTest, UnbindingAsksFirst) {
    for (int settingType : {8, 9}) {
        const int service = settingType == 8 ? ShareClient::SinaWeibo : ShareClient::TencentWeibo;
        const QString message = settingType == 8 ? QStringLiteral("你是否要取消绑定新浪微博?")
                                                 : QStringLiteral("你是否要取消绑定腾讯微博?");
        SCOPED_TRACE(qPrintable(message));
        SettingController* settings = openSettings();
        flip(settings, settingType);
        ASSERT_TRUE(answerAlert(QStringLiteral("授权")));
        runUntil([&] { return ShareClient::shared().hasAuthorized(service); });
        ASSERT_TRUE(switchOf(settings, settingType)->isOn());

        flip(settings, settingType);
        ASSERT_NE(onlyAlert(), nullptr);
        EXPECT_EQ(onlyAlert()->title(), QStringLiteral("Yoquel游戏中心"));
        EXPECT_EQ(onlyAlert()->message(), message);
        ASSERT_TRUE(answerAlert(QStringLiteral("取消")));
        EXPECT_TRUE(switchOf(settings, settingType)->isOn());
        EXPECT_TRUE(ShareClient::shared().hasAuthorized(service));

        flip(settings, settingType);
        ASSERT_TRUE(answerAlert(QStringLiteral("确定")));
        EXPECT_FALSE(switchOf(settings, settingType)->isOn());
        EXPECT_FALSE(ShareClient::shared().hasAuthorized(service));
        closeSettings(settings);
    }
}

TEST_F(SettingScreenTest, ClearingTheCacheAsksThenClearsAndTells) {
    const QString package = platform::sandbox::documentsPath() + QStringLiteral("/7_Game_1.0.ipa");
    const QString keep = platform::sandbox::documentsPath() + QStringLiteral("/7_Game_1.0.yqsave");
    for (const QString& path : {package, keep}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("pk");
    }
    int removed = 0;
    platform::NotificationObserver observer = platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("com.yoqnet.downloaded.QueueRemoved"), [&](const platform::Notification&) { ++removed; });

    SettingController* settings = openSettings();
    tapView(cellOf(settings, 7));
    ASSERT_NE(onlyAlert(), nullptr);
    EXPECT_EQ(onlyAlert()->message(), QStringLiteral("清除缓存会删除所有已经下载的应用，确定清除么?"));
    ASSERT_TRUE(answerAlert(QStringLiteral("取消")));
    EXPECT_TRUE(QFile::exists(package));
    EXPECT_EQ(removed, 0);

    tapView(cellOf(settings, 7));
    ASSERT_TRUE(answerAlert(QStringLiteral("确定")));
    EXPECT_FALSE(QFile::exists(package));
    EXPECT_TRUE(QFile::exists(keep)) << "save data is not a cache";
    EXPECT_EQ(removed, 1);
    QStringList toasts;
    for (const auto& bubble : HintBubble::queue()) toasts << bubble->text();
    EXPECT_EQ(toasts, QStringList({QStringLiteral("正在清理缓存..."), QStringLiteral("清理完成...")}));
}

TEST_F(SettingScreenTest, RowsOpenTheirScreensAndSwitchRowsOpenNothing) {
    SettingController* settings = openSettings();
    const struct {
        int settingType;
        const char* className;
    } cases[] = {
        {0, "AdvertActivityController"},
        {10, "SubmitAdviceController"},
        {11, "AboutViewController"},
        {1, "SettingController"},
        {8, "SettingController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        ui::TableViewCell* cell = cellOf(settings, c.settingType);
        ASSERT_NE(cell, nullptr);
        window->tap(cell->convertPointToView(QPointF(60, cell->bounds().height() / 2), nullptr));
        settle();
        EXPECT_STREQ(nav->topViewController()->metaObject()->className(), c.className);
        for (ui::AlertView* alert : ui::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        if (nav->topViewController() != settings) {
            nav->popViewController(false);
            settle();
        }
    }
}

TEST_F(SettingScreenTest, DoneClosesAndAsksForAnUpgradeRefresh) {
    int refreshes = 0;
    platform::NotificationObserver observer = platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("com.yoqnet.needUpgradeRefresh"), [&](const platform::Notification& n) {
            ++refreshes;
            EXPECT_FALSE(n.hasObject());
        });
    openSettings();
    ASSERT_EQ(root->presentedViewController(), nav);
    tapView(nav->navigationBar()->leftButtonView());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(SettingScreenTest, AboutShowsItsPicture) {
    SettingController* settings = openSettings();
    auto* about = new AboutViewController();
    nav->pushViewController(about, false);
    settle();
    auto* title = qobject_cast<ui::Label*>(about->navigationItem()->titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("关于"));
    EXPECT_EQ(title->textColor(), QColor(Qt::white));
    ui::ScrollView* scroll = about->scrollView();
    ASSERT_NE(scroll, nullptr);
    // Sized while the view still had the whole application frame: it fills the view under the bar.
    EXPECT_EQ(scroll->frame(), about->view()->bounds());
    ASSERT_EQ(scroll->subviews().size(), 1);
    auto* picture = qobject_cast<ui::ImageView*>(scroll->subviews().first());
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->image().isNull());
    EXPECT_EQ(picture->frame(), QRectF(QPointF(0, 0), ui::Image::named(QStringLiteral("aboutImg.png")).size()));
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("settings"), QStringLiteral("about")));

    about->backButtonTapped();
    settle();
    EXPECT_EQ(nav->topViewController(), settings);
}

}  // namespace
