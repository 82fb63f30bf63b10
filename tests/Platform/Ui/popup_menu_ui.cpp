// The pop-up menu and the star-rating view: placement, one menu at a time, taps on items and beside
// the panel, actions skipped for targets that are gone; scores set by touch.
#include <QGraphicsView>
#include <QImage>
#include <QObject>
#include <QPainter>

#include <memory>
#include <optional>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/Snapshot.h"
#include "Platform/Ui/StarRatingView.h"
#include "UiCoreFixture.h"

namespace {

using ui::PopupMenu;
using ui::PopupMenuItem;

// Each test gets a 320 x 480 host view on the window and shows its menus in it.
class PopupMenuTest : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        UiCoreTest::SetUp();
        host = new ui::View(QRectF(0, 0, 320, 480));
        window->addSubview(host);
    }
    void TearDown() override {
        // dismissMenu is static, so a menu left open by a failed assertion is closed here, and the
        // posted deletions run before the base fixture's teardown.
        PopupMenu::dismissMenu();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UiCoreTest::TearDown();
    }

    // Three items tagged 2, 1, 0 in that order, so button 0 reads "项目2" and button 1 carries tag
    // 1; each action appends its tag to *chosen.
    QList<PopupMenuItem> items(QList<int>* chosen, const QObject* target = nullptr) {
        QList<PopupMenuItem> list;
        for (int tag : {2, 1, 0})
            list << PopupMenuItem::item(QStringLiteral("项目%1").arg(tag), ui::Image(), target,
                                        [chosen](const PopupMenuItem& item) { chosen->append(item.tag); }, tag,
                                        ui::TextAlignment::Center);
        return list;
    }
    // The view's centre is converted into window coordinates (a null target view) before the tap.
    void tapView(ui::View* v) { window->tap(v->convertPointToView(v->bounds().center(), nullptr)); }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    ui::View* host = nullptr;
};

