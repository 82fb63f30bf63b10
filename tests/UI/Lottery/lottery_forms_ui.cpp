// The application form without the portal: what may be typed, the checks with their messages, the return
// key, and how the form comes and goes.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "Platform/Ui/Label.h"
#include "UI/Lottery/LotteryApplyViewController.h"
#include "UI/Lottery/LotteryScreensFixture.h"
#include "support/ScreenCheck.h"

namespace {

// The alert text for a bad player name, compared verbatim.
const QString kNameMessage = QStringLiteral("请重新输入玩家名，玩家名应该由2-8个中文或者2-16个英文字符组成");
// The alert text for a bad contact, compared verbatim.
const QString kContactMessage = QStringLiteral("请输入您的联系方式，电话号码或者QQ");

// Counts didAppliedLottery calls so tests can check whether, and how often, the form told its
// delegate.
class Listener : public LotteryApplyViewDelegate {
public:
    void didAppliedLottery() override { ++told; }
    int told = 0;
};

class FormTest : public lotterytest::LotteryScreensTest {
protected:
    // The player record supplies the name and contact the form is filled from. The 300 ms advance
    // lets the form slide in.
    void SetUp() override {
        LotteryScreensTest::SetUp();
        givePlayer(0, QStringLiteral("小明"), QStringLiteral("10086"));
        // A bare navigation stack with its bar hidden is presented on root, and the form is pushed
        // onto it without animation.
        nav = new ui::NavigationController(new ui::ViewController());
        nav->setNavigationBarHidden(true);
        root->presentViewController(nav, false);
        form = new LotteryApplyViewController();
        form->setDelegate(&listener);
        nav->pushViewController(form, false);
        advance(300);
    }
    void TearDown() override {
        // Any alert a check raised is dismissed before the base teardown runs.
        dismissAlerts();
        LotteryScreensTest::TearDown();
    }
    ui::TextField* name() { return form->usernameTextField(); }
    ui::TextField* contact() { return form->contactTextField(); }

    Listener listener;
    ui::NavigationController* nav = nullptr;
    LotteryApplyViewController* form = nullptr;
};

// Once it has slid in, the panel rests at y 0 and the name field holds the keyboard.
TEST_F(FormTest, ItSlidesInFilledFromThePlayerRecordWithTheKeyboardOnTheName) {
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    EXPECT_EQ(form->panelView()->frame().y(), 0);
    EXPECT_EQ(name()->frame(), QRectF(20, 110, 275, 30));
    EXPECT_EQ(contact()->frame(), QRectF(20, 170, 275, 30));
    EXPECT_EQ(name()->text(), QStringLiteral("小明"));
    EXPECT_EQ(contact()->text(), QStringLiteral("10086"));
    EXPECT_TRUE(name()->isEditing());
    EXPECT_EQ(name()->placeholder(), QStringLiteral("请输入玩家名"));
    EXPECT_EQ(contact()->placeholder(), QStringLiteral("请输入电话号码或者QQ"));
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("lottery"), QStringLiteral("apply_form")));
}

