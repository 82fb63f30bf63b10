// The tab bar after the way back from a full list, in a real window: a drag up the new apps' full list
// moves the bar away; back on the home (精选) the display shows the bar again, and a tap through the X
// server where the 分类 tab stands opens the category tab, not an app of the home list lying there.
#include <QJsonObject>

#include "App/AppDelegate.h"
#include "App/MasterViewController.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/TabBarController.h"
#include "RealWindow/support/RealWindowTest.h"
#include "UI/List/AppListCell.h"
#include "support/ScreenCheck.h"

namespace {

using testsupport::waitUntil;

// The share of pixels of two pictures of one size whose channels differ by at most 24.
double sameShare(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) return 0;
    qint64 same = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (qAbs(p.red() - q.red()) <= 24 && qAbs(p.green() - q.green()) <= 24 &&
                qAbs(p.blue() - q.blue()) <= 24)
                ++same;
        }
    }
    return double(same) / (qint64(a.width()) * a.height());
}

class TabBarBackWindow : public realwindow::RealWindowTest {
protected:
    MasterViewController* master() const { return delegate() ? delegate()->viewController() : nullptr; }
    // The strip at the bottom of the screen where the tab bar stands, as the display shows it.
    QRectF barStrip() const {
        const QRectF screen = window()->bounds();
        return QRectF(0, screen.height() - ui::kTabBarHeight, screen.width(), ui::kTabBarHeight);
    }
    QImage grabBarStrip() const { return realwindow::grabDisplay(window(), barStrip()); }
    // Where the bar is drawn once its slide has ended (the model changes as the slide starts, so the
    // display may still show the bar where it was); absent while it slides.
    std::optional<QRectF> barAtRest() const {
        ui::TabBar* bar = master() ? master()->tabBar() : nullptr;
        if (!bar || ui::isAnimating(bar)) return std::nullopt;
        return bar->presentationFrame();
    }
    bool barStands() const {
        const std::optional<QRectF> bar = barAtRest();
        return bar && master()->tabBarShow() && qAbs(bar->bottom() - master()->view()->bounds().height()) < 0.5;
    }
    bool barAway() const {
        const std::optional<QRectF> bar = barAtRest();
        return bar && !master()->tabBarShow() && bar->top() >= master()->view()->bounds().height() - 0.5;
    }
    QPointF whereTheTabStands(int index) const {
        const QRectF strip = barStrip();
        return QPointF(strip.width() / (MasterViewController::kManagementTab + 1) * (index + 0.5),
                       strip.center().y());
    }
    // Saves what the display shows and checks the picture is drawn and the screen's labels legible.
    QImage seeOnDisplay(const QString& name) {
        const QImage grab = grabScreen();
        const QString path = saveGrab(grab, name);
        EXPECT_TRUE(testsupport::isDrawn(grab)) << path.toStdString();
        EXPECT_TRUE(testsupport::labelsAreLegible(window())) << name.toStdString();
        return grab;
    }
    bool appRowsShow() const {
        for (ui::View* v : visibleViews()) {
            if (auto* cell = qobject_cast<AppListCell*>(v); cell && cell->appInfoLite()) return true;
        }
        return false;
    }
};

TEST_F(TabBarBackWindow, BackFromADraggedFullListTheCategoryTabOpensWhereItStands) {
    constexpr int kDeadlineMs = journey::kLongWaitMs;
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(waitForText(QStringLiteral("新品推荐"), journey::Match::Exact, kDeadlineMs))
        << describeScreen().toStdString();
    waitForStill();
    ASSERT_TRUE(waitUntil([&] { return barStands(); }, kDeadlineMs));
    const QImage homeBar = grabBarStrip();
    seeOnDisplay(QStringLiteral("1-home"));

    // The new apps' full list, moved up by a drag: the bar leaves.
    ASSERT_TRUE(tapText(QStringLiteral("新品推荐")));
    ASSERT_TRUE(waitForText(QStringLiteral("精选"), journey::Match::Exact, kDeadlineMs))
        << describeScreen().toStdString();
    ASSERT_TRUE(waitUntil([&] { return appRowsShow(); }, kDeadlineMs)) << describeScreen().toStdString();
    waitForStill();
    drag(QPointF(160, 380), QPointF(160, 220), 10, 16, 150);
    ASSERT_TRUE(waitUntil([&] { return barAway(); }, kDeadlineMs)) << "the drag left the bar in place";
    waitForStill();
    // The display follows the drawing a frame or more later.
    double stillShown = 1;
    EXPECT_TRUE(waitUntil([&] { return (stillShown = sameShare(grabBarStrip(), homeBar)) < 0.5; }, kDeadlineMs))
        << "the display still shows the bar over the list (" << stillShown * 100 << " % of its pixels)";
    seeOnDisplay(QStringLiteral("2-full-list-dragged"));

    // Back on the home the display shows the bar as it stood at the start.
    ASSERT_TRUE(tapText(QStringLiteral("精选")));
    ASSERT_TRUE(waitForTextGone(QStringLiteral("精选"), journey::Match::Exact, kDeadlineMs))
        << describeScreen().toStdString();
    // Without its bar the tap below lands on the list: it goes on so that the failure shows where.
    EXPECT_TRUE(waitUntil([&] { return barStands(); }, kDeadlineMs)) << "back on the home the bar stays away";
    double shown = 0;
    EXPECT_TRUE(waitUntil([&] { return (shown = sameShare(grabBarStrip(), homeBar)) > 0.9; }, kDeadlineMs))
        << "the display's bar strip matches the home's at the start in " << shown * 100 << " % of its pixels";
    seeOnDisplay(QStringLiteral("3-home-again"));

    // The tab's place takes the tap.
    tapAt(whereTheTabStands(MasterViewController::kCategoryTab));
    ASSERT_TRUE(waitUntil([&] { return master()->selectedIndex() == MasterViewController::kCategoryTab; },
                          kDeadlineMs))
        << "the tap opened no category tab: " << describeScreen().toStdString();
    EXPECT_TRUE(waitForText(QStringLiteral("全部应用"), journey::Match::Exact, kDeadlineMs))
        << describeScreen().toStdString();
    EXPECT_FALSE(findText(QStringLiteral("免费下载"))) << "an app's detail opened instead";
    seeOnDisplay(QStringLiteral("4-category-tab"));
}

}  // namespace
