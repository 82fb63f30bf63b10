// Alert view and action sheet: button indices as the platform numbers them, the delegate and block
// forms, and presentation in the window's overlay level.
#include <gtest/gtest.h>

#include <ostream>

#include <memory>

#include "Platform/Ui/ActionSheet.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"

namespace {

using ui::ActionSheet;
using ui::AlertButtonItem;
using ui::AlertView;

struct Recorder : ui::AlertViewDelegate, ui::ActionSheetDelegate {
    QStringList calls;
    // Presentation, kept apart from the taps: each call and whether the popup stood in a window then.
    QStringList presents;
    void willPresent(AlertView* a) override { presents << QStringLiteral("will %1").arg(a->window() != nullptr); }
    void didPresent(AlertView* a) override { presents << QStringLiteral("did %1").arg(a->window() != nullptr); }
    void willPresent(ActionSheet* s) override { presents << QStringLiteral("will %1").arg(s->window() != nullptr); }
    void didPresent(ActionSheet* s) override { presents << QStringLiteral("did %1").arg(s->window() != nullptr); }
    void clickedButtonAtIndex(AlertView*, int i) override { calls << QStringLiteral("clicked %1").arg(i); }
    void willDismissWithButtonIndex(AlertView*, int i) override {
        calls << QStringLiteral("willDismiss %1").arg(i);
    }
    void didDismissWithButtonIndex(AlertView*, int i) override {
        calls << QStringLiteral("didDismiss %1").arg(i);
    }
    void clickedButtonAtIndex(ActionSheet*, int i) override { calls << QStringLiteral("clicked %1").arg(i); }
    void willDismissWithButtonIndex(ActionSheet*, int i) override {
        calls << QStringLiteral("willDismiss %1").arg(i);
    }
    void didDismissWithButtonIndex(ActionSheet*, int i) override {
        calls << QStringLiteral("didDismiss %1").arg(i);
    }
};

class PopupTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        window_ = std::make_unique<ui::Window>();
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SandboxTest::TearDown();
    }
    // A finger on the button where it shows on screen.
    void tap(ui::Button* button) {
        ASSERT_NE(button, nullptr);
        window_->tap(button->convertPointToView(button->bounds().center(), nullptr));
    }
    std::unique_ptr<ui::Window> window_;
};

struct AlertCase {
    const char* name;
    QString cancel;
    QStringList others;
    QStringList titlesByIndex;
    int cancelIndex;
    int firstOtherIndex;
};

void PrintTo(const AlertCase& c, std::ostream* os) {
    *os << c.name;
}

class AlertIndexTest : public PopupTest, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(AlertIndexTest, EveryButtonReportsItsIndexThenDismisses) {
    const AlertCase& c = GetParam();
    for (int index = 0; index < c.titlesByIndex.size(); ++index) {
        SCOPED_TRACE(index);
        Recorder delegate;
        auto* alert = new AlertView(QStringLiteral("Yoquel游戏中心"), QStringLiteral("是否重新下载?"),
                                    &delegate, c.cancel, c.others);
        QPointer<AlertView> guard(alert);
        ASSERT_EQ(alert->numberOfButtons(), c.titlesByIndex.size());
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(alert->firstOtherButtonIndex(), c.firstOtherIndex);
        for (int i = 0; i < c.titlesByIndex.size(); ++i)
            EXPECT_EQ(alert->buttonTitleAtIndex(i), c.titlesByIndex.at(i));

        alert->show();
        ASSERT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->superview(), window_->overlayLevel());
        tap(alert->buttonAtIndex(index));

        EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("clicked %1").arg(index),
                                               QStringLiteral("willDismiss %1").arg(index),
                                               QStringLiteral("didDismiss %1").arg(index)}));
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "a dismissed alert deletes itself";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AlertIndexTest,
    ::testing::Values(AlertCase{"CancelAndOne",
                                QStringLiteral("取消"),
                                {QStringLiteral("确定")},
                                {QStringLiteral("取消"), QStringLiteral("确定")},
                                0,
                                1},
                      AlertCase{"CancelAndTwo",
                                QStringLiteral("取消"),
                                {QStringLiteral("更新"), QStringLiteral("稍后")},
                                {QStringLiteral("取消"), QStringLiteral("更新"), QStringLiteral("稍后")},
                                0,
                                1},
                      AlertCase{"OnlyOthers",
                                QString(),
                                {QStringLiteral("Close"), QStringLiteral("确定")},
                                {QStringLiteral("Close"), QStringLiteral("确定")},
                                -1,
                                0},
                      AlertCase{"OnlyCancel", QStringLiteral("确定"), {}, {QStringLiteral("确定")}, 0, -1}),
    [](const ::testing::TestParamInfo<AlertCase>& info) { return std::string(info.param.name); });

