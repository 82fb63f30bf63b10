// The QR scanner against the stand-in portal: the overlay, cancelling, a good code leading through the
// hidden landing page to the installer (which asks first), codes of other and look-alike hosts and of
// other kinds of text, short codes, and pages that keep opening install links or none.
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>

#include "Platform/Media/QrTestPictures.h"
#include "SearchFixture.h"

namespace {

using namespace searchtest;

class ScannerIt : public SearchTest {
protected:
    // Counters track the hide-tab and show-tab notifications the scanner posts; the returned
    // observers are kept in members for the length of the test.
    void SetUp() override {
        SearchTest::SetUp();
        auto& center = platform::NotificationCenter::defaultCenter();
        hidden = center.addObserver(QString::fromLatin1(QRCodeScanner::kHiddenTabNotification),
                                    [this](const platform::Notification&) { ++hiddenPosts; });
        shown = center.addObserver(QString::fromLatin1(QRCodeScanner::kShowTabNotification),
                                   [this](const platform::Notification&) { ++showPosts; });
    }

    // The scanner from the search tab's QR button, shown.
    media::QrReaderController* startScanner() {
        tap(search()->btnQR());
        settle(800);
        QRCodeScanner* scanner = QRCodeScanner::current();
        EXPECT_TRUE(scanner && scanner->reader() && scanner->reader()->isVisible());
        return scanner ? scanner->reader() : nullptr;
    }
    // Shows a QR code of the text to the reader.
    void scan(const QString& text) {
        media::QrReaderController* reader = startScanner();
        ASSERT_TRUE(reader);
        ASSERT_TRUE(reader->scanPicture(qrtest::qrPicture(text)));
        settle(800);
    }
    QString portal(const QString& path) const { return sim.url(path).toString(); }
    // Counts logged requests whose path starts with /qr/, which are the landing pages.
    int landingRequests() const {
        int n = 0;
        for (const QJsonValue& v : sim.requestLog()) {
            if (v.toObject().value(QStringLiteral("path")).toString().startsWith(QLatin1String("/qr/"))) ++n;
        }
        return n;
    }
    QStringList requestedPaths() const {
        QStringList out;
        for (const QJsonValue& v : sim.requestLog())
            out << v.toObject().value(QStringLiteral("path")).toString();
        return out;
    }
    // Takes the install links the pages hand on, instead of the installer.
    void countInstallLinks() {
        ui::Application::shared().setUrlHandler(QStringLiteral("itms-services"), [this](const QUrl& link) {
            links.append(link);
            return true;
        });
    }
    static QUrl manifestOf(const QUrl& link) {
        // Gives an empty QUrl when no manifest address can be taken from the link.
        return platform::services::OverTheAirInstaller::manifestUrl(link).value_or(QUrl());
    }

