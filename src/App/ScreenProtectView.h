#pragma once

#include <QPointer>

#include <cstdint>

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/View.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// The download screen saver: a black view over the whole window with the current download speed. A
// one-second tick counts the seconds with a running download and no user event; at the 30th it shows the
// saver, and it takes it away when no download runs any more. One saver for the process.
class ScreenProtectView : public ui::View {
    Q_OBJECT

public:
    static constexpr const char* kShowProtectNotification = "com.yoqnet.showProtect";
    static constexpr const char* kHideProtectNotification = "com.yoqnet.hideProtect";
    static constexpr int kIdleTicks = 30;
    static constexpr std::int64_t kTickMs = 1000;

    static ScreenProtectView* sharedProtectView();
    // Deletes the shared saver and its timer (tests; the process entry at exit).
    static void discardSharedProtectView();

    // Starts the one-second timer once (default run-loop mode: it holds while a list is dragged).
    void startProctect();
    void onTimer();
    void showProtect();
    void dismissProtect();
    void resetProtect() { timeCount_ = 0; }

    int timeCount() const { return timeCount_; }
    bool isShown() const { return window() != nullptr; }
    bool isStarted() const { return timer_.isValid(); }
    ui::Label* speedLabel() const { return speedLabel_; }

    // A touch that begins on the saver takes it away (the window has already reset the count).
    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;

private:
    ScreenProtectView();
    ~ScreenProtectView() override;

    std::int32_t timeCount_ = 0;
    ui::Label* speedLabel_ = nullptr;
    ui::ImageView* pictureView_ = nullptr;
    platform::Timer timer_;
};