TEST_F(PopupTest, TwoButtonsStandSideBySideWithCancelLeftAndStacksPutCancelLast) {
    Recorder delegate;
    auto* pair = new AlertView(QStringLiteral("Yoquel游戏中心"), QStringLiteral("清除缓存?"), &delegate,
                               QStringLiteral("取消"), {QStringLiteral("确定")});
    pair->show();
    const QRectF cancel = pair->buttonAtIndex(0)->frame(), ok = pair->buttonAtIndex(1)->frame();
    EXPECT_DOUBLE_EQ(cancel.top(), ok.top());
    EXPECT_LT(cancel.left(), ok.left());
    pair->dismissWithClickedButtonIndex(0, false);

    auto* stack = new AlertView(QString(), QStringLiteral("选择"), &delegate, QStringLiteral("取消"),
                                {QStringLiteral("一"), QStringLiteral("二")});
    stack->show();
    EXPECT_GT(stack->buttonAtIndex(0)->frame().top(), stack->buttonAtIndex(2)->frame().top());
    EXPECT_GT(stack->buttonAtIndex(2)->frame().top(), stack->buttonAtIndex(1)->frame().top());
    stack->dismissWithClickedButtonIndex(0, false);
}

TEST_F(PopupTest, BlockFormRunsOnlyTheTappedItemsActionAndTheHandler) {
    QStringList log;
    auto* alert =
        new AlertView(QStringLiteral("Yoquel游戏中心"), QStringLiteral("安装包不存在，是否重新下载?"),
                      AlertButtonItem{QStringLiteral("取消"), [&] { log << QStringLiteral("cancel"); }},
                      {AlertButtonItem{QStringLiteral("确定"), [&] { log << QStringLiteral("download"); }}});
    alert->setClickedHandler([&](AlertView*, int index) { log << QStringLiteral("handler %1").arg(index); });
    alert->show();
    tap(alert->buttonAtIndex(1));
    EXPECT_EQ(log, QStringList({QStringLiteral("download"), QStringLiteral("handler 1")}));
}

TEST_F(PopupTest, DismissInCodeSkipsTheClickCalls) {
    Recorder delegate;
    bool actionRan = false;
    auto* alert = new AlertView(QStringLiteral("t"), QStringLiteral("m"), &delegate, QStringLiteral("取消"),
                                {QStringLiteral("确定")});
    alert->setClickedHandler([&](AlertView*, int) { actionRan = true; });
    alert->show();
    alert->dismissWithClickedButtonIndex(1, true);
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("willDismiss 1"), QStringLiteral("didDismiss 1")}));
    EXPECT_FALSE(actionRan);
}

TEST_F(PopupTest, ALaterAlertCoversTheEarlierOneUntilItIsAnswered) {
    Recorder first, second;
    auto* a = new AlertView(QStringLiteral("a"), QString(), &first, QStringLiteral("取消"));
    auto* b = new AlertView(QStringLiteral("b"), QString(), &second, QStringLiteral("确定"));
    a->show();
    b->show();
    EXPECT_EQ(AlertView::visibleAlerts(), QList<AlertView*>({a, b}));
    EXPECT_TRUE(a->isHidden());
    // A tap lands on the top alert only.
    tap(b->buttonAtIndex(0));
    EXPECT_EQ(second.calls.value(0), QStringLiteral("clicked 0"));
    EXPECT_TRUE(first.calls.isEmpty());
    EXPECT_FALSE(a->isHidden());
    tap(a->buttonAtIndex(0));
    EXPECT_EQ(first.calls.value(0), QStringLiteral("clicked 0"));
}

