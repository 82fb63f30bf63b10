#pragma once

#include <QString>

namespace platform {

// The application's process-wide, non-visual state that lower layers set and the view kit draws: the
// icon badge, the status bar's network activity indicator, the idle timer and the status bar's
// visibility. Main thread only. Every change posts kChangedNotification (no object).
class ApplicationState {
public:
    static constexpr const char* kChangedNotification = "platform.ApplicationStateChanged";

    static ApplicationState& shared();

    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n);

    bool isNetworkActivityIndicatorVisible() const { return activity_; }
    void setNetworkActivityIndicatorVisible(bool visible);

    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled);

    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden);

    // Back to launch values (tests).
    void reset();

private:
    void changed();
    int badge_ = 0;
    bool activity_ = false;
    bool idleTimerDisabled_ = false;
    bool statusBarHidden_ = false;
};

}  // namespace platform
