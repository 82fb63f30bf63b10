// The toast view presenting the service's toast queue, the picture loading of image views, and the
// standard back button.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Label.h"
#include "Service/HintBubble.h"
#include "Service/KVDataCacheManager.h"
#include "Service/KVWebDataManager.h"
#include "Service/ServiceHooks.h"
#include "UI/Widgets/BackBarButtonItem.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "UI/Widgets/ToastView.h"
#include "UI/Widgets/ViewExtensions.h"
#include "WidgetsFixture.h"
#include "support/HostileCorpus.h"
#include "support/ScreenCheck.h"

namespace {

using widgetstest::WidgetsTest;

// Each test starts with a toast presenter installed and ends with an empty toast queue and default
// service hooks, so toasts and hooks from one test never reach the next.
class ToastViewTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // Installed after the base setup, so the test's showToast calls are presented by the toast
        // view in this test's window.
        installToastPresenter();
    }
    void TearDown() override {
        // The loop ends only because each removeToast takes the first entry out of the queue;
        // otherwise it would spin on the same toast.
        while (!HintBubble::queue().isEmpty())
            HintBubble::queue().first()->removeToast();
        // The presenter works through these hooks, so they are reset to a default-constructed set
        // before the base teardown.
        serviceHooks() = ServiceHooks{};
        WidgetsTest::TearDown();
    }

    // The toast boxes in the window now, by their text.
    QStringList toastsInWindow() const {
        // Counts a label only when it sits directly in a button that sits directly in the window,
        // so a hidden toast box still counts while it is attached.
        QStringList texts;
        for (ui::View* v : window->subviews()) {
            for (ui::View* sub : v->subviews()) {
                if (auto* label = qobject_cast<ui::Label*>(sub); label && qobject_cast<ui::Button*>(v))
                    texts << label->text();
            }
        }
        return texts;
    }
    // The first button among the window's direct subviews is taken as the toast box; nullptr when
    // none is shown.
    ui::Button* toastButton() const {
        for (ui::View* v : window->subviews()) {
            if (auto* b = qobject_cast<ui::Button*>(v))
                return b;
        }
        return nullptr;
    }
};

TEST_F(ToastViewTest, OneToastAtATimeInOrderAtTheBottom) {
    showToast(QStringLiteral("亲，你正在使用Wifi网络..."), 2000);
    showToast(QStringLiteral("已添加到下载队列..."), 1000);
    // The same text is queued a second time while it is on screen; only the second entry in the
    // queue is expected to follow.
    showToast(QStringLiteral("亲，你正在使用Wifi网络..."), 2000);   // already on screen: dropped
    EXPECT_EQ(toastsInWindow(), QStringList{QStringLiteral("亲，你正在使用Wifi网络...")});
    ui::Button* box = toastButton();
    ASSERT_NE(box, nullptr);
    // Bottom gravity puts the box centre 75 points above the bottom of the 480-point-high window,
    // horizontally centred at 160.
    EXPECT_EQ(box->center(), QPointF(160, 480 - 75));
    EXPECT_TRUE(UIViewHierarchy::isInFront(box));
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("widgets"), QStringLiteral("toast")));

    // 1999 ms keeps the first toast, and 1 ms more reaches its 2000 ms, so the swap to the next
    // toast happens exactly on the duration.
    advance(1999);
    EXPECT_EQ(toastsInWindow().size(), 1);
    advance(1);
    EXPECT_EQ(toastsInWindow(), QStringList{QStringLiteral("已添加到下载队列...")});
    advance(1000);
    EXPECT_TRUE(toastsInWindow().isEmpty());
}