// A Chinese character counts 2 and a letter or digit counts 1. The name is capped at 16 and the
// contact at 12. For example, "abcdefghijklmno中" would be 15 + 2 = 17, so the final wide character
// is refused.
TEST_F(FormTest, TypingStopsAtTheDisplayWidthCaps) {
    const struct {
        const char* what;
        bool contactField;
        QString typed;
        QString kept;
    } cases[] = {
        {"nine Chinese characters", false, QStringLiteral("一二三四五六七八九"), QStringLiteral("一二三四五六七八")},
        {"seventeen letters", false, QStringLiteral("abcdefghijklmnopq"), QStringLiteral("abcdefghijklmnop")},
        {"mixed, a wide one last", false, QStringLiteral("abcdefghijklmno中"), QStringLiteral("abcdefghijklmno")},
        {"thirteen digits", true, QStringLiteral("1380013800012"), QStringLiteral("138001380001")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::TextField* field = c.contactField ? contact() : name();
        // Each case starts from an empty, focused field, so text left by an earlier case does not
        // count against the cap.
        field->setText(QString());
        field->becomeFirstResponder();
        typeInto(field, c.typed);
        EXPECT_EQ(field->text(), c.kept);
    }
}

TEST_F(FormTest, DeletingIsAllowedEvenBeyondTheCap) {
    name()->setText(QStringLiteral("一二三四五六七八九十"));   // filled from a record, width 20
    // An insertion into text that is already over the cap is refused, while removing one character
    // at {9,1} is allowed.
    EXPECT_FALSE(form->shouldChangeCharactersInRange(name(), ui::TextRange{10, 0}, QStringLiteral("a")));
    EXPECT_TRUE(form->shouldChangeCharactersInRange(name(), ui::TextRange{9, 1}, QString()));
    name()->becomeFirstResponder();
    // Moving the cursor to the end without a selection makes the backspace remove exactly the last
    // character.
    name()->editor()->end(false);
    QTest::keyClick(name()->editor(), Qt::Key_Backspace);
    EXPECT_EQ(name()->text(), QStringLiteral("一二三四五六七八九"));
    // A replacement is judged on the text it leaves.
    EXPECT_TRUE(form->shouldChangeCharactersInRange(name(), ui::TextRange{0, 9}, QStringLiteral("abc")));
}

// The name is checked first and must have a width of 2 to 16: "A" (1), empty (0), nine Chinese
// characters (18) and seventeen letters fail, while "ab" and eight Chinese characters (16) pass.
// The contact must be 5 to 12 digits long. With both fields bad ("A"/"1"), only the name message
// appears.
TEST_F(FormTest, TheChecksReportTheFirstFaultByAlert) {
    const struct {
        QString name;
        QString contact;
        QString message;   // empty: passes
    } cases[] = {
        {QStringLiteral("A"), QStringLiteral("12345"), kNameMessage},
        {QString(), QStringLiteral("12345"), kNameMessage},
        {QStringLiteral("一二三四五六七八九"), QStringLiteral("12345"), kNameMessage},
        {QStringLiteral("abcdefghijklmnopq"), QStringLiteral("12345"), kNameMessage},
        {QStringLiteral("A"), QStringLiteral("1"), kNameMessage},
        {QStringLiteral("一二三四五六七八"), QStringLiteral("1234"), kContactMessage},
        {QStringLiteral("abcdefghijklmnop"), QStringLiteral("1234567890123"), kContactMessage},
        {QStringLiteral("ab"), QStringLiteral("12345"), QString()},
        {QStringLiteral("一二三四五六七八"), QStringLiteral("123456789012"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.name + QLatin1Char('/') + c.contact).toStdString());
        name()->setText(c.name);
        contact()->setText(c.contact);
        // verifyTextFields returns true only when both fields pass.
        EXPECT_EQ(form->verifyTextFields(), c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_FALSE(topAlert());
            continue;
        }
        // Exactly one alert means only the first fault is reported.
        ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
        EXPECT_EQ(topAlert()->title(), QStringLiteral("Yoquel游戏中心"));
        EXPECT_EQ(topAlert()->message(), c.message);
        EXPECT_EQ(topAlert()->numberOfButtons(), 1);
        EXPECT_EQ(topAlert()->buttonTitleAtIndex(0), QStringLiteral("确定"));
        // The alert is cleared so the next case's alert count starts at zero.
        dismissAlerts();
    }
}

// Return in the name field is refused but moves focus to the contact field. Return in the contact
// field submits, and the failed name check then raises its alert and sends no request, shows no
// busy panel and keeps the form on top.
TEST_F(FormTest, ReturnMovesFromNameToContactAndOkWithABadNameSendsNothing) {
    EXPECT_FALSE(form->shouldReturn(name()));
    EXPECT_TRUE(contact()->isEditing());
    name()->setText(QStringLiteral("A"));
    EXPECT_FALSE(form->shouldReturn(contact()));   // submits: the check stops it
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->message(), kNameMessage);
    EXPECT_FALSE(form->request());
    EXPECT_FALSE(busyShown());
    EXPECT_EQ(nav->topViewController(), form);
}

// Cancel takes the keyboard away and the form pops after sliding out, but the delegate is never
// told.
TEST_F(FormTest, CancellingSlidesAwayAndPopsWithoutTellingTheDelegate) {
    tap(form->cancelButton());
    EXPECT_FALSE(name()->isEditing());
    ASSERT_TRUE(runUntil([&] { return nav->topViewController() != form; }));
    EXPECT_EQ(listener.told, 0);
}

TEST_F(FormTest, ClosingAfterASubmissionTellsTheDelegate) {
    // The QPointer turns null if the form is deleted after the pop, so the wait below never
    // compares against a freed pointer.
    QPointer<LotteryApplyViewController> watched(form);
    const qreal h = form->panelView()->frame().height();
    // back() tells the delegate at once and moves the panel up by its own height. The fields move
    // with it, ending at 130 and 190 minus that height.
    form->back(nullptr);
    EXPECT_EQ(listener.told, 1);
    EXPECT_EQ(form->panelView()->frame().y(), -h);
    EXPECT_EQ(name()->frame().y(), 130 - h);
    EXPECT_EQ(contact()->frame().y(), 190 - h);
    ASSERT_TRUE(runUntil([&] { return nav->topViewController() != watched.data(); }));
}

}  // namespace