    platform::NotificationObserver hidden;
    platform::NotificationObserver shown;
    int hiddenPosts = 0;
    int showPosts = 0;
    QList<QUrl> links;
};

TEST_F(ScannerIt, TheOverlayFramesTheWindowAndCancelEndsTheScan) {
    openSearch(false);
    media::QrReaderController* reader = startScanner();
    ASSERT_TRUE(reader);
    EXPECT_EQ(hiddenPosts, 1);
    QRCodeScanner* scanner = QRCodeScanner::current();
    // top = (480 − 20 − 240) / 2 = 110; the line starts at x 40, which with its width of 240
    // centres it in the 320-wide toolbar's span.
    const qreal top = (480 - 20 - 240) / 2.0;
    EXPECT_EQ(scanner->scanLine()->frame(), QRectF(40, top, 240, 1));
    EXPECT_EQ(scanner->scanLine()->backgroundColor(), QColor(Qt::red));
    auto move = std::dynamic_pointer_cast<ui::BasicAnimation>(
        scanner->scanLine()->layer()->animationForKey(QStringLiteral("scan")));
    ASSERT_TRUE(move);
    // The animation moves the line's centre from (160, 110) to (160, 350), one 240-point sweep, in
    // 1.5 seconds.
    EXPECT_EQ(move->fromValue.toPointF(), QPointF(160, top));
    EXPECT_EQ(move->toValue.toPointF(), QPointF(160, top + 240));
    EXPECT_DOUBLE_EQ(move->duration, 1.5);
    EXPECT_EQ(scanner->hintLabel()->text(),
              QStringLiteral("请访问 http://%1 \n将二维码放入取景框内即可下载游戏").arg(sim.host()));
    // The toolbar starts at 480 − 20 − 30 = 430.
    EXPECT_EQ(scanner->toolbar()->frame(), QRectF(0, 480 - 20 - 30, 320, 44));
    EXPECT_FALSE(reader->showsReaderControls());
    EXPECT_EQ(reader->readerView()->maxZoom(), 15);
    EXPECT_EQ(reader->scanner().symbologyConfig(media::QrImageScanner::kSymbologyI25,
                                                media::QrImageScanner::kConfigEnable),
              0);

    // The bar's only item is the cancel.
    ui::View* cancel = scanner->toolbar()->viewForItem(scanner->toolbar()->items().value(0));
    ASSERT_TRUE(cancel);
    tap(cancel);
    settle(800);
    EXPECT_EQ(showPosts, 1);
    EXPECT_FALSE(QRCodeScanner::current());
    EXPECT_FALSE(search()->presentedViewController());
    EXPECT_EQ(landingRequests(), 0);
}

TEST_F(ScannerIt, TheHomeTabsRightButtonOpensTheSameScanner) {
    openSearch(false);
    master->setSelectedIndex(MasterViewController::kHomeTab);
    settle();
    auto* nav = dynamic_cast<ui::NavigationController*>(master->selectedViewController());
    ASSERT_TRUE(nav && nav->topViewController());
    ui::BarButtonItem* right = nav->topViewController()->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(right);
    ASSERT_TRUE(right->customView());
    tap(right->customView());
    settle(800);
    QRCodeScanner* scanner = QRCodeScanner::current();
    ASSERT_TRUE(scanner && scanner->reader());
    EXPECT_TRUE(scanner->reader()->isVisible());
    EXPECT_EQ(hiddenPosts, 1);
    // Clearing the log makes landingRequests count only this scan.
    sim.clearLog();
    ASSERT_TRUE(
        scanner->reader()->scanPicture(qrtest::qrPicture(portal(QStringLiteral("/qr/app-1001-iphone")))));
    settle(800);
    EXPECT_EQ(showPosts, 1);
    EXPECT_TRUE(waitUntil([&] { return landingRequests() == 1; }, 20000));
    EXPECT_TRUE(waitUntil([] { return QRLandingPage::liveCount() == 0; }, 20000))
        << "the page handed its link on";
}

TEST_F(ScannerIt, AGoodCodeLeadsThroughItsPageToTheInstallerWhichAsksFirst) {
    openSearch(false);
    sim.clearLog();
    // Parts a-b-c-d: the address loaded is a-b-c.
    scan(portal(QStringLiteral("/qr/app-1001-iphone-from-a-poster")));
    EXPECT_EQ(showPosts, 1);
    EXPECT_FALSE(topAlert());
    auto& installer = platform::services::OverTheAirInstaller::shared();
    // The installer reaches only the asking stage; its manifest address is known, but the loop
    // below shows nothing was fetched from it.
    ASSERT_TRUE(waitUntil(
        [&] { return installer.stage() == platform::services::OverTheAirInstaller::Stage::Asking; }, 20000));
    EXPECT_EQ(installer.currentManifestUrl(), sim.url(QStringLiteral("/api/1001--iphone.plist")));
    EXPECT_TRUE(requestedPaths().contains(QStringLiteral("/qr/app-1001-iphone")));
    EXPECT_EQ(landingRequests(), 1);
    // Nothing is fetched before the user agrees.
    for (const QString& path : requestedPaths()) {
        EXPECT_FALSE(path.startsWith(QLatin1String("/packages/"))) << path.toStdString();
        EXPECT_FALSE(path.endsWith(QLatin1String(".plist"))) << path.toStdString();
    }
    EXPECT_TRUE(installer.prompt());
    // The landing page ends without waiting for the user's answer.
    EXPECT_TRUE(waitUntil([] { return QRLandingPage::liveCount() == 0; }));
}

TEST_F(ScannerIt, CodesOffThePortalOrNotAWebAddressBringTheAlertAndLoadNothing) {
    openSearch(false);
    const QString host = sim.host();
    const QString otherPort = QStringLiteral("127.0.0.1:%1").arg(sim.port() + 1);
    // Each text fails one condition: another loopback address on the sim's port, the sim's host on
    // the next port, the host placed in a path, as a sub-domain prefix or as a user name, user
    // info before the host, another scheme, no scheme, or no address at all.
    const QStringList texts{
        QStringLiteral("http://127.0.0.2:%1/qr/app-1001-iphone").arg(sim.port()),
        QStringLiteral("http://%1/qr/app-1001-iphone").arg(otherPort),
        QStringLiteral("http://evil.example/%1/qr/app-1001-iphone").arg(host),
        QStringLiteral("http://%1.evil.example/qr/app-1001-iphone").arg(host),
        QStringLiteral("http://%1@evil.example/qr/app-1001-iphone").arg(host),
        QStringLiteral("http://user@%1/qr/app-1001-iphone").arg(host),
        QStringLiteral("ftp://%1/qr/app-1001-iphone").arg(host),
        QStringLiteral("javascript:alert('%1')").arg(host),
        QStringLiteral("%1/qr/app-1001-iphone").arg(host),
        QStringLiteral("请访问 %1").arg(host),
    };
    sim.clearLog();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        scan(text);
        ui::AlertView* alert = topAlert();
        ASSERT_TRUE(alert);
        // Every refusal shows the same untitled alert, with one Close button and tag 1.
        EXPECT_EQ(alert->title(), QString());
        EXPECT_EQ(alert->message(), QStringLiteral("请扫描Yoquel网游戏二维码！"));
        EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("Close"));
        EXPECT_EQ(alert->tag(), 1);
        // Closing the alert before the next scan keeps topAlert from finding an older alert.
        tap(alert->buttonAtIndex(0));
        EXPECT_FALSE(topAlert());
        EXPECT_EQ(QRLandingPage::liveCount(), 0);
    }
    // Real time passes so that a late landing request would still reach the log.
    testsupport::spinFor(300);
    EXPECT_EQ(landingRequests(), 0);
}