// The box is the text's measured size, limited to 280 by 60 and word-wrapped in the 14-point
// system font, plus 10 points on every side; centre gravity puts it at the middle of 320 by 480.
TEST_F(ToastViewTest, TheBoxFitsTheTextAndALongTextIsCutToItsBox) {
    showToastWithGravity(QStringLiteral("当前没有可用的网络"), 3000, HintBubbleSettings::kGravityCenter);
    ui::Button* box = toastButton();
    ASSERT_NE(box, nullptr);
    const QSizeF text = platform::text::sizeWithFont(QStringLiteral("当前没有可用的网络"), platform::text::systemFont(14),
                                                     QSizeF(280, 60), ui::LineBreakMode::WordWrap);
    EXPECT_EQ(box->frame().size(), text + QSizeF(20, 20));
    EXPECT_EQ(box->center(), QPointF(160, 240));
    // Removed by hand so the next toast shows at once instead of waiting out the 3000 ms.
    HintBubble::queue().first()->removeToast();

    // Two hundred copies of one character overflow the 280 by 60 limit; the box must still stay
    // within that limit plus its 20 points of padding.
    showToast(QString(200, QChar(0x4e2d)), 1000);
    box = toastButton();
    ASSERT_NE(box, nullptr);
    EXPECT_LE(box->frame().width(), 280 + 20);
    EXPECT_LE(box->frame().height(), 60 + 20);
}

TEST_F(ToastViewTest, ATouchHidesTheToastButTheNextWaitsForItsTime) {
    showToast(QStringLiteral("第一条"), 1000);
    showToast(QStringLiteral("第二条"), 1000);
    ui::Button* box = toastButton();
    ASSERT_NE(box, nullptr);
    // A touch on the box hides it and zeroes its alpha, but the box stays attached until its own
    // 1000 ms run out; only then does the second toast appear.
    window->touchDown(box->convertPointToView(box->bounds().center(), nullptr));
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(box->alpha(), 0);
    window->touchUp(box->convertPointToView(box->bounds().center(), nullptr));
    advance(500);
    EXPECT_EQ(toastsInWindow(), QStringList{QStringLiteral("第一条")});   // hidden, still holding its place
    advance(500);
    EXPECT_EQ(toastsInWindow(), QStringList{QStringLiteral("第二条")});
}

// Pictures stored on disk only, as after a restart: looking them up answers later, on the main loop.
class PictureTest : public WidgetsTest {
protected:
    static QByteArray png(const QColor& color, int w = 8, int h = 8) { return encoded(color, QSize(w, h), "PNG"); }
    // Writes are flushed before the memory copy is dropped, so the data is only on disk and a
    // lookup has to answer later instead of at once.
    static void storeOnDiskOnly(const QUrl& url, const QByteArray& data) {
        KVDataCacheManager& cache = KVDataCacheManager::sharedManager();
        cache.storeData(data, url.toString());
        cache.flushPendingWrites();
        cache.removeMemCacheForKey(url.toString());
    }
    static QColor colorOf(const ui::ImageView* view) {
        // An invalid QColor stands for no picture, so it never equals a real colour; otherwise the
        // top-left pixel stands for the whole single-colour picture.
        return view->image().isNull() ? QColor() : QColor(view->image().toImage().pixel(0, 0));
    }
};

TEST_F(PictureTest, AReusedViewShowsOnlyThePictureItAskedLast) {
    const QUrl red(QStringLiteral("http://127.0.0.1:1/img/icon/red.png"));
    const QUrl blue(QStringLiteral("http://127.0.0.1:1/img/icon/blue.png"));
    storeOnDiskOnly(red, png(Qt::red));
    storeOnDiskOnly(blue, png(Qt::blue));
    QImage grey(8, 8, QImage::Format_ARGB32);
    grey.fill(Qt::gray);
    const ui::Image placeholder(grey);

    auto* view = new ui::ImageView(QRectF(0, 0, 57, 57));
    window->addSubview(view);
    // Until the disk answer arrives, the placeholder is shown.
    UIImageViewKVWebCache::setImageWithURL(view, red, placeholder);
    EXPECT_EQ(view->image(), placeholder);
    // The view asks for blue before red has answered; the wait and the extra 100 ms show that
    // red's late answer is never applied over blue.
    UIImageViewKVWebCache::setImageWithString(view, blue.toString(), placeholder);   // the cell is reused
    EXPECT_EQ(UIImageViewKVWebCache::currentImageURL(view), blue);
    ASSERT_TRUE(testsupport::waitUntil([&] { return colorOf(view) == QColor(Qt::blue); }));
    testsupport::spinFor(100);
    EXPECT_EQ(colorOf(view), QColor(Qt::blue));
}

