#pragma once
// A shown key window and a finger for the stand-ins' panels.
#include <memory>

#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"

namespace standintest {

class WindowTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        ui::Application::shared().reset();
        window = std::make_unique<ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        ui::Application::shared().reset();
        SandboxTest::TearDown();
    }

    // Taps button `index` of the alert once it is on screen.
    bool tapAlertButton(ui::AlertView* alert, int index) {
        if (!alert || !testsupport::waitUntil([&] { return alert->buttonAtIndex(index) != nullptr; })) return false;
        testsupport::spinFor(400);   // the alert's appearance
        ui::Button* button = alert->buttonAtIndex(index);
        if (!button) return false;
        window->tap(button->convertPointToView(button->bounds().center(), nullptr));
        return true;
    }

    std::unique_ptr<ui::Window> window;
};

}  // namespace standintest
