#pragma once

// The settings screen presented the way the home tab presents it: modally, in its own navigation
// controller, over a plain root screen.
#include "../Activity/ActivityFixture.h"
#include "Platform/Services/Ui/ShareClient.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Switch.h"
#include "UI/Settings/SettingController.h"

namespace settingstest {

class SettingsTest : public activitytest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        using platform::services::ShareClient;
        ShareClient::shared().reset();
        ShareClient::shared().registerApp(QStringLiteral("0123456789a"));
        ShareClient::shared().connectSinaWeibo(QStringLiteral("1234567890"), QStringLiteral("s"), QStringLiteral("http://h/s"));
        ShareClient::shared().connectTencentWeibo(QStringLiteral("123456789"), QStringLiteral("s"), QStringLiteral("http://h/q"));
        for (int service : {1, 2}) ShareClient::shared().cancelAuthorize(service);
        root = new ui::ViewController();
        window->setRootViewController(root);
        settle();
    }
    void TearDown() override {
        for (int service : {1, 2}) platform::services::ShareClient::shared().cancelAuthorize(service);
        platform::services::ShareClient::shared().reset();
        ScreenTest::TearDown();
    }

    SettingController* openSettings() {
        auto* settings = new SettingController();
        nav = new ui::NavigationController(settings);
        root->presentViewController(nav, false);
        settle();
        return settings;
    }
    void closeSettings(SettingController* settings) {
        settings->backButtonTapped();
        settle();
    }

    // The cell of the row with that setting type, scrolled into view.
    ui::TableViewCell* cellOf(SettingController* settings, int settingType) {
        ui::TableView* table = settings->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                const SettingController::Row* row = settings->rowAt(ui::IndexPath(s, r));
                if (!row || row->settingType != settingType) continue;
                table->scrollToRowAtIndexPath(ui::IndexPath(s, r), ui::TableViewScrollPosition::Middle, false);
                settle();
                return table->cellForRowAtIndexPath(ui::IndexPath(s, r));
            }
        }
        return nullptr;
    }
    ui::Switch* switchOf(SettingController* settings, int settingType) {
        ui::TableViewCell* cell = cellOf(settings, settingType);
        return cell ? qobject_cast<ui::Switch*>(cell->viewWithTag(SettingController::kSwitchTagBase + settingType))
                    : nullptr;
    }
    // Flips a switch with a tap, as the user does.
    void flip(SettingController* settings, int settingType) {
        ui::Switch* toggle = switchOf(settings, settingType);
        ASSERT_NE(toggle, nullptr);
        tapView(toggle);
    }

    ui::ViewController* root = nullptr;
    ui::NavigationController* nav = nullptr;
};

}  // namespace settingstest
