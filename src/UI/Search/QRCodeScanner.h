#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

#include "Platform/Core/Scheduler.h"
#include "Platform/Media/QrReaderController.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Toolbar.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/WebView.h"

// The QR code scanner of the home and search tabs. A scan presents the reader over the starting screen
// with an overlay: a window of 240 x 240 pt between dimmed masks, a red line moving down it, the hint and
// a bar with "取消". A code must hold an address on the portal's web host; that address (cut before its
// third "-") is loaded in a page that is never shown, and the install link the page leads to goes to the
// system's installer. Main thread.
class QRCodeScanner : public QObject, public media::QrReaderDelegate {
    Q_OBJECT

public:
    static constexpr const char* kHiddenTabNotification = "com.yoqnet.btnArray.hiddenTab";
    static constexpr const char* kShowTabNotification = "com.yoqnet.btnArray.showTab";
    static constexpr const char* kWrongCodeMessage = "请扫描Yoquel网游戏二维码！";
    static constexpr qreal kWindowSide = 240;
    static constexpr qreal kMaxZoom = 15;

    // Starts a scan over the presenter; the scan ends with the reader.
    static void start(ui::ViewController* presenter);
    // The scan under way; absent when none.
    static QRCodeScanner* current();

    // The address a scanned text leads to: an http or https address whose host (and port) is exactly the
    // portal's web host, without user info, cut before its third "-" (a text of fewer parts stays whole).
    // Absent for anything else.
    static std::optional<QUrl> portalAddressOf(const QString& text);
    // Whether an address is on the portal's web host (http or https, no user info, same host and port).
    static bool isPortalWebAddress(const QUrl& url);

    media::QrReaderController* reader() const { return reader_.data(); }
    // The overlay's parts while the reader shows.
    ui::View* scanLine() const { return scanLine_.data(); }
    ui::Label* hintLabel() const { return hint_.data(); }
    ui::Toolbar* toolbar() const { return toolbar_.data(); }

    // Builds the overlay on the reader's view.
    void setOverlayPickerView(media::QrReaderController* reader);
    // The toolbar's "取消".
    void dismissOverlayView();

    // QrReaderDelegate: the reader's result.
    void readerDidFinishPicking(media::QrReaderController* reader,
                                const media::QrReaderResult& result) override;
    void readerDidCancel(media::QrReaderController* reader) override;

    ~QRCodeScanner() override;

private:
    explicit QRCodeScanner(ui::ViewController* presenter);
    void end();

    QPointer<ui::ViewController> presenter_;
    QPointer<media::QrReaderController> reader_;
    QPointer<ui::View> scanLine_;
    QPointer<ui::Label> hint_;
    QPointer<ui::Toolbar> toolbar_;
    bool ended_ = false;
};

// The page a scanned address is loaded in, never shown. It hands the first install link whose manifest
// is on the portal's web host to the system's installer and ignores any other; it is stopped and
// released after that link, when the page fails, or after 30 s, whichever comes first. Main thread.
class QRLandingPage : public QObject, public ui::WebViewDelegate {
    Q_OBJECT

public:
    static constexpr std::int64_t kLifetimeMs = 30000;

    // Starts loading the address; the page releases itself.
    static QRLandingPage* load(const QUrl& address);
    // The pages still loading.
    static int liveCount();
    // Stops and releases every page still loading (a fresh state for tests).
    static void stopAll();

    ui::WebView* webView() const { return web_.data(); }
    bool handedOn() const { return handedOn_; }

    // WebViewDelegate
    bool shouldStartLoadWithRequest(ui::WebView* webView, const QUrl& url,
                                    ui::WebViewNavigationType type) override;
    void didFinishLoad(ui::WebView* webView) override;
    void didFailLoadWithError(ui::WebView* webView, const ui::WebError& error) override;

    ~QRLandingPage() override;

private:
    QRLandingPage();
    void finish();

    QPointer<ui::WebView> web_;
    platform::Timer lifetime_;
    bool handedOn_ = false;
    bool finished_ = false;
};