TEST_F(PopupTest, ADelegateGoneBeforeTheTapIsNotCalled) {
    auto delegate = std::make_unique<Recorder>();
    bool handled = false;
    auto* alert = new AlertView(QStringLiteral("t"), QString(), delegate.get(), QStringLiteral("取消"),
                                {QStringLiteral("确定")});
    alert->setClickedHandler([&](AlertView*, int) { handled = true; });
    alert->show();
    delegate.reset();
    tap(alert->buttonAtIndex(1));
    EXPECT_TRUE(handled);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(PopupTest, AlertStaysAboveModalScreensInTheOverlay) {
    auto* modal = new ui::View(window_->bounds());
    modal->setBackgroundColor(Qt::white);
    window_->addSubview(modal);
    auto* alert = new AlertView(QStringLiteral("t"), QStringLiteral("m"),
                                static_cast<ui::AlertViewDelegate*>(nullptr), QStringLiteral("取消"));
    alert->show();
    const QPointF center =
        alert->buttonAtIndex(0)->convertPointToView(alert->buttonAtIndex(0)->bounds().center(), nullptr);
    EXPECT_EQ(window_->hitTest(center), alert->buttonAtIndex(0));
    // Outside the panel the dimmed screen takes the touch; nothing beneath sees it.
    EXPECT_EQ(window_->hitTest(QPointF(5, 470)), alert);
    alert->dismissWithClickedButtonIndex(0, false);
}

struct SheetCase {
    const char* name;
    QString cancel;
    QString destructive;
    QStringList others;
    QStringList titlesByIndex;
    int cancelIndex;
    int destructiveIndex;
};

void PrintTo(const SheetCase& c, std::ostream* os) {
    *os << c.name;
}

class SheetIndexTest : public PopupTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SheetIndexTest, DestructiveFirstOthersThenCancel) {
    const SheetCase& c = GetParam();
    for (int index = 0; index < c.titlesByIndex.size(); ++index) {
        SCOPED_TRACE(index);
        Recorder delegate;
        auto* sheet = new ActionSheet(QStringLiteral("你真的要卸载\"地铁跑酷\"吗?"), &delegate, c.cancel,
                                      c.destructive, c.others);
        EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet->destructiveButtonIndex(), c.destructiveIndex);
        for (int i = 0; i < c.titlesByIndex.size(); ++i)
            EXPECT_EQ(sheet->buttonTitleAtIndex(i), c.titlesByIndex.at(i));
        sheet->showInView(window_.get());
        ASSERT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->superview(), window_->overlayLevel());
        // The sheet rises from the bottom edge.
        EXPECT_DOUBLE_EQ(sheet->panel()->frame().bottom(), window_->bounds().bottom());
        tap(sheet->buttonAtIndex(index));
        EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("clicked %1").arg(index),
                                               QStringLiteral("willDismiss %1").arg(index),
                                               QStringLiteral("didDismiss %1").arg(index)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SheetIndexTest,
                         ::testing::Values(SheetCase{"UninstallSheet",
                                                     QStringLiteral("取消"),
                                                     QStringLiteral("卸载"),
                                                     {},
                                                     {QStringLiteral("卸载"), QStringLiteral("取消")},
                                                     1,
                                                     0},
                                           SheetCase{"WithOthers",
                                                     QStringLiteral("取消"),
                                                     QStringLiteral("删除"),
                                                     {QStringLiteral("分享"), QStringLiteral("复制")},
                                                     {QStringLiteral("删除"), QStringLiteral("分享"),
                                                      QStringLiteral("复制"), QStringLiteral("取消")},
                                                     3,
                                                     0},
                                           SheetCase{"NoDestructive",
                                                     QStringLiteral("取消"),
                                                     QString(),
                                                     {QStringLiteral("新浪微博")},
                                                     {QStringLiteral("新浪微博"), QStringLiteral("取消")},
                                                     1,
                                                     -1}),
                         [](const ::testing::TestParamInfo<SheetCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PopupTest, SheetBlockFormAndButtonsAddedLaterFollowCancel) {
    QStringList log;
    auto* sheet = new ActionSheet(
        QString(), AlertButtonItem{QStringLiteral("取消"), [&] { log << QStringLiteral("cancel"); }},
        AlertButtonItem{QStringLiteral("卸载"), [&] { log << QStringLiteral("uninstall"); }});
    EXPECT_EQ(sheet->addButtonWithTitle(QStringLiteral("更多")), 2);
    EXPECT_EQ(sheet->cancelButtonIndex(), 1);
    sheet->setClickedHandler([&](ActionSheet*, int i) { log << QStringLiteral("handler %1").arg(i); });
    sheet->showInView(window_.get());
    tap(sheet->buttonAtIndex(0));
    EXPECT_EQ(log, QStringList({QStringLiteral("uninstall"), QStringLiteral("handler 0")}));
}

TEST_F(PopupTest, BothPresentIntoTheWindowBetweenWillAndDid) {
    Recorder delegate;
    auto* alert = new AlertView(QStringLiteral("t"), QStringLiteral("m"), &delegate, QStringLiteral("取消"));
    alert->show();
    alert->show();
    EXPECT_EQ(delegate.presents, QStringList({QStringLiteral("will 0"), QStringLiteral("did 1")}))
        << "showing a shown alert does nothing";
    alert->dismissWithClickedButtonIndex(0, false);

    delegate.presents.clear();
    auto* sheet = new ActionSheet(QString(), &delegate, QStringLiteral("取消"), QString());
    sheet->showInView(nullptr);  // no view: the key window
    EXPECT_EQ(sheet->superview(), window_->overlayLevel());
    sheet->showInView(window_.get());
    EXPECT_EQ(delegate.presents, QStringList({QStringLiteral("will 0"), QStringLiteral("did 1")}));
    sheet->dismissWithClickedButtonIndex(0, false);
}