TEST_F(PictureTest, AViewGoneBeforeTheAnswerIsNeverTouched) {
    const QUrl url(QStringLiteral("http://127.0.0.1:1/img/icon/green.png"));
    storeOnDiskOnly(url, png(Qt::green));
    auto* stays = new ui::ImageView(QRectF(0, 0, 57, 57));
    auto* goes = new ui::ImageView(QRectF(0, 0, 57, 57));
    window->addSubview(stays);
    window->addSubview(goes);
    UIImageViewKVWebCache::setImageWithURL(goes, url);
    UIImageViewKVWebCache::setImageWithURL(stays, url);
    // Both views asked for the same address; the remaining view must still receive its picture
    // once the other is destroyed.
    delete goes;   // an answer applied to it would be a use after free (the sanitizer build stops there)
    ASSERT_TRUE(testsupport::waitUntil([&] { return colorOf(stays) == QColor(Qt::green); }));
}

TEST_F(PictureTest, NotAnAddressKeepsThePlaceholderAndAsksNothing) {
    QImage grey(8, 8, QImage::Format_ARGB32);
    grey.fill(Qt::gray);
    const ui::Image placeholder(grey);
    auto* view = new ui::ImageView(QRectF(0, 0, 57, 57));
    window->addSubview(view);
    // A space, a non-ASCII path and an empty string are each rejected: the placeholder stays, no
    // address is recorded, and no request is made across all three.
    for (const QString& text : {QStringLiteral("http://127.0.0.1:1/img/a b.png"), QStringLiteral("http://127.0.0.1:1/图.png"),
                                QString()}) {
        UIImageViewKVWebCache::setImageWithString(view, text, placeholder);
        EXPECT_EQ(view->image(), placeholder) << text.toStdString();
        EXPECT_TRUE(UIImageViewKVWebCache::currentImageURL(view).isEmpty());
    }
    EXPECT_EQ(KVWebDataManager::sharedManager().requestCount(), 0);
}

// Bytes found in memory are decoded off the main thread; a picture decoded before for a view of its size
// shows at once.
TEST_F(PictureTest, ADecodedPictureShowsAtOnceAndDataThatIsNoPictureClearsTheView) {
    const QUrl good(QStringLiteral("http://127.0.0.1:1/img/icon/1.png"));
    const QUrl bad(QStringLiteral("http://127.0.0.1:1/img/icon/2.png"));
    // The data is stored with the flag false, and the file's own comment has such bytes found in
    // memory and decoded off the main thread.
    KVDataCacheManager::sharedManager().storeData(png(Qt::yellow), good.toString(), false);
    KVDataCacheManager::sharedManager().storeData("<html>error</html>", bad.toString(), false);
    QImage grey(8, 8, QImage::Format_ARGB32);
    grey.fill(Qt::gray);
    const ui::Image placeholder(grey);
    auto* view = new ui::ImageView(QRectF(0, 0, 57, 57));
    window->addSubview(view);
    UIImageViewKVWebCache::setImageWithURL(view, good);
    ASSERT_TRUE(testsupport::waitUntil([&] { return colorOf(view) == QColor(Qt::yellow); }));
    auto* again = new ui::ImageView(QRectF(0, 60, 57, 57));
    window->addSubview(again);
    UIImageViewKVWebCache::setImageWithURL(again, good, placeholder);
    // No wait here: a second view of the same size gets the decoded picture at once, the same
    // image as the first view.
    EXPECT_EQ(again->image(), view->image());

    UIImageViewKVWebCache::setImageWithURL(view, bad, placeholder);
    // Bytes that are not a picture first show the placeholder, then the view is cleared to no
    // image at all.
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->image().isNull(); }));
}

