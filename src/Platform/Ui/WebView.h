#pragma once

#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Ui/WebEngineModule.h"


namespace ui {

class WebView;

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Why a load failed. Loads that were stopped or interrupted (a new load, stopLoading(), a link the
// page does not load itself) carry kCancelled.
struct WebError {
    static constexpr int kCancelled = -999;
    int code = 0;
    QString domain;
    QString description;
    QUrl url;
};

class WebViewDelegate : public DelegateTarget {
public:
    // Asked before every navigation: the page's own loads, links, scripts, forms, redirects and frames,
    // whatever the scheme (registered custom schemes such as itms-services included). A page loaded from
    // a string reports its base address (about:blank without one). Refusing stops it; a refused load
    // reports neither start nor end.
    virtual bool shouldStartLoadWithRequest(WebView* webView, const QUrl& url, WebViewNavigationType type) {
        Q_UNUSED(webView);
        Q_UNUSED(url);
        Q_UNUSED(type);
        return true;
    }
    virtual void didStartLoad(WebView* webView) { Q_UNUSED(webView); }
    virtual void didFinishLoad(WebView* webView) { Q_UNUSED(webView); }
    virtual void didFailLoadWithError(WebView* webView, const WebError& error) {
        Q_UNUSED(webView);
        Q_UNUSED(error);
    }
};

// A web page in the phone screen. Web content cannot live in the graphics scene, so the engine's view is
// laid over the graphics view where this view stands, following its position, size, visibility and
// window, and cut away where views above it (alerts, panels, its own subviews) cover it. A web view
// outside any window keeps loading in its page without a visible view (hidden loads).
//
// Pages render at the window's scale: one CSS pixel is one point. The page's background is the view's
// background colour, white when none is set. The engine's page is always opaque: in a window it is drawn
// beneath the window's own picture, which leaves a hole where the page stands, so a translucent page
// would let through none of the views below, and with this engine such a page mostly never reaches the
// display at all. A translucent colour is therefore laid over white.
//
// The window's finger (the mouse's left button) works on the page as a touch screen's finger does: a drag
// scrolls it and flings on, a tap clicks, and no drag selects text; the wheel scrolls it as well.
//
// The engine comes from the view kit's web module, loaded with the first web view; where it cannot be
// loaded the view stays blank and loads nothing.
class WebView : public View, private webengine::PageClient {
    Q_OBJECT

public:
    explicit WebView(const QRectF& frame = QRectF());
    ~WebView() override;

    // Loads the web module and starts its engine, which otherwise happens with the first web view and
    // holds the main thread for a while (seconds on a busy machine). Costs the engine's memory from then
    // on. Main thread only.
    static void startEngine();
    // Whether the engine has started (by startEngine or a first web view).
    static bool isEngineStarted();

    WebViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }

    // Loads the text as an HTML page whose relative addresses resolve against baseUrl. A page on the
    // template base (templateBaseUrl()) is served by the template scheme, whatever its size; any other
    // goes in as a data: address, which the engine caps near 2 MB.
    void loadHTMLString(const QString& html, const QUrl& baseUrl);
    void loadRequest(const QUrl& url);
    void reload();
    void stopLoading();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const { return loading_; }
    // The address of the page shown (the base address for a page loaded from a string).
    QUrl url() const;

    // Runs a script in the page; done (may be empty) gets its result as text ("" for none) on the main
    // thread once the script has run.
    void stringByEvaluatingJavaScriptFromString(const QString& script,
                                                std::function<void(const QString&)> done = {});
    // Runs a script and waits for its result, running the event loop meanwhile; absent on time-out.
    // For tests and tools, not for screens.
    std::optional<QString> evaluateJavaScriptAndWait(const QString& script, int timeoutMs = 5000);

    // Shows the page's text at `percent` of its own size, as the platform's text-size-adjust property on
    // the body would. This engine sets the property but ignores it, so the size of every element's text
    // is scaled as well; the page's own sizes are remembered at the first call, so steps never compound
    // and 100 returns to them. done (may be empty) runs once the page has changed. A page loaded later
    // shows at its own size.
    void setTextSizeAdjust(int percent, std::function<void()> done = {});
    // The script setTextSizeAdjust runs.
    static QString textSizeAdjustScript(int percent);

    // Keeps the view to the pages it is given, for pages built from someone else's text: only its own
    // loads (loadHTMLString, loadRequest, reload) and moves within that page take the main frame; a
    // followed http(s) link goes to the desktop's browser (Application::openURL) and every other
    // main-frame navigation is refused; a sub-frame loads only over http(s) from one of the hosts
    // frameHosts gives ("host" or "host:port", asked at each navigation). The delegate is asked about
    // what passes. Off by default.
    void confineToOwnPages(std::function<QStringList()> frameHosts);

    // Zooms a page wider than the view out until it fits, after each load.
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }

    // The page's zoom: the window's scale times the scale-to-fit zoom (1 without a page).
    qreal pageZoomFactor() const;
    // The widget over the graphics view while there is one (absent outside a window).
    QWidget* overlayWidget() const { return overlay_.data(); }
    // Whether the page is on screen now (in a visible window position, not wholly covered).
    bool isOverlayShown() const;

protected:
    void didMoveToWindow() override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    bool acceptNavigation(const QUrl& url, webengine::NavigationKind kind, bool isMainFrame) override;
    bool confinementAllows(const QUrl& url, webengine::NavigationKind kind, bool isMainFrame, bool own);
    void releaseStoredPage();
    void loadingChanged(const webengine::LoadInfo& info) override;
    void fitPage();
    qreal zoomFactor() const;
    void scheduleSync();
    void syncOverlay();
    void attachToWindow();

    WeakDelegate<WebViewDelegate> delegate_;
    std::unique_ptr<webengine::Page> page_;
    QPointer<QWidget> overlay_;
    QPointer<Window> attachedWindow_;
    QMetaObject::Connection viewportConnection_;
    QMetaObject::Connection sceneConnection_;
    bool syncScheduled_ = false;
    bool loading_ = false;
    bool scalesPageToFit_ = false;
    qreal fit_ = 1.0;  // scale-to-fit zoom on top of the window's scale
    bool htmlPending_ = false;
    QUrl htmlBase_;
    QUrl storedPage_;  // the template scheme's address of the page loaded from a string, while shown
    QUrl ownUrl_;      // the address of the view's own last load
    bool confined_ = false;
    std::function<QStringList()> frameHosts_;
    QList<QUrl> refused_;
    QList<QUrl> swallowing_;
};

}  // namespace ui
