#pragma once

#include <memory>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/WeakDelegate.h"

// Told when the launch screen's check is over.
class LoadingViewControllerDelegate : public ui::DelegateTarget {
public:
    virtual void systemDidLoading() = 0;
};

// The first root of the key window: the launch picture with a spinner while it asks the portal whether
// the lottery activity runs and, if so, loads the player's record into the lottery centre. Every way
// through the check ends in one call of the delegate's systemDidLoading; the lottery is presented only
// after a successful player record, and only after that call.
class LoadingViewController : public ui::ViewController, public platform::HttpRequestDelegate {
    Q_OBJECT

public:
    // Request tags: the steps of the check.
    static constexpr int kTagActivityStatus = 0;
    static constexpr int kTagPlayerInformation = 1;
    static constexpr int kTagPrizeList = 2;

    LoadingViewController();
    ~LoadingViewController() override;

    LoadingViewControllerDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(LoadingViewControllerDelegate* delegate) { delegate_ = delegate; }

    // Starts the check; nothing while a request is in flight.
    void checkLotteryStatus();
    void downloadUserInformation();
    // The prize list step, which the check itself never sends.
    void downloadPrizeList();
    bool isRequestInFlight() const { return static_cast<bool>(request_); }

    // HttpRequestDelegate
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void send(std::shared_ptr<platform::HttpRequest> request, int tag);
    // Game status off, the callback, no lottery.
    void finishWithoutLottery();
    // The callback, then the lottery over the new root.
    void finishWithLottery();
    void callBack();

    std::shared_ptr<platform::HttpRequest> request_;
    ui::WeakDelegate<LoadingViewControllerDelegate> delegate_;
};