TEST_F(PopupMenuTest, PanelStandsAboveABottomRectangleAndBelowATopOne) {
    QList<int> chosen;
    struct Case {
        QRectF rect;
        bool pointsUp;
    };
    // The first rectangle reaches the host's bottom edge (436 + 44 = 480), so the panel must stand
    // above it; the second sits at the top-left corner, so the panel goes below.
    for (const Case& c : {Case{QRectF(240, 436, 80, 44), false}, Case{QRectF(0, 0, 50, 44), true}}) {
        PopupMenu* menu = PopupMenu::showMenuInView(host, c.rect, items(&chosen));
        ASSERT_NE(menu, nullptr);
        const QRectF panel = menu->panel()->frame();
        EXPECT_EQ(menu->pointsUp(), c.pointsUp);
        EXPECT_DOUBLE_EQ(panel.height(), 3 * PopupMenu::kRowHeight);
        if (c.pointsUp)
            EXPECT_GE(panel.top(), c.rect.bottom());
        else
            EXPECT_LE(panel.bottom(), c.rect.top());
        // Never past the host's edges, the arrow at the rectangle's centre where the panel allows it.
        EXPECT_GE(panel.left(), PopupMenu::kMargin);
        EXPECT_LE(panel.right(), 320 - PopupMenu::kMargin);
        EXPECT_GE(menu->arrowTip().x(), panel.left());
        EXPECT_LE(menu->arrowTip().x(), panel.right());
        EXPECT_EQ(menu->itemButton(0)->currentTitle(), QStringLiteral("项目2"));
        // Index 3 is past the three items and gives null.
        EXPECT_EQ(menu->itemButton(3), nullptr);
        PopupMenu::dismissMenu();
    }
    // Showing and dismissing menus runs no action.
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(PopupMenuTest, ATapOnAnItemClosesTheMenuThenRunsItsAction) {
    QList<int> chosen;
    PopupMenu* menu = PopupMenu::showMenuInView(host, QRectF(135, 436, 50, 44), items(&chosen));
    bool openWhileRunning = true;
    QList<PopupMenuItem> list = items(&chosen);
    // The action records whether a menu is still current while it runs; false proves the menu
    // closes before the action.
    list[1].action = [&](const PopupMenuItem& item) {
        openWhileRunning = PopupMenu::currentMenu() != nullptr;
        chosen.append(item.tag);
    };
    menu = PopupMenu::showMenuInView(host, QRectF(135, 436, 50, 44), list);
    tapView(menu->itemButton(1));
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_FALSE(openWhileRunning);
    EXPECT_EQ(PopupMenu::currentMenu(), nullptr);
    flushDeletes();
    // After the deferred deletes the host has no subviews left, so the menu's views went with it.
    EXPECT_TRUE(host->subviews().isEmpty()) << "the closed menu is gone";
}

TEST_F(PopupMenuTest, OneMenuAtATimeAndATapBesideThePanelOnlyCloses) {
    QList<int> chosen;
    QPointer<PopupMenu> first = PopupMenu::showMenuInView(host, QRectF(135, 436, 50, 44), items(&chosen));
    QPointer<PopupMenu> second = PopupMenu::showMenuInView(host, QRectF(240, 436, 80, 44), items(&chosen));
    // The replaced menu goes through deferred deletion, so its QPointer is only cleared after this
    // flush.
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(PopupMenu::currentMenu(), second.data());

    // (20, 100) lies outside the panel, which stands near the bottom of the host.
    window->tap(QPointF(20, 100));
    EXPECT_EQ(PopupMenu::currentMenu(), nullptr);
    flushDeletes();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(chosen.isEmpty());
    // An empty item list or a null host yields no menu.
    EXPECT_EQ(PopupMenu::showMenuInView(host, QRectF(), {}), nullptr);
    EXPECT_EQ(PopupMenu::showMenuInView(nullptr, QRectF(), items(&chosen)), nullptr);
}

TEST_F(PopupMenuTest, AnActionOfATargetThatIsGoneIsSkipped) {
    QList<int> chosen;
    auto target = std::make_unique<QObject>();
    PopupMenu* menu = PopupMenu::showMenuInView(host, QRectF(135, 436, 50, 44), items(&chosen, target.get()));
    // The target is destroyed before the tap: the menu still closes but the action does not run.
    target.reset();
    tapView(menu->itemButton(0));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(PopupMenu::currentMenu(), nullptr);
}

TEST_F(PopupMenuTest, StarsPartlyScrolledOutOfAClippingViewShowOnlyInsideIt) {
    // A rating row scrolled half under the top of its list: the part above the list is not drawn, neither
    // by the window nor in a snapshot.
    auto* list = new ui::View(QRectF(0, 100, 320, 60));
    list->setBackgroundColor(Qt::white);
    list->setClipsToBounds(true);
    host->setBackgroundColor(Qt::black);
    host->addSubview(list);
    // The list begins at y 100 and the stars at -16 inside it, so the top 16 pt of the row lies
    // above the list (window y 84..100) and the rest inside it (100..116).
    auto* stars = new ui::StarRatingView(QRectF(100, -16, 177, 32));
    list->addSubview(stars);
    // Gold pixels of a picture drawn at scale 2, in a rectangle given in points.
    const auto gold = [](const QImage& image, const QRectF& area) {
        int n = 0;
        // Points become pixels by doubling: the rectangle (100, 80, 177, 20) covers pixels x
        // 200..553 and y 160..199.
        for (int y = int(area.top() * 2); y < int(area.bottom() * 2); ++y)
            for (int x = int(area.left() * 2); x < int(area.right() * 2); ++x) {
                const QColor c = image.pixelColor(x, y);
                // White from the list and black from the host both fail this test, so only the
                // stars count.
                if (c.red() > 120 && c.green() > 60 && c.blue() < 60) ++n;
            }
        return n;
    };
    // 640 x 960 is the 320 x 480 window at scale 2.
    QImage shown(QSize(640, 960), QImage::Format_ARGB32);
    shown.fill(Qt::black);
    {
        QPainter painter(&shown);
        window->graphicsView()->render(&painter);
    }
    EXPECT_EQ(gold(shown, QRectF(100, 80, 177, 20)), 0) << "above the list, as the window draws it";
    EXPECT_GT(gold(shown, QRectF(100, 100, 177, 16)), 0) << "the stars show in the list";
    const QImage snapshot = ui::snapshotView(host);
    EXPECT_EQ(gold(snapshot, QRectF(100, 80, 177, 20)), 0) << "above the list, in a snapshot";
    EXPECT_GT(gold(snapshot, QRectF(100, 100, 177, 16)), 0);
}

TEST_F(PopupMenuTest, StarRatingStartsFullAndFollowsTheFinger) {
    auto* stars = new ui::StarRatingView(QRectF(100, 25, 177, 32));
    host->addSubview(stars);
    int changes = 0;
    stars->addTarget(ui::ControlEventValueChanged, [&](ui::Control*) { ++changes; });
    EXPECT_EQ(stars->numberOfStars(), 5);
    EXPECT_DOUBLE_EQ(stars->score(), 5);

    // Each star is 35.4 pt wide. The cases expect a touch to round up to the next half star: 0.2
    // of a star gives 0.5, 3.4 stars give 3.5, and x 176 (4.97 stars) gives 5.
    const qreal starWidth = 177.0 / 5;
    struct Case {
        qreal x;  // in the view
        qreal score;
    };
    for (const Case& c : {Case{starWidth * 0.2, 0.5}, Case{starWidth * 0.8, 1}, Case{starWidth * 2.5, 2.5},
                          Case{starWidth * 3.4, 3.5}, Case{176, 5}}) {
        // y 41 is the row's middle: 25 + 32 / 2.
        window->tap(QPointF(100 + c.x, 41));
        EXPECT_DOUBLE_EQ(stars->score(), c.score) << "x " << c.x;
    }
    // Each of the five taps changed the score, so each raised one event.
    EXPECT_EQ(changes, 5);
    // Dragging left of the row empties it.
    window->touchDown(QPointF(110, 41));
    window->touchMove(QPointF(60, 41));
    window->touchUp(QPointF(60, 41));
    EXPECT_DOUBLE_EQ(stars->score(), 0);
    // A score above the number of stars is clamped to 5.
    stars->setScore(9);
    EXPECT_DOUBLE_EQ(stars->score(), 5);
}

TEST_F(PopupMenuTest, ATurnedPictureSwapsItsSides) {
    QImage wide(40, 20, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    wide.setPixelColor(0, 0, Qt::red);   // top left
    // Scale 2 survives the turn while the 40 x 20 pixels become 20 x 40.
    const ui::Image turned = ui::Image(wide, 2).rotatedBy90();
    EXPECT_EQ(turned.toImage().size(), QSize(20, 40));
    EXPECT_DOUBLE_EQ(turned.scale(), 2);
    EXPECT_EQ(turned.toImage().pixelColor(19, 0), QColor(Qt::red)) << "clockwise: top left goes top right";
    // With false the turn is counter-clockwise: the top-left pixel goes to the bottom left, (0,
    // 39).
    EXPECT_EQ(ui::Image(wide).rotatedBy90(false).toImage().pixelColor(0, 39), QColor(Qt::red));
    EXPECT_TRUE(ui::Image().rotatedBy90().isNull());
}

}  // namespace
