#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/WebView.h"
#include "UI/News/Menu.h"
#include "UI/News/NewsAppInfoCommentView.h"
#include "UI/News/NewsAppInfoShareView.h"
#include "UI/Widgets/NetworkFailureView.h"

// One review or guide of an app (or a news article): fetched from the portal, filled into its template
// and shown in a web view, turned page by page with the bar at the bottom, its text made smaller or larger
// from the menu at the top, commented on and shared from the two panels that slide up. Pushed on the app
// detail's own navigation controller, whose bar stands at the bottom. Main thread only.
class DetailController : public ui::ViewController,
                         public platform::HttpRequestDelegate,
                         public ui::WebViewDelegate,
                         public MenuDelegate,
                         public NetworkFailureDelegate,
                         public NewsAppInfoShareViewDelegate,
                         public NewsAppInfoCommentViewDelegate {
    Q_OBJECT

public:
    static constexpr double kPanelDuration = 0.2;
    static constexpr int kTextSizeMin = 60;
    static constexpr int kTextSizeMax = 160;
    static constexpr int kTextSizeStep = 5;
    static constexpr qreal kHeaderHeight = 44;
    static constexpr qreal kBottomBarHeight = 45;

    DetailController();
    ~DetailController() override;

    // Set by the opener before the view loads.
    qint64 detailID() const { return detailID_; }
    void setDetailID(qint64 detailID);
    int detailTag() const { return detailTag_; }
    void setDetailTag(int tag) { detailTag_ = tag; }
    bool isRaider() const { return isRaider_; }
    void setIsRaider(bool raider) { isRaider_ = raider; }
    QString strAppName() const { return strAppName_; }
    void setStrAppName(const QString& name) { strAppName_ = name; }
    ui::Image navBackground() const { return navBackground_; }
    void setNavBackground(const ui::Image& image) { navBackground_ = image; }

    // State.
    int currentPage() const { return currentPage_; }
    int totalPage() const { return totalPage_; }
    int sendType() const { return sendType_; }
    int textFontSize() const { return textFontSize_; }
    const QJsonObject& detailDic() const { return detailDic_; }
    QString detailPageStr() const { return detailPageStr_; }
    QString fileContents() const { return fileContents_; }
    bool isShowingPanel() const { return b_showShareView_; }
    // The HTML last handed to the web view.
    QString shownHtml() const { return shownHtml_; }

    ui::WebView* webView() const { return webView_.data(); }
    ui::Button* preButton() const { return preButton_.data(); }
    ui::Button* nextButton() const { return nextButton_.data(); }
    ui::ImageView* bottomImageView() const { return bottomImageView_.data(); }
    ui::ImageView* headerImageView() const { return headerImageView_.data(); }
    ui::Button* button() const { return button_.data(); }
    Menu* menu() const { return menu_.data(); }
    NetworkFailureView* failure() const { return failure_.data(); }
    NewsAppInfoShareView* viewShare() const { return viewShare_.data(); }
    NewsAppInfoCommentView* viewComment() const { return viewComment_.data(); }
    ui::Button* commentTitleButton() const { return commentTitle_.data(); }
    ui::Button* shareBarButton() const { return shareBar_.data(); }
    ui::Button* backBarButton() const { return backBar_.data(); }
    bool isRequestRunning() const { return request_ != nullptr; }

    void sendRequest();
    void requestBefore();
    void updateWebView();
    void updateTopicDetail();
    void updateNewsDetail();
    void prePage();
    void nextPage();
    void showMenu();
    void btnShare();
    void showShareView();
    void hideShareView();
    void showCommentView(ui::Button* sender);
    void hideCommentView();
    void hideCommentAndShareView();
    void backButtonTaped(ui::Button* sender);
    void removeFromWindow();

    // HttpRequestDelegate
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;
    // WebViewDelegate: a failed page shows the failure view, whose reload asks for the article again.
    void didFinishLoad(ui::WebView* webView) override;
    void didFailLoadWithError(ui::WebView* webView, const ui::WebError& error) override;
    // MenuDelegate
    void enlargeOrNarrow(ui::Button* sender) override;
    // NetworkFailureDelegate
    void reload() override;
    // NewsAppInfoShareViewDelegate
    void delegateTapBtnCancel() override;
    void delegateTapCopyUlr() override;
    void delegateTapTensShare() override;
    void delegateTapSinaShare() override;
    // NewsAppInfoCommentViewDelegate
    void delegateViewCommentTapBtnCancel() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    qreal statusBarHeight() const;
    qreal contentBottom() const;
    qreal panelHiddenY() const;
    qreal panelShownY(qreal height) const;
    void buildNavigationItems();
    void buildPanels();
    void showFailure();
    void pageFailed();
    void layoutForPages();
    void movePanel(ui::View* panel, qreal y, std::function<void()> done = {});
    void endPanelMove();
    void loadTemplate(const QString& name, const QString& body);

    qint64 detailID_ = 0;
    int detailTag_ = 0;
    bool isRaider_ = false;
    QString strAppName_;
    ui::Image navBackground_;

    int currentPage_ = 1;
    int totalPage_ = 0;
    int sendType_ = 0;
    int textFontSize_ = 100;
    int shownPage_ = 0;  // the page on screen; 0 before the first one arrived
    QJsonObject detailDic_;
    QString detailPageStr_;
    QString fileContents_;
    QString shownHtml_;
    QStringList buttonDefault_;
    QStringList buttonPressed_;

    QPointer<ui::WebView> webView_;
    QPointer<ui::Button> preButton_;
    QPointer<ui::Button> nextButton_;
    QPointer<ui::ImageView> bottomImageView_;
    QPointer<ui::ImageView> headerImageView_;
    QPointer<ui::Button> button_;
    QPointer<Menu> menu_;
    QPointer<NetworkFailureView> failure_;
    QPointer<NewsAppInfoShareView> viewShare_;
    QPointer<NewsAppInfoCommentView> viewComment_;
    QPointer<ui::Button> commentTitle_;
    QPointer<ui::Button> shareBar_;
    QPointer<ui::Button> backBar_;
    std::shared_ptr<platform::HttpRequest> request_;
    bool b_showShareView_ = false;
    bool shareUp_ = false;
    bool commentUp_ = false;
    ui::Image savedBarImage_;
    bool barLookSaved_ = false;
};
