#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "Model/AdvertActivity.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/WebView.h"

#include "UI/Widgets/UITLoadingMaskView.h"

// One activity's page: fetched from the portal when the view loads and shown as a small HTML page whose
// links open in the system browser. The page is portal text: the view shows it and nothing else, and
// its picture comes only from the portal's hosts. Main thread only.
class AdvertActivityDetailController : public ui::ViewController, public ui::WebViewDelegate {
    Q_OBJECT

public:
    // Told when the page cannot be fetched (the request failed, or its reply holds no activity).
    static constexpr const char* kFailedText = "加载失败，请检查网络";

    AdvertActivityDetailController();
    ~AdvertActivityDetailController() override;

    void setActivityID(int activityID) { activityID_ = activityID; }
    int activityID() const { return activityID_; }
    QString activitTitle() const { return activitTitle_; }
    void setActivitTitle(const QString& title) { activitTitle_ = title; }

    // The page of the activity, put into the web view; the loading mask hides.
    void showActivity(const std::shared_ptr<AdvertActivity>& activity);
    // The page's HTML for an activity (what showActivity loads).
    static QString activityHtml(const AdvertActivity& activity);
    // The link block to the activity's own page.
    static QString getActivityWebUrlButton(const AdvertActivity& activity);
    void backButtonTapped();

    ui::WebView* webView() const { return webView_.data(); }
    UITLoadingMaskView* loadingMask() const { return loadingMask_.data(); }

    // WebViewDelegate: only the page itself loads here (its http and https links have gone to the system
    // through the web view); a page that fails to load is told as a failed fetch.
    bool shouldStartLoadWithRequest(ui::WebView* webView, const QUrl& url, ui::WebViewNavigationType type) override;
    void didFailLoadWithError(ui::WebView* webView, const ui::WebError& error) override;

protected:
    void viewDidLoad() override;

private:
    void initView();
    void detailArrived(const QByteArray& reply);
    void detailFailed();

    int activityID_ = 0;
    QString activitTitle_;
    QPointer<ui::WebView> webView_;
    QPointer<UITLoadingMaskView> loadingMask_;
    std::shared_ptr<platform::HttpRequest> request_;
};