// A picture bomb from the portal (a PNG of 389 KB declaring 20000 x 20000) leaves the placeholder, is not
// kept in the data cache as if it were a picture, and is neither fetched nor decoded again for the next view.
TEST_F(PictureTest, APictureBombKeepsThePlaceholderAndIsNotKept) {
    const QUrl url(QStringLiteral("http://127.0.0.1:1/img/icon/bomb.png"));
    const QByteArray bomb = testsupport::hostile::read(QStringLiteral("picture-png-20000x20000.png"));
    ASSERT_FALSE(bomb.isEmpty());
    KVDataCacheManager& cache = KVDataCacheManager::sharedManager();
    // The key comes from the web data manager, so it is the key the picture loading itself looks
    // up.
    const QString key = KVWebDataManager::cacheKeyForURL(url);
    cache.storeData(bomb, key);
    cache.flushPendingWrites();
    QImage grey(8, 8, QImage::Format_ARGB32);
    grey.fill(Qt::gray);
    const ui::Image placeholder(grey);

    auto* view = new ui::ImageView(QRectF(0, 0, 57, 57));
    window->addSubview(view);
    UIImageViewKVWebCache::setImageWithURL(view, url, placeholder);   // a memory hit answers at once
    EXPECT_EQ(view->image(), placeholder);
    // The bomb must be dropped from the data cache; waiting on that shows its decode was refused.
    ASSERT_TRUE(testsupport::waitUntil([&] { return cache.dataFromKey(key).isNull(); }))
        << "the bomb stays cached as a picture";
    EXPECT_EQ(view->image(), placeholder);

    auto* next = new ui::ImageView(QRectF(0, 60, 57, 57));
    window->addSubview(next);
    // The second view keeps the placeholder and records the address, while the request count stays
    // at zero: nothing is fetched again.
    UIImageViewKVWebCache::setImageWithURL(next, url, placeholder);
    EXPECT_EQ(next->image(), placeholder);
    EXPECT_EQ(KVWebDataManager::sharedManager().requestCount(), 0) << "fetched again";
    EXPECT_EQ(UIImageViewKVWebCache::currentImageURL(next), url);
}

// A picture is held at the pixels its view draws it at (scale 2), keeps its size in points, and a view that
// draws it larger gets it decoded again to cover that.
TEST_F(PictureTest, APictureIsHeldAtTheSizeItsViewDrawsIt) {
    const QUrl url(QStringLiteral("http://127.0.0.1:1/img/shot/1.png"));
    KVDataCacheManager::sharedManager().storeData(png(Qt::darkGreen, 1000, 1500), url.toString(), false);
    auto* icon = new ui::ImageView(QRectF(0, 0, 57, 57));
    auto* page = new ui::ImageView(QRectF(0, 60, 200, 300));
    auto* again = new ui::ImageView(QRectF(0, 60, 50, 75));
    window->addSubview(icon);
    window->addSubview(page);
    window->addSubview(again);

    UIImageViewKVWebCache::setImageWithURL(icon, url);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !icon->image().isNull(); }));
    // The size in points stays that of the 1000 by 1500 source, while the pixels are decoded to
    // cover the view at scale 2: 57 points become 114 pixels wide, and the 2:3 shape gives 171
    // high.
    EXPECT_EQ(icon->image().size(), QSizeF(1000, 1500));
    EXPECT_EQ(icon->image().toImage().size(), QSize(114, 171));
    UIImageViewKVWebCache::setImageWithURL(page, url);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->image().isNull(); }));
    // The 200 by 300 view needs 400 by 600 pixels, more than the icon's decode, so the picture is
    // decoded again.
    EXPECT_EQ(page->image().toImage().size(), QSize(400, 600));
    UIImageViewKVWebCache::setImageWithURL(again, url);
    // The 50 by 75 view needs 100 by 150 pixels, which the 400 by 600 decode already covers, so it
    // gets that image at once without waiting.
    EXPECT_EQ(again->image(), page->image()) << "a decode that covers the view is shared";
    EXPECT_EQ(colorOf(page), QColor(Qt::darkGreen));
}

TEST_F(WidgetsTest, TheBackBarButtonTapsItsTargetWhileItLives) {
    auto target = std::make_unique<QObject>();
    int taps = 0;
    // The item is owned by the test, while the target is only referred to: once the target is
    // destroyed, a tap no longer runs the callback.
    std::unique_ptr<ui::BarButtonItem> item(backBarButtonItem(target.get(), [&] { ++taps; }));
    auto* button = qobject_cast<ui::Button*>(item->customView());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->frame().size(), QSizeF(50, 30));
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), QStringLiteral("返回"));
    EXPECT_EQ(button->titleEdgeInsets(), ui::EdgeInsets(0, 15, 0, 0));
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
    target.reset();
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);

    // With no target, no callback and a given title, that title replaces the default one.
    std::unique_ptr<ui::BarButtonItem> titled(backBarButtonItem(nullptr, {}, QStringLiteral("专辑")));
    EXPECT_EQ(qobject_cast<ui::Button*>(titled->customView())->titleForState(ui::ControlStateNormal), QStringLiteral("专辑"));
}

}  // namespace
