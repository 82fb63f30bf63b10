// The game home screen before a game: its two pages, the buttons' screens, the rules picture, quitting,
// and the engine's view that every home screen shares.
#include "GameHomeFixture.h"
#include "UI/Lottery/GameHomeTipView.h"
#include "UI/Lottery/GuideBannerViewController.h"
#include "UI/Lottery/LotteryApplyViewController.h"
#include "UI/Lottery/LotteryRankListViewController.h"
#include "UI/Widgets/HUDView.h"
#include "support/ScreenCheck.h"

using namespace gamehometest;

namespace {

TEST_F(GameHomeTest, FirstEntryShowsPageOneOverTheStoppedGameWithABlinkingRightArrow) {
    ASSERT_TRUE(home->isVisible());
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    EXPECT_TRUE(home->didAppearStartButton());
    EXPECT_FALSE(home->isPlaying());
    const qreal h = screen().height();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(button(100 + i)->frame(),
                  h > 480 ? QRectF(32, 80 + 120 * i, 236, 191) : QRectF(42, 40 + 120 * i, 236, 191));
        EXPECT_NEAR(button(103 + i)->frame().y(), -163.10739 + 120 * i, 1e-9);
        EXPECT_EQ(button(103 + i)->frame().x(), 362);
    }
    EXPECT_EQ(home->footerView()->frame().y(), home->headerView()->frame().height() - 161);

    // The engine is set up, shows the game scene, and stands still.
    ui::View* engineView = GameHomeViewController::gameView();
    ASSERT_TRUE(engineView);
    EXPECT_EQ(engineView->superview(), home->view());
    EXPECT_EQ(director().runningScene(), scene());
    EXPECT_TRUE(director().isPaused());
    EXPECT_FALSE(director().isAnimating());
    EXPECT_TRUE(director().isDisplayStats());
    const QPointF at = headAt();
    settle(2000);
    EXPECT_EQ(headAt(), at);

    ui::Button* arrow = home->arrowButton();
    EXPECT_EQ(arrow->frame(), QRectF(295, (h - 36) / 2, 25, 36));
    EXPECT_FALSE(arrow->isHidden());
    std::vector<qreal> alphas;
    for (int i = 0; i < 6; ++i) {
        advance(300);
        alphas.push_back(arrow->alpha());
    }
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), 0.1), alphas.end());
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), 1.0), alphas.end());

    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("gamehome"), QStringLiteral("home_page1")));
}

TEST_F(GameHomeTest, SwipesTurnBetweenTheTwoPages) {
    const QList<QRectF> page1 = [&] {
        QList<QRectF> f;
        for (ui::Button* b : home->buttonsArray()) f.append(b->frame());
        return f;
    }();
    swipeRight();
    settle();
    EXPECT_TRUE(home->didAppearStartButton()) << "no page left of the first";
    EXPECT_EQ(button(100)->frame(), page1[0]);

    swipeLeft();
    settle();
    EXPECT_FALSE(home->didAppearStartButton());
    const qreal w = screen().width();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(button(103 + i)->frame().x(), 42);
        EXPECT_NEAR(button(103 + i)->frame().y(), 60 + 120 * i, 0.01);
        EXPECT_EQ(button(100 + i)->frame().x(), page1[i].x() - w);
    }
    EXPECT_EQ(home->arrowButton()->frame().x(), 5);
    EXPECT_EQ(home->arrowButton()->currentImage().sourcePath(),
              ui::Image::named(QStringLiteral("game_arrow_left.png")).sourcePath());
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("gamehome"), QStringLiteral("home_page2")));

    swipeLeft();
    settle();
    EXPECT_FALSE(home->didAppearStartButton()) << "no page right of the second";
    EXPECT_EQ(button(103)->frame().x(), 42);

    swipeRight();
    settle();
    EXPECT_TRUE(home->didAppearStartButton());
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(home->buttonsArray()[i]->frame().x(), page1[i].x(), 1e-9);
        EXPECT_NEAR(home->buttonsArray()[i]->frame().y(), page1[i].y(), 1e-9);
    }
    EXPECT_EQ(home->arrowButton()->frame().x(), 295);
}

TEST_F(GameHomeTest, PageTwoButtonsPushTheirScreensAndTheGuideLeavesPageOneBehind) {
    swipeLeft();
    settle();
    tapHomeButton(103);
    settle();
    EXPECT_TRUE(dynamic_cast<LotteryApplyViewController*>(nav->topViewController()));
    popBack();

    tapHomeButton(104);
    settle();
    EXPECT_TRUE(dynamic_cast<LotteryRankListViewController*>(nav->topViewController()));
    EXPECT_TRUE(director().isPaused());
    popBack();

    tapHomeButton(105);
    settle();
    EXPECT_TRUE(dynamic_cast<GuideBannerViewController*>(nav->topViewController()));
    EXPECT_TRUE(home->didAppearStartButton()) << "back on page 1 at once";
    popBack();
    EXPECT_EQ(nav->topViewController(), home);
    EXPECT_TRUE(home->didAppearStartButton());
    EXPECT_EQ(home->arrowButton()->frame().x(), 295);
    EXPECT_FALSE(home->arrowButton()->isHidden());
}

