#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

#include "Platform/Media/MoviePlayer.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Detail/AppDetailCommentView.h"
#include "UI/Detail/AppDetailDescriptionView.h"
#include "UI/Detail/AppDetailHeaderView.h"
#include "UI/Detail/AppDetailRelateView.h"
#include "UI/Widgets/UITLoadingMaskView.h"

class AppDetailInfo;
class AppInfoLite;

// The landscape player of an app's video.
class AppDetailVideoPlayerController : public media::MoviePlayerViewController {
    Q_OBJECT

public:
    explicit AppDetailVideoPlayerController(const QUrl& url) : media::MoviePlayerViewController(url) {}
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return media::InterfaceOrientationMaskLandscape; }
    media::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
        return media::InterfaceOrientation::LandscapeRight;
    }
};

// The page of one catalogue app: header with gallery and tabs over the description, related and comment
// tabs; the download button in the bottom bar queues the app (offering a menu when the portal lists
// several packages), "更多" offers rating, download management and sharing.
class AppDetailViewController : public ui::ViewController,
                                public AppDetailHeaderViewDelegate,
                                public AppDetailCommentViewDelegate,
                                public ui::ScrollViewDelegate,
                                public platform::HttpRequestDelegate {
    Q_OBJECT

public:
    // Entries of the other screens: present the detail modally in its own bottom-bar navigation
    // controller over the tab window. The title is not read.
    static void showAppDetailWithApp(const std::shared_ptr<AppInfoLite>& app, const QString& currentViewTitle);
    static void showAppDetailWithId(qint64 appId, const QString& currentViewTitle);
    // A new bound controller for pushing on an existing navigation stack.
    static AppDetailViewController* createAppDetailViewController(const std::shared_ptr<AppInfoLite>& app);

    AppDetailViewController();
    ~AppDetailViewController() override;

    // Binds the app (by its record or its ID), reports the page view and asks for the detail.
    void setApp(const std::shared_ptr<AppInfoLite>& app);
    void setApp(qint64 appId);

    qint64 appID() const { return appID_; }
    const std::shared_ptr<AppDetailInfo>& bindApp() const { return bindApp_; }
    QList<QVariantMap> address() const { return address_; }
    bool addressDownloaded() const { return addressDownloaded_; }

    AppDetailHeaderView* header() const { return header_.data(); }
    AppDetailDescriptionView* descriptionView() const { return descriptionView_.data(); }
    AppDetailRelateView* relateView() const { return relateView_.data(); }
    AppDetailCommentView* commentView() const { return commentView_.data(); }
    ui::ScrollView* container() const { return container_.data(); }
    ui::ScrollView* curScrollView() const { return curScrollView_.data(); }
    UITHUDLoadingMaskView* loadingMask() const { return loadingMask_.data(); }
    ui::Button* downloadButton() const { return downloadButton_.data(); }
    ui::Button* backButton() const { return backButton_.data(); }
    // The address or more menu this screen has open; absent when none.
    ui::PopupMenu* openMenu() const { return menu_.data(); }

    // Actions.
    void downloadAppButtonTapped();
    void downloadAddressTapped(int tag);
    void moreButtonTapped();
    void moreMenuItemTapped(int tag);
    void shareTapped();
    void shareMenuItemTapped(int tag);
    void shareApp(int service);
    void removeFromWindow();
    void LoadAppDetailInfo();

    // The share text of the app.
    static QString shareText(const AppDetailInfo& app);
    // Where the header stands for a tab's content offset.
    static qreal headerYForOffset(qreal offsetY);

    // AppDetailHeaderViewDelegate
    void appDetailHeaderViewSelectionChanged(AppDetailHeaderView* header, int index) override;
    void appDetailHeaderViewShouldShowImageGallery(AppDetailHeaderView* header, const QList<UIGalleryPicture>& pictures,
                                                   int currentIndex) override;
    void appDetailHeaderViewShouldPlayVideo(AppDetailHeaderView* header, const QString& videoUrl) override;
    // AppDetailCommentViewDelegate
    void AppDetailCommentStateChanged(bool editing) override;
    // ScrollViewDelegate
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
    // HttpRequestDelegate: the detail request.
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    static void showAppDetail(AppDetailViewController* controller);
    void loadSubview();
    void buildNavigationBarContent();
    void adjustNavigationBarPosition();
    void loadDownloadAddress();
    void selectTab(int index);
    void placeHeader();
    void queue(const QVariantMap& entry, int tag);
    // Closes the presented stack this detail stands on.
    void dismissStack();
    // Closes the presented stack whole, however deep this detail was pushed on it; elsewhere as the back
    // button does.
    void closeAllDetails();
    QRectF menuRect(qreal width) const;

    qint64 appID_ = 0;
    std::shared_ptr<AppDetailInfo> bindApp_;
    QList<QVariantMap> address_;
    bool addressDownloaded_ = false;
    QPointer<AppDetailHeaderView> header_;
    QPointer<AppDetailDescriptionView> descriptionView_;
    QPointer<AppDetailRelateView> relateView_;
    QPointer<AppDetailCommentView> commentView_;
    QPointer<ui::ScrollView> container_;
    QPointer<ui::ScrollView> curScrollView_;
    QPointer<UITHUDLoadingMaskView> loadingMask_;
    QPointer<ui::Button> downloadButton_;
    QPointer<ui::Button> backButton_;
    QPointer<ui::PopupMenu> menu_;
    std::shared_ptr<platform::HttpRequest> request_;
    std::shared_ptr<platform::HttpRequest> addRequest_;
};