TEST_F(ScannerIt, TheAddressRuleCutsAtTheThirdDashAndKeepsShortCodesWhole) {
    // portalAddressOf needs no screen, so no tab is opened.
    const QString base = QStringLiteral("http://%1").arg(sim.host());
    struct Case {
        QString text;
        QString address;  // empty: refused
    };
    // The last path part is cut after its third dash part, so app-1-iphone-x-y loads app-1-iphone,
    // while codes with fewer parts and the plain /client path load whole. An upper-case scheme is
    // accepted, while empty text and bare dashes are refused.
    const QList<Case> cases{
        {base + QStringLiteral("/qr/app-1-iphone"), base + QStringLiteral("/qr/app-1-iphone")},
        {base + QStringLiteral("/qr/app-1-iphone-x-y"), base + QStringLiteral("/qr/app-1-iphone")},
        {base + QStringLiteral("/qr/app-1"), base + QStringLiteral("/qr/app-1")},
        {base + QStringLiteral("/client"), base + QStringLiteral("/client")},
        {QStringLiteral("HTTPS://%1/qr/a-b-c").arg(sim.host()),
         QStringLiteral("https://%1/qr/a-b-c").arg(sim.host())},
        {QString(), QString()},
        {QStringLiteral("-"), QString()},
        {QStringLiteral("--"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QUrl> address = QRCodeScanner::portalAddressOf(c.text);
        if (c.address.isEmpty()) {
            EXPECT_FALSE(address);
        } else {
            ASSERT_TRUE(address);
            EXPECT_EQ(*address, QUrl(c.address));
        }
    }
}

TEST_F(ScannerIt, AShortCodeIsLoadedAsItStandsAndAPageThatFailsEnds) {
    openSearch(false);
    countInstallLinks();
    sim.clearLog();
    scan(portal(QStringLiteral("/qr/gone")));  // fewer than three parts; the portal answers 404
    EXPECT_FALSE(topAlert());
    ASSERT_TRUE(waitUntil([&] { return landingRequests() == 1; }, 20000));
    EXPECT_TRUE(requestedPaths().contains(QStringLiteral("/qr/gone")));
    // A failed load ends the page without handing on any link.
    EXPECT_TRUE(waitUntil([] { return QRLandingPage::liveCount() == 0; }, 10000));
    EXPECT_TRUE(links.isEmpty());
}

TEST_F(ScannerIt, APageThatLeadsNowhereEndsAfterThirtySeconds) {
    openSearch(false);
    countInstallLinks();
    sim.clearLog();
    // This page loads but opens no install link, so only its lifetime ends it.
    scan(portal(QStringLiteral("/qr/silent-1001-iphone")));
    ASSERT_TRUE(waitUntil([&] { return landingRequests() == 1; }, 20000));
    testsupport::spinFor(500);
    EXPECT_EQ(QRLandingPage::liveCount(), 1);

    // The scan's own settling already moved the clock 800 ms past the load.
    advance(QRLandingPage::kLifetimeMs - 1000);
    EXPECT_EQ(QRLandingPage::liveCount(), 1);
    // 300 ms more puts the clock 100 ms past kLifetimeMs, and the page is gone.
    advance(300);
    EXPECT_EQ(QRLandingPage::liveCount(), 0);
    EXPECT_TRUE(links.isEmpty());
}

TEST_F(ScannerIt, APageThatKeepsOpeningInstallLinksHandsOnOnlyTheFirst) {
    openSearch(false);
    countInstallLinks();
    scan(portal(QStringLiteral("/qr/storm-1001-iphone")));
    ASSERT_TRUE(waitUntil([&] { return !links.isEmpty(); }, 20000));
    // One second of real time gives any later links time to arrive.
    testsupport::spinFor(1000);
    ASSERT_EQ(links.size(), 1);
    // The one link handed on names the portal's manifest for app 1001.
    EXPECT_EQ(manifestOf(links.first()), sim.url(QStringLiteral("/api/1001--iphone.plist")));
    EXPECT_EQ(QRLandingPage::liveCount(), 0);
}

TEST_F(ScannerIt, AnInstallLinkWithAManifestOffThePortalIsNotHandedOn) {
    openSearch(false);
    countInstallLinks();
    scan(portal(QStringLiteral("/qr/offsite-1001-iphone")));
    ASSERT_TRUE(waitUntil([&] { return !links.isEmpty(); }, 20000));
    testsupport::spinFor(500);
    // Exactly one link arrives, and it names the portal's manifest rather than the off-portal one.
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(manifestOf(links.first()), sim.url(QStringLiteral("/api/1001--iphone.plist")));
    EXPECT_EQ(QRLandingPage::liveCount(), 0);
}

}  // namespace