// The guide read to its end by swipes, as a player leaves it: the home screen it returns to shows page 1.
TEST_F(GameHomeTest, TheGuideReadToItsEndReturnsToPageOne) {
    QList<QRectF> page1;
    for (ui::Button* b : home->buttonsArray()) page1.append(b->frame());
    swipeLeft();
    settle();
    ASSERT_FALSE(home->didAppearStartButton());
    tapHomeButton(105);
    settle();
    ASSERT_TRUE(dynamic_cast<GuideBannerViewController*>(nav->topViewController()));

    for (int page = 0; page < 8 && nav->topViewController() != home; ++page) {
        swipe(QPointF(280, 250), QPointF(40, 250));
        settle();
    }
    ASSERT_EQ(nav->topViewController(), home) << "the guide never ended";
    EXPECT_TRUE(home->didAppearStartButton());
    for (int i = 0; i < page1.size(); ++i) {
        EXPECT_EQ(home->buttonsArray()[i]->frame(), page1[i]) << "button " << 100 + i;
        EXPECT_EQ(home->buttonsArray()[i]->presentationFrame(), page1[i]) << "button " << 100 + i << " as drawn";
    }
    EXPECT_EQ(home->arrowButton()->frame().x(), 295);
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("gamehome"), QStringLiteral("after_guide")));
}

TEST_F(GameHomeTest, RulesLotteryAndQuitButtons) {
    tapHomeButton(101);
    settle();
    HUDView* hud = nullptr;
    for (ui::View* v : window->subviews())
        if (auto* h = dynamic_cast<HUDView*>(v)) hud = h;
    ASSERT_TRUE(hud) << "the rules picture covers the window";
    EXPECT_FALSE(hud->closeButton() && !hud->closeButton()->isHidden());
    window->tap(QPointF(160, 240));
    settle();
    for (ui::View* v : window->subviews()) EXPECT_FALSE(dynamic_cast<HUDView*>(v));

    // The quit button's corner that the start button's frame does not cover.
    ui::View* quit = home->quitButton();
    ASSERT_TRUE(quit);
    window->tap(quit->convertPointToView(QPointF(8, 8), nullptr));
    EXPECT_EQ(dismissals, 1) << "the whole lottery closes";

    tapHomeButton(102);
    settle();
    EXPECT_EQ(nav->topViewController(), lotteryRoot);
}

// The page buttons' frames reach over most of the header's quit button: a tap anywhere the X shows quits,
// on either page, and neither starts a game nor opens a screen of the page.
TEST_F(GameHomeTest, TheQuitButtonTakesTapsWhereverItsXShowsOnBothPages) {
    const QRectF x = screen().height() > 480 ? QRectF(10, 10, 62, 59) : QRectF(20, 20, 62, 59);
    const struct {
        const char* where;
        QPointF point;
    } spots[] = {{"centre", x.center()},
                 {"lower right", x.center() + QPointF(14, 14)},
                 {"bottom", x.center() + QPointF(0, 20)}};
    for (const bool secondPage : {false, true}) {
        if (secondPage) {
            swipeLeft();
            settle();
            ASSERT_FALSE(home->didAppearStartButton());
        }
        for (const auto& spot : spots) {
            SCOPED_TRACE(testing::Message() << (secondPage ? "page 2, " : "page 1, ") << spot.where);
            // The X (white on red) shows there, not the dark green board around it.
            EXPECT_GT(window->snapshot().pixelColor((spot.point * 2).toPoint()).red(), 150);

            const int before = dismissals;
            window->tap(spot.point);
            settle();
            EXPECT_EQ(dismissals, before + 1) << "the whole lottery closes";
            EXPECT_FALSE(home->isPlaying());
            EXPECT_TRUE(director().isPaused()) << "no game started";
            ASSERT_TRUE(button(100)->superview()) << "the start slide did not begin";
            EXPECT_EQ(home->headerView()->frame().y(), 0);
            EXPECT_EQ(nav->topViewController(), home) << "no screen of the page opened";
            EXPECT_EQ(home->didAppearStartButton(), !secondPage);
        }
    }
}

TEST_F(GameHomeTest, TheEngineViewIsMadeOnceAndEveryHomeScreenShowsIt) {
    auto* first = GameHomeViewController::gameView();
    ASSERT_TRUE(first);
    popBack();
    EXPECT_TRUE(director().isPaused());
    EXPECT_FALSE(director().isAnimating());

    auto* again = new GameHomeViewController();
    nav->pushViewController(again, false);
    settle();
    EXPECT_EQ(GameHomeViewController::gameView(), first);
    EXPECT_EQ(first->superview(), again->view());
    EXPECT_EQ(director().runningScene(), scene());
    EXPECT_EQ(director().sceneCount(), 1);
}

