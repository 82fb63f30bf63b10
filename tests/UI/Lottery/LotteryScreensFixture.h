#pragma once

// Shared fixture of the lottery screens' tests: a fresh sandbox, the manual clock, Wi-Fi, a shown key
// window whose root presents the lottery, the lottery's presentation installed, and one finger.
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Lottery/LotteryCenter.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/TextField.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/Window.h"
#include "Service/HintBubble.h"
#include "UI/Lottery/LotteryScreens.h"
#include "UI/Widgets/UICustomAlertView.h"
#include "support/TestSupport.h"

namespace lotterytest {

class LotteryScreensTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        ui::Application::shared().reset();
        ui::Application::shared().setQuitOnTerminate(false);
        window = std::make_unique<ui::Window>();
        root = new ui::ViewController();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        installLotteryScreens();
    }
    void TearDown() override {
        while (!HintBubble::queue().isEmpty()) HintBubble::queue().first()->removeToast();
        UIShowBusyView::hide();
        LotteryCenter::setLotteryScreens({}, {});
        window.reset();
        ui::Application::shared().reset();
        platform::Reachability::shared().setOverride(std::nullopt);
        SandboxTest::TearDown();
    }

    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }
    // Runs the clock frame by frame until pred() holds or limitMs pass.
    static bool runUntil(const std::function<bool()>& pred, int limitMs = 5000) {
        for (int t = 0; t < limitMs && !pred(); t += ui::detail::kFrameMs) advance(ui::detail::kFrameMs);
        return pred();
    }
    // Waits for the network with the event loop, moving the clock a frame at a time meanwhile.
    static bool waitFor(const std::function<bool()>& pred, int timeoutMs = 8000) {
        return testsupport::waitUntil(
            [&] {
                advance(ui::detail::kFrameMs);
                return pred();
            },
            timeoutMs);
    }

    // The player record as the launch stores it.
    static void givePlayer(int chances, const QString& name = QString(), const QString& contact = QString()) {
        QJsonObject data{{QStringLiteral("LotteryChanceCount"), chances}, {QStringLiteral("GameScore"), 1200}};
        if (!name.isNull()) data.insert(QStringLiteral("PlayerName"), name);
        if (!contact.isNull()) data.insert(QStringLiteral("PhoneNo"), contact);
        LotteryCenter::instance().installPlayerReply(
            QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("data"), data}, {QStringLiteral("ranno"), 7}});
    }
    // Opens the lottery as the launch does; `guided` picks the board over the guide as root.
    ui::NavigationController* openLottery(bool guided = true) {
        LotteryCenter::setGameStatus(true);
        LotteryCenter::instance().setHasGuided(guided);
        LotteryCenter::appearLottery();
        runUntil([] {
            auto* nav = lottery_screens::presentedNavigationController();
            return nav && nav->topViewController() && nav->topViewController()->isVisible();
        });
        return lottery_screens::presentedNavigationController();
    }
    static ui::NavigationController* lotteryStack() { return lottery_screens::presentedNavigationController(); }

    void tap(ui::View* view) {
        ASSERT_TRUE(view);
        window->tap(view->convertPointToView(view->bounds().center(), nullptr));
    }
    static ui::AlertView* topAlert() {
        const QList<ui::AlertView*> alerts = ui::AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }
    static void dismissAlerts() {
        for (ui::AlertView* alert : ui::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        advance(500);
    }
    static bool busyShown() {
        UIShowBusyView* busy = UIShowBusyView::sharedBusyView();
        return busy && busy->window();
    }
    static bool toastShown(const QString& text) {
        for (const auto& toast : HintBubble::queue()) {
            if (toast && toast->text() == text) return true;
        }
        return false;
    }
    // Types into a field the way the keyboard does, one character at a time.
    static void typeInto(ui::TextField* field, const QString& text) {
        for (const QChar c : text) {
            QInputMethodEvent event(QString(), {});
            event.setCommitString(QString(c));
            QCoreApplication::sendEvent(field->editor(), &event);
        }
    }

    std::unique_ptr<ui::Window> window;
    ui::ViewController* root = nullptr;
};

}  // namespace lotterytest