TEST_F(PopupTest, SheetDismissedInCodeSkipsTheClickCallsAndDeletesItself) {
    Recorder delegate;
    bool handled = false;
    auto* sheet = new ActionSheet(QStringLiteral("分享到"), &delegate, QStringLiteral("取消"), QString(),
                                  {QStringLiteral("新浪微博"), QStringLiteral("腾讯微博")});
    QPointer<ActionSheet> guard(sheet);
    sheet->setClickedHandler([&](ActionSheet*, int) { handled = true; });
    sheet->showInView(window_.get());
    sheet->dismissWithClickedButtonIndex(2, true);
    sheet->dismissWithClickedButtonIndex(1, true);
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("willDismiss 2"), QStringLiteral("didDismiss 2")}))
        << "a sheet dismisses once";
    EXPECT_FALSE(handled);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->superview(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(PopupTest, AButtonAddedWhileShownGetsTheNextIndexAndATap) {
    Recorder delegate;
    auto* alert = new AlertView(QStringLiteral("t"), QString(), &delegate, QStringLiteral("取消"),
                                {QStringLiteral("确定")});
    alert->show();
    const qreal pairTop = alert->buttonAtIndex(0)->frame().top();
    EXPECT_EQ(alert->addButtonWithTitle(QStringLiteral("稍后")), 2);
    ASSERT_NE(alert->buttonAtIndex(2), nullptr);
    EXPECT_EQ(alert->buttonAtIndex(2)->currentTitle(), QStringLiteral("稍后"));
    EXPECT_GT(alert->buttonAtIndex(0)->frame().top(), pairTop) << "three buttons stack, cancel last";
    tap(alert->buttonAtIndex(2));
    EXPECT_EQ(delegate.calls.value(0), QStringLiteral("clicked 2"));

    delegate.calls.clear();
    auto* sheet = new ActionSheet(QString(), &delegate, QStringLiteral("取消"), QStringLiteral("卸载"));
    sheet->showInView(window_.get());
    EXPECT_EQ(sheet->addButtonWithTitle(QStringLiteral("更多")), 2);
    EXPECT_DOUBLE_EQ(sheet->panel()->frame().bottom(), window_->bounds().bottom());
    tap(sheet->buttonAtIndex(2));
    EXPECT_EQ(delegate.calls.value(0), QStringLiteral("clicked 2"));
}

TEST_F(PopupTest, TheCancelButtonStandsApartWhereverItsIndexIsSet) {
    // Alert: of two buttons the cancel one stands left, also when it is made the second.
    auto* alert = new AlertView(QStringLiteral("t"), QString(), static_cast<ui::AlertViewDelegate*>(nullptr),
                                QString(), {QStringLiteral("确定"), QStringLiteral("取消")});
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    alert->show();
    alert->setCancelButtonIndex(1);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 0);
    EXPECT_LT(alert->buttonAtIndex(1)->frame().left(), alert->buttonAtIndex(0)->frame().left());
    alert->setCancelButtonIndex(5);
    EXPECT_EQ(alert->cancelButtonIndex(), -1) << "an index without a button is none";
    alert->dismissWithClickedButtonIndex(0, false);

    // Sheet: a wider gap before the cancel button than between the choices.
    auto* sheet = new ActionSheet(QString(), static_cast<ui::ActionSheetDelegate*>(nullptr), QString(), QString(),
                                  {QStringLiteral("分享"), QStringLiteral("复制"), QStringLiteral("关闭")});
    sheet->setCancelButtonIndex(2);
    sheet->setDestructiveButtonIndex(0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    sheet->showInView(window_.get());
    const auto gapAbove = [&](int i) {
        return sheet->buttonAtIndex(i)->frame().top() - sheet->buttonAtIndex(i - 1)->frame().bottom();
    };
    EXPECT_GT(gapAbove(2), gapAbove(1));
    // Moved while shown, the gap and the cancel plate's white title follow at once, as the alert's do.
    const auto title = [&](int i) { return sheet->buttonAtIndex(i)->titleColorForState(ui::ControlStateNormal); };
    EXPECT_EQ(title(2), QColor(Qt::white));
    sheet->setCancelButtonIndex(1);
    EXPECT_GT(gapAbove(1), gapAbove(2));
    EXPECT_EQ(title(1), QColor(Qt::white));
    EXPECT_EQ(title(2), QColor(Qt::black)) << "the former cancel button is a choice again";
    // The destructive plate moves too.
    sheet->setDestructiveButtonIndex(2);
    EXPECT_EQ(title(0), QColor(Qt::black));
    EXPECT_EQ(title(2), QColor(Qt::white));
    sheet->dismissWithClickedButtonIndex(1, false);
}

TEST_F(PopupTest, NothingShowsWithoutAWindow) {
    window_.reset();
    Recorder delegate;
    auto alert =
        std::make_unique<AlertView>(QStringLiteral("t"), QString(), &delegate, QStringLiteral("取消"));
    alert->show();
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(delegate.calls.isEmpty());
}

}  // namespace
