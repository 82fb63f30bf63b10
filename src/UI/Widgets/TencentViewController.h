#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/ViewController.h"

// The page that tells the result of binding a Tencent Weibo account. It leaves its navigation stack when
// the binding succeeds (the success notification) or when the user goes back (the failure notification).
class TencentViewController : public ui::ViewController {
    Q_OBJECT

public:
    static constexpr const char* kSuccessNotification = "com.yoqnet.Request.successLoginTensenWeibo";
    static constexpr const char* kFailureNotification = "com.yoqnet.Request.failedLoginTensenWeibo";

    TencentViewController();
    ~TencentViewController() override;

    // The binding succeeded: tell the observers, leave, and confirm it to the user.
    void showBtn();
    // The back button: the binding failed.
    void backTapped();

protected:
    void viewDidLoad() override;

private:
    // Leaves the stack once, however many of the paths above ask for it.
    void popSelf();

    platform::NotificationObserver successObserver_;
};