TEST_F(GameHomeTest, TheRankLabelFollowsTheRankNotification) {
    startGame();
    scene()->pause();
    ASSERT_TRUE(panelShowing());
    EXPECT_EQ(home->currenRankLabel()->text(), QStringLiteral("当前排名：第7名"));
    auto record = *LotteryCenter::instance().playerInformation();
    record.insert(QStringLiteral("ranno"), 3);
    LotteryCenter::instance().setPlayerInformation(record);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LotteryCenter::kGameRankNotification));
    EXPECT_EQ(home->currenRankLabel()->text(), QStringLiteral("当前排名：第3名"));
    EXPECT_TRUE(home->probabilisticLabel()->text().isEmpty());
}

TEST_F(GameHomeTest, TipViewsWrapTheirTextBesideTheIcon) {
    std::unique_ptr<ui::View> empty(UIViewLottery::tipView(QString()));
    EXPECT_GE(empty->frame().width(), 40);
    EXPECT_GE(empty->frame().height(), 10);

    std::unique_ptr<ui::View> one(UIViewLottery::tipView(QStringLiteral("恭喜您获得一次抽奖机会")));
    std::unique_ptr<ui::View> many(UIViewLottery::tipView(QStringList{
        QStringLiteral("恭喜您获得一次抽奖机会"), QStringLiteral("快去抽奖吧"), QStringLiteral("祝您好运")}));
    EXPECT_GT(many->frame().height(), one->frame().height()) << "one line per text";
    auto* label = dynamic_cast<ui::Label*>(many->subviews().value(1));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("恭喜您获得一次抽奖机会\n快去抽奖吧\n祝您好运"));
    EXPECT_EQ(label->textColor(), QColor(Qt::white));
    auto* icon = dynamic_cast<ui::ImageView*>(many->subviews().value(0));
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->image().isNull());

    std::unique_ptr<ui::View> longText(UIViewLottery::tipView(QString(60, QChar(0x8d2a))));
    EXPECT_LE(longText->frame().width(), 260) << "long texts wrap";
    EXPECT_GT(longText->frame().height(), one->frame().height());
    window->addSubview(many.get());
    many->setCenter(QPointF(160, 240));
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("gamehome"), QStringLiteral("tip_view")));
    many->removeFromSuperview();
}

}  // namespace

namespace {

// The light marks in a part of a picture, counted as groups of touching pixels: two bars make two,
// written words make many (each stroke that stands apart is one).
int lightMarks(const QImage& picture, const QRect& part) {
    QImage light(part.size(), QImage::Format_Grayscale8);
    light.fill(0);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const QRgb p = picture.pixel(part.x() + x, part.y() + y);
            if (qAlpha(p) > 200 && qRed(p) > 225 && qGreen(p) > 225 && qBlue(p) > 225) light.setPixel(x, y, 255);
        }
    int marks = 0;
    std::vector<QPoint> stack;
    for (int y = 0; y < light.height(); ++y)
        for (int x = 0; x < light.width(); ++x) {
            if (qGray(light.pixel(x, y)) == 0) continue;
            int size = 0;
            stack.push_back({x, y});
            light.setPixel(x, y, 0);
            while (!stack.empty()) {
                const QPoint at = stack.back();
                stack.pop_back();
                ++size;
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint n = at + d;
                    if (n.x() < 0 || n.y() < 0 || n.x() >= light.width() || n.y() >= light.height()) continue;
                    if (qGray(light.pixel(n)) == 0) continue;
                    light.setPixel(n, 0);
                    stack.push_back(n);
                }
            }
            if (size >= 4) ++marks;
        }
    return marks;
}

// The home buttons say what they do: words beside the glyph, not bars a user cannot read.
TEST(GameHomePictures, TheHomeButtonsCarryWords) {
    for (const char* name : {"game_start_normal.png", "game_detail_normal.png", "game_lottery_normal.png",
                             "game_apply_normal.png", "game_ranklist_normal.png", "game_introduce_normal"}) {
        SCOPED_TRACE(name);
        const QImage picture = ui::Image::named(QString::fromLatin1(name)).toImage();
        ASSERT_FALSE(picture.isNull());
        const double scale = picture.width() / 236.0;
        // Right of the glyph's badge, across the card's middle.
        const QRect words(int(112 * scale), int((picture.height() / scale / 2 - 30) * scale), int(110 * scale),
                          int(60 * scale));
        EXPECT_GE(lightMarks(picture, words), 4);
    }
}

}  // namespace
