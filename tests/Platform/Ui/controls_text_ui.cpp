// Text field and text view: the delegate calls around editing, UTF-16 ranges for edits made by typing and
// by an input method composing Chinese, refusals that undo the edit, and the return key.
#include <gtest/gtest.h>

#include <ostream>

#include <QGraphicsView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <functional>
#include <memory>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/TextField.h"
#include "Platform/Ui/TextView.h"
#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"
#include "support/WindowMouse.h"

namespace {

using ui::TextRange;

// Formats one delegate change call as a line, for example range {2, 0} with "测试" gives change 2,0
// "测试". The recorders and the expected lists both build their lines through this function, so the
// two always match in format.
QString rangeText(TextRange r, const QString& replacement) {
    return QStringLiteral("change %1,%2 \"%3\"").arg(r.location).arg(r.length).arg(replacement);
}

// Logs every delegate call in arrival order into calls. The std::function hooks let a test change
// an answer or act from inside a call. A hook left empty gives the default answer yes.
struct FieldRecorder : ui::TextFieldDelegate {
    QStringList calls;
    // Decides shouldChangeCharactersInRange. While it is unset, every edit passes.
    std::function<bool(TextRange, const QString&)> allowChange;
    // Decides shouldEndEditing. While it is unset, ending is allowed.
    std::function<bool()> allowEnd;
    std::function<void(ui::TextField*)> onShouldEnd;
    std::function<void(ui::TextField*)> onDidBegin;
    // The answer that shouldReturn gives. Tests switch it between presses of the return key.
    bool returnAnswer = true;

    bool shouldBeginEditing(ui::TextField*) override {
        calls << QStringLiteral("shouldBegin");
        return true;
    }
    void didBeginEditing(ui::TextField* f) override {
        calls << QStringLiteral("didBegin");
        // The hook may delete f (AnInputClosedByItsDelegateIsLeftAlone does), so nothing here
        // touches f after the call.
        if (onDidBegin) onDidBegin(f);
    }
    bool shouldEndEditing(ui::TextField* f) override {
        calls << QStringLiteral("shouldEnd");
        // The hook runs before the answer is computed, so a hook that resigns the field does so
        // while the field is still asking whether it may end.
        if (onShouldEnd) onShouldEnd(f);
        return allowEnd ? allowEnd() : true;
    }
    void didEndEditing(ui::TextField*) override { calls << QStringLiteral("didEnd"); }
    bool shouldChangeCharactersInRange(ui::TextField*, TextRange r, const QString& s) override {
        // The call is logged before the answer is known, so a refused edit still shows up in
        // calls.
        calls << rangeText(r, s);
        return allowChange ? allowChange(r, s) : true;
    }
    bool shouldReturn(ui::TextField*) override {
        calls << QStringLiteral("shouldReturn");
        return returnAnswer;
    }
    // Logs the text as it stands after the change, so each expected list shows the text that each
    // change produced.
    void textDidChange(ui::TextField* f) override { calls << QStringLiteral("didChange ") + f->text(); }
};

// The text view's counterpart of FieldRecorder. Ending is always allowed, and there is no return
// hook.
struct ViewRecorder : ui::TextViewDelegate {
    QStringList calls;
    std::function<bool(TextRange, const QString&)> allowChange;
    std::function<void(ui::TextView*)> onShouldEnd;
    bool shouldBeginEditing(ui::TextView*) override {
        calls << QStringLiteral("shouldBegin");
        return true;
    }
    void didBeginEditing(ui::TextView*) override { calls << QStringLiteral("didBegin"); }
    bool shouldEndEditing(ui::TextView* v) override {
        calls << QStringLiteral("shouldEnd");
        if (onShouldEnd) onShouldEnd(v);
        return true;
    }
    void didEndEditing(ui::TextView*) override { calls << QStringLiteral("didEnd"); }
    bool shouldChangeTextInRange(ui::TextView*, TextRange r, const QString& s) override {
        calls << rangeText(r, s);
        return allowChange ? allowChange(r, s) : true;
    }
    void textDidChange(ui::TextView* v) override { calls << QStringLiteral("didChange ") + v->text(); }
};

// What a pinyin input method sends: the composition, then the chosen characters.
void compose(QWidget* editor, const QString& preedit, const QString& commit) {
    // A preedit with no attributes shows the composition without committing it. The tests expect
    // the delegate never to see this part.
    QInputMethodEvent composing(preedit, {});
    QCoreApplication::sendEvent(editor, &composing);
    // An empty preedit with a commit string ends the composition and inserts the chosen
    // characters. The tests expect the delegate to see this as a single insertion.
    QInputMethodEvent done(QString(), {});
    done.setCommitString(commit);
    QCoreApplication::sendEvent(editor, &done);
}

// Whether an editor blinks its caret: Qt's editors blink from the focus-in they are sent to the focus-out.
class CaretWatch : public QObject {
public:
    explicit CaretWatch(QWidget* editor) { editor->installEventFilter(this); }
    bool blinking = false;

protected:
    // Returning false lets the editor still handle its focus events; the filter only watches them.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) blinking = true;
        if (e->type() == QEvent::FocusOut) blinking = false;
        return false;
    }
};

// Each test gets a fresh visible key window holding a 240x33 field at (10, 40), with
// fieldDelegate_ as its delegate.
class TextInputTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        window_ = std::make_unique<ui::Window>();
        window_->makeKeyAndVisible();
        field_ = new ui::TextField(QRectF(10, 40, 240, 33));
        field_->setDelegate(&fieldDelegate_);
        window_->addSubview(field_);
    }
    void TearDown() override {
        // The window is reset first, so it and its subviews are gone before the sandbox's own
        // teardown runs, and while fieldDelegate_ still exists.
        window_.reset();
        SandboxTest::TearDown();
    }
    std::unique_ptr<ui::Window> window_;
    ui::TextField* field_ = nullptr;
    FieldRecorder fieldDelegate_;
};

// The preedits "zhong" and "ce" never reach the delegate. The second insertion starts at 2 because
// "中文" takes two UTF-16 units.
TEST_F(TextInputTest, ComposedChineseReachesTheDelegateAsOneInsertion) {
    ASSERT_TRUE(field_->becomeFirstResponder());
    compose(field_->editor(), QStringLiteral("zhong"), QStringLiteral("中文"));
    compose(field_->editor(), QStringLiteral("ce"), QStringLiteral("测试"));
    EXPECT_EQ(fieldDelegate_.calls,
              QStringList({QStringLiteral("shouldBegin"), QStringLiteral("didBegin"),
                           rangeText({0, 0}, QStringLiteral("中文")), QStringLiteral("didChange 中文"),
                           rangeText({2, 0}, QStringLiteral("测试")), QStringLiteral("didChange 中文测试")}));
    EXPECT_EQ(field_->text(), QStringLiteral("中文测试"));
}

// Trace: the text "中" is one unit long, with the caret at 1. The committed pair is inserted at {1,
// 0}. Backspace removes the whole pair as {1, 2}. Home followed by Delete removes "中" as {0, 1}.
TEST_F(TextInputTest, RangesCountUtf16UnitsAcrossSurrogatePairs) {
    field_->setText(QStringLiteral("中"));
    ASSERT_TRUE(field_->becomeFirstResponder());
    fieldDelegate_.calls.clear();
    const QString ext = QString::fromUcs4(U"\U00020000");  // one CJK character, two UTF-16 units
    compose(field_->editor(), QStringLiteral("a"), ext);
    QTest::keyClick(field_->editor(), Qt::Key_Backspace);
    QTest::keyClick(field_->editor(), Qt::Key_Home);
    QTest::keyClick(field_->editor(), Qt::Key_Delete);
    EXPECT_EQ(fieldDelegate_.calls,
              QStringList({rangeText({1, 0}, ext), QStringLiteral("didChange 中") + ext,
                           rangeText({1, 2}, QString()), QStringLiteral("didChange 中"),
                           rangeText({0, 1}, QString()), QStringLiteral("didChange ")}));
    EXPECT_TRUE(field_->text().isEmpty());
    // After everything is deleted, the text is expected to be empty but not a null QString.
    EXPECT_FALSE(field_->text().isNull());
}

TEST_F(TextInputTest, RefusedEditsLeaveTextAndCursorAsTheyWere) {
    // A form's rule: at most 16 display columns, a Chinese character counting two; deletions always pass.
    auto width = [](const QString& s) {
        int w = 0;
        // Each UTF-16 unit above ASCII counts as two columns.
        for (QChar c : s) w += c.unicode() > 127 ? 2 : 1;
        return w;
    };
    fieldDelegate_.allowChange = [&](TextRange r, const QString& s) {
        if (s.isEmpty()) return true;
        // field_->text() still holds the text from before the edit, so applying the reported range
        // to it gives the text the edit would produce.
        QString after = field_->text();
        after.replace(r.location, r.length, s);
        return width(after) <= 16;
    };
    ASSERT_TRUE(field_->becomeFirstResponder());
    // Four characters, so 8 columns.
    compose(field_->editor(), QStringLiteral("wanjia"), QStringLiteral("玩家名字"));
    // Moves the caret from 4 to 3, between 名 and 字, so the next insertion lands in the middle.
    QTest::keyClick(field_->editor(), Qt::Key_Left);
    // 8 + 10 = 18 columns, which is over 16, so this edit is refused.
    compose(field_->editor(), QStringLiteral("ce"), QStringLiteral("测试一下吧"));  // would be 18 columns
    EXPECT_EQ(field_->text(), QStringLiteral("玩家名字"));
    EXPECT_EQ(field_->editor()->text(), QStringLiteral("玩家名字"));
    // The caret is back at 3, where it stood before the refused composition.
    EXPECT_EQ(field_->editor()->cursorPosition(), 3);
    // 8 + 4 = 12 columns, so the edit passes and lands at 3.
    compose(field_->editor(), QStringLiteral("ce"), QStringLiteral("测试"));  // 12 columns
    EXPECT_EQ(field_->text(), QStringLiteral("玩家名测试字"));
    // Only the first composition and the accepted one produce didChange; the refused one produces
    // none.
    EXPECT_EQ(fieldDelegate_.calls.filter(QStringLiteral("didChange")).size(), 2);
}

TEST_F(TextInputTest, ReturnKeyAsksTheDelegateAndEndsEditingOnlyWithAnExitTarget) {
    ASSERT_TRUE(field_->becomeFirstResponder());
    // With no exit target, the return key only asks the delegate. The field stays first responder
    // and no newline goes into it.
    QTest::keyClick(field_->editor(), Qt::Key_Return);
    EXPECT_TRUE(field_->isFirstResponder());
    EXPECT_EQ(fieldDelegate_.calls.last(), QStringLiteral("shouldReturn"));
    EXPECT_FALSE(field_->text().contains(QLatin1Char('\n')));

    int exits = 0;
    field_->addTarget(ui::ControlEventEditingDidEndOnExit, [&](ui::Control*) { ++exits; });
    fieldDelegate_.returnAnswer = false;
    // With a target for EditingDidEndOnExit but the delegate answering no, editing does not end.
    QTest::keyClick(field_->editor(), Qt::Key_Return);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(field_->isFirstResponder());

    fieldDelegate_.returnAnswer = true;
    fieldDelegate_.calls.clear();
    // With the delegate answering yes and a target present, shouldReturn is followed by the end of
    // editing, and the target fires once.
    QTest::keyClick(field_->editor(), Qt::Key_Return);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(field_->isFirstResponder());
    EXPECT_EQ(fieldDelegate_.calls, QStringList({QStringLiteral("shouldReturn"), QStringLiteral("shouldEnd"),
                                                 QStringLiteral("didEnd")}));
}

TEST_F(TextInputTest, EndingEditingCanBeRefusedAndResigningFromShouldEndEndsOnce) {
    // A stack object: it is removed from its superview at the end of the test, before it is
    // destroyed, while window_ still stands.
    ui::TextField other(QRectF(10, 100, 200, 30));
    window_->addSubview(&other);
    ASSERT_TRUE(field_->becomeFirstResponder());
    fieldDelegate_.allowEnd = [] { return false; };
    // Moving the keyboard asks the current field shouldEnd, and an answer of no keeps the field
    // first responder.
    EXPECT_FALSE(other.becomeFirstResponder()) << "the field keeps the keyboard when it may not end";
    EXPECT_TRUE(field_->isFirstResponder());

    // A panel's delegate resigns the field from inside shouldEnd, then answers yes.
    fieldDelegate_.allowEnd = nullptr;
    // Resigning inside shouldEnd re-enters the ending. The expected list shows shouldEnd and
    // didEnd once each.
    fieldDelegate_.onShouldEnd = [](ui::TextField* f) { f->resignFirstResponder(); };
    fieldDelegate_.calls.clear();
    EXPECT_TRUE(other.becomeFirstResponder());
    EXPECT_EQ(fieldDelegate_.calls, QStringList({QStringLiteral("shouldEnd"), QStringLiteral("didEnd")}));
    EXPECT_TRUE(other.isFirstResponder());
    other.removeFromSuperview();
}

TEST_F(TextInputTest, TextSetInCodeCallsNothingAndATapBeginsEditing) {
    int changed = 0;
    field_->addTarget(ui::ControlEventEditingChanged, [&](ui::Control*) { ++changed; });
    field_->setText(QStringLiteral("搜索"));
    // Text set in code causes no delegate calls and no EditingChanged event.
    EXPECT_TRUE(fieldDelegate_.calls.isEmpty());
    EXPECT_EQ(changed, 0);

    // The field's centre, converted with a null view so the window's tap takes it.
    window_->tap(field_->convertPointToView(field_->bounds().center(), nullptr));
    EXPECT_TRUE(field_->isFirstResponder());
    EXPECT_EQ(fieldDelegate_.calls, QStringList({QStringLiteral("shouldBegin"), QStringLiteral("didBegin")}));
    compose(field_->editor(), QStringLiteral("you"), QStringLiteral("游戏"));
    // The committed composition counts as a single EditingChanged.
    EXPECT_EQ(changed, 1);
}

TEST_F(TextInputTest, ClearButtonShowsWhileEditingAndClearsAsAnEdit) {
    field_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field_->setText(QStringLiteral("关键字"));
    // In WhileEditing mode the button stays hidden until editing begins.
    EXPECT_FALSE(field_->isClearButtonShown());
    ASSERT_TRUE(field_->becomeFirstResponder());
    ASSERT_TRUE(field_->isClearButtonShown());
    fieldDelegate_.calls.clear();
    ui::Button* clear = field_->clearButton();
    window_->tap(clear->convertPointToView(clear->bounds().center(), nullptr));
    EXPECT_TRUE(field_->text().isEmpty());
    // Clearing reports only didChange with the empty text; no shouldChange call comes first.
    EXPECT_EQ(fieldDelegate_.calls, QStringList({QStringLiteral("didChange ")}));
    EXPECT_FALSE(field_->isClearButtonShown());
}

TEST_F(TextInputTest, LeftViewKeepsTheTextClearOfIt) {
    auto* margin = new ui::View(QRectF(0, 0, 8, 33));
    field_->setLeftView(margin);
    field_->setLeftViewMode(ui::TextFieldViewMode::Always);
    // An 8-point left view shown Always moves the text rect's left edge to 8. With Never, the edge
    // goes back to 0.
    EXPECT_DOUBLE_EQ(field_->textRectForBounds(field_->bounds()).left(), 8);
    EXPECT_FALSE(margin->isHidden());
    field_->setLeftViewMode(ui::TextFieldViewMode::Never);
    EXPECT_DOUBLE_EQ(field_->textRectForBounds(field_->bounds()).left(), 0);
}

TEST_F(TextInputTest, TextViewReportsNewlinesAndUndoesRefusals) {
    ui::TextView view(QRectF(10, 100, 300, 120));
    window_->addSubview(&view);
    ViewRecorder delegate;
    view.setDelegate(&delegate);
    // Refuses any insertion that contains "广告".
    delegate.allowChange = [](TextRange, const QString& s) { return !s.contains(QStringLiteral("广告")); };
    ASSERT_TRUE(view.becomeFirstResponder());
    compose(view.editor(), QStringLiteral("hao"), QStringLiteral("好评"));
    // In the text view, Return inserts a newline, reported as the range {2, 0}.
    QTest::keyClick(view.editor(), Qt::Key_Return);
    compose(view.editor(), QStringLiteral("guang"), QStringLiteral("广告"));
    // The refused composition leaves both the view and its editor at "好评\n", with the caret at 3,
    // after the newline.
    EXPECT_EQ(view.text(), QStringLiteral("好评\n"));
    EXPECT_EQ(view.editor()->toPlainText(), QStringLiteral("好评\n"));
    EXPECT_EQ(view.selectedRange(), (TextRange{3, 0}));
    // The refused change is logged, but no didChange follows it.
    EXPECT_EQ(delegate.calls,
              QStringList({QStringLiteral("shouldBegin"), QStringLiteral("didBegin"),
                           rangeText({0, 0}, QStringLiteral("好评")), QStringLiteral("didChange 好评"),
                           rangeText({2, 0}, QStringLiteral("\n")), QStringLiteral("didChange 好评\n"),
                           rangeText({3, 0}, QStringLiteral("广告"))}));
    view.removeFromSuperview();
    // Removing the view from the window is expected to end editing.
    EXPECT_FALSE(view.isFirstResponder()) << "leaving the window ends editing";
}

TEST_F(TextInputTest, EditingEventsComeBetweenTheDelegatesQuestionsAndItsDidCalls) {
    // Each editing event is paired with the label it logs, so the targets' entries interleave with
    // the delegate's.
    for (auto [event, name] : {std::pair{ui::ControlEventEditingDidBegin, "event begin"},
                               std::pair{ui::ControlEventEditingDidEnd, "event end"}}) {
        const QString label = QString::fromLatin1(name);
        // The label is captured by value, so each target keeps its own copy after the loop
        // iteration ends.
        field_->addTarget(event, [this, label](ui::Control*) { fieldDelegate_.calls << label; });
    }
    field_->setText(QStringLiteral("旧的关键字"));
    // Set before editing begins. The expected call list shows that the clearing on begin reports
    // no change.
    field_->setClearsOnBeginEditing(true);
    ASSERT_TRUE(field_->becomeFirstResponder());
    EXPECT_TRUE(field_->isEditing());
    EXPECT_TRUE(field_->text().isEmpty()) << "a field that clears on begin starts empty";
    EXPECT_TRUE(field_->editor()->text().isEmpty());
    ASSERT_TRUE(field_->resignFirstResponder());
    EXPECT_FALSE(field_->isEditing());
    EXPECT_EQ(fieldDelegate_.calls,
              QStringList({QStringLiteral("shouldBegin"), QStringLiteral("event begin"), QStringLiteral("didBegin"),
                           QStringLiteral("shouldEnd"), QStringLiteral("event end"), QStringLiteral("didEnd")}));
}

TEST_F(TextInputTest, TraitsReachTheInputMethodSetBeforeOrAfterEditingBegins) {
    field_->setReturnKeyType(ui::ReturnKeyType::Search);
    field_->setKeyboardType(ui::KeyboardType::EmailAddress);
    field_->setAutocapitalizationType(ui::AutocapitalizationType::None);
    ASSERT_TRUE(field_->becomeFirstResponder());
    // Secure entry is set after editing begins, while the other traits are set before, so both
    // paths reach the editor.
    field_->setSecureTextEntry(true);
    QLineEdit* line = field_->editor();
    EXPECT_EQ(line->inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeySearch));
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    // Each trait adds its own hints, and secure entry also adds hidden text, sensitive data and no
    // prediction.
    EXPECT_EQ(line->inputMethodHints(),
              Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhHiddenText | Qt::ImhSensitiveData |
                  Qt::ImhNoPredictiveText);
    field_->setSecureTextEntry(false);
    EXPECT_EQ(line->echoMode(), QLineEdit::Normal);

    ui::TextView view(QRectF(10, 100, 300, 120));
    window_->addSubview(&view);
    view.setReturnKeyType(ui::ReturnKeyType::Send);
    view.setKeyboardType(ui::KeyboardType::NumberPad);
    view.setAutocorrectionType(ui::AutocorrectionType::No);
    QPlainTextEdit* plain = view.editor();
    EXPECT_EQ(plain->inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeySend));
    // The view never becomes first responder, yet its traits are still expected on its editor.
    EXPECT_EQ(plain->inputMethodHints(), Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    EXPECT_EQ(view.returnKeyType(), ui::ReturnKeyType::Send);
    view.removeFromSuperview();
}

TEST_F(TextInputTest, ATapWhileEditingMovesTheCaretAndKeepsASelection) {
    field_->setText(QStringLiteral("关键字"));
    ASSERT_TRUE(field_->becomeFirstResponder());
    // Editing begins with the caret at the end, at 3.
    ASSERT_EQ(field_->editor()->cursorPosition(), 3) << "editing begins with the caret at the end";
    const QRectF text = field_->editingRectForBounds(field_->bounds());
    // A tap one point inside the left edge of the editing rect moves the caret to 0.
    window_->tap(field_->convertPointToView(QPointF(text.left() + 1, text.center().y()), nullptr));
    EXPECT_EQ(field_->editor()->cursorPosition(), 0);
    field_->editor()->selectAll();
    // With everything selected, a tap near the right edge leaves the selection in place.
    window_->tap(field_->convertPointToView(QPointF(text.right() - 1, text.center().y()), nullptr));
    EXPECT_EQ(field_->editor()->selectedText(), QStringLiteral("关键字"));

    ui::TextView view(QRectF(10, 100, 300, 120));
    window_->addSubview(&view);
    ViewRecorder delegate;
    view.setDelegate(&delegate);
    view.setText(QStringLiteral("第一行\n第二行"));
    // The point is in the view's own coordinates. The tap begins editing.
    window_->tap(view.convertPointToView(QPointF(150, 110), nullptr));
    ASSERT_TRUE(view.isFirstResponder());
    // Where the fifth character stands, in the view.
    QPlainTextEdit* editor = view.editor();
    // Position 5 in "第一行\n第二行" lies between 第 and 二 on the second line.
    QTextCursor fifth(editor->document());
    fifth.setPosition(5);
    // The caret rectangle is in viewport coordinates, so it is mapped into the editor before it is
    // converted to window coordinates.
    const QPoint inEditor = editor->viewport()->mapTo(editor, editor->cursorRect(fifth).center());
    // One point to the right of the caret spot is still nearest to position 5.
    window_->tap(view.convertPointToView(QPointF(inEditor) + QPointF(1, 0), nullptr));
    EXPECT_EQ(view.selectedRange(), (TextRange{5, 0}));
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("shouldBegin"), QStringLiteral("didBegin")}))
        << "placing the caret is no edit";
    view.removeFromSuperview();
}

TEST_F(TextInputTest, OnlyTheInputThatTakesTheKeysShowsACaret) {
    // Taps as the mouse gives them (the editors under the pointer get the press too), and keys as the
    // window gets them. The text view is a screen's second input.
    ui::TextView view(QRectF(10, 100, 300, 120));
    window_->addSubview(&view);
    // The watchers are installed before any focus change, so every FocusIn and FocusOut is seen.
    CaretWatch fieldCaret(field_->editor()), viewCaret(view.editor());
    QGraphicsView* graphics = window_->graphicsView();
    const auto tapOn = [&](ui::View* v) {
        testsupport::mouseTap(graphics, v->convertPointToView(v->bounds().center(), nullptr));
    };
    // Two digits, field then view, where 1 means blinking. For example, "10" means only the field
    // blinks.
    const auto carets = [&] { return QString::fromLatin1("%1%2").arg(fieldCaret.blinking).arg(viewCaret.blinking); };

    tapOn(field_);
    ASSERT_TRUE(field_->isEditing());
    EXPECT_EQ(carets(), QStringLiteral("10"));
    tapOn(&view);
    ASSERT_TRUE(view.isEditing());
    EXPECT_EQ(carets(), QStringLiteral("01")) << "the field that gave up the keys stops its caret";
    // Keys sent to the graphics view are expected to reach only the input being edited.
    QTest::keyClicks(graphics, QStringLiteral("ok"));
    EXPECT_EQ(view.text(), QStringLiteral("ok"));
    tapOn(field_);
    EXPECT_EQ(carets(), QStringLiteral("10"));
    QTest::keyClicks(graphics, QStringLiteral("go"));
    EXPECT_EQ(field_->text(), QStringLiteral("go"));
    EXPECT_EQ(view.text(), QStringLiteral("ok"));
    // Ended in code (a search sent, a form closed): no caret at all.
    ASSERT_TRUE(field_->resignFirstResponder());
    // Resigning in code leaves neither editor with focus, so "00".
    EXPECT_EQ(carets(), QStringLiteral("00"));

    // An input made first responder before it stood in a window (a screen focusing its field as it
    // loads): a tap on the other input moves the one caret there.
    view.removeFromSuperview();
    ui::TextView early(QRectF(10, 100, 300, 120));
    CaretWatch earlyCaret(early.editor());
    // The view becomes first responder before it is in any window.
    ASSERT_TRUE(early.becomeFirstResponder());
    window_->addSubview(&early);
    tapOn(field_);
    ASSERT_TRUE(field_->isEditing());
    // The tap on the field takes focus from the early view, so only one caret blinks.
    EXPECT_FALSE(earlyCaret.blinking);
    EXPECT_TRUE(fieldCaret.blinking);
    early.removeFromSuperview();
}

TEST_F(TextInputTest, AnInputClosedByItsDelegateIsLeftAlone) {
    // A screen that closes from the delegate's calls takes its inputs with it.
    QPointer<ui::TextField> field(field_);
    // The field is deleted from inside didBegin. becomeFirstResponder is still expected to return
    // true, leaving no first responder and the QPointer null.
    fieldDelegate_.onDidBegin = [](ui::TextField* f) { delete f; };
    EXPECT_TRUE(field_->becomeFirstResponder());
    EXPECT_TRUE(field.isNull());
    EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);

    auto* view = new ui::TextView(QRectF(10, 100, 300, 120));
    window_->addSubview(view);
    QPointer<ui::TextView> guard(view);
    // The delegate is declared after the view is created, yet it outlives the view, because the
    // view is deleted inside shouldEnd.
    ViewRecorder delegate;
    view->setDelegate(&delegate);
    delegate.onShouldEnd = [](ui::TextView* v) { delete v; };
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(view->resignFirstResponder());
    EXPECT_TRUE(guard.isNull());
    // The calls stop at shouldEnd: no didEnd reaches a view that has already been deleted.
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("shouldBegin"), QStringLiteral("didBegin"),
                                           QStringLiteral("shouldEnd")}));
}

// One diff case: before and after text, the caret position after the edit, and the expected range
// in before together with its replacement.
struct DiffCase {
    const char* name;
    QString before;
    QString after;
    int cursor;
    TextRange range;
    QString replacement;
};

// Makes gtest print a case by its name rather than by its bytes.
void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << c.name;
}

class TextEditDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(TextEditDiffTest, FindsTheEditTheCursorPointsAt) {
    const DiffCase& c = GetParam();
    // The caret picks one edit among equally valid ones. applyTextEdit must rebuild after from
    // before and that edit.
    const std::optional<ui::TextEdit> edit = ui::textEditBetween(c.before, c.after, c.cursor);
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(edit->range, c.range);
    EXPECT_EQ(edit->replacement, c.replacement);
    EXPECT_EQ(ui::applyTextEdit(c.before, *edit), c.after);
}

// With "aa" to "aaa", a caret at 1 places the insertion at {0, 0} and a caret at 3 places it at
// {2, 0}. A deletion from "哈哈哈" with the caret at 1 is {1, 1}. In the last case the range {2, 2}
// covers both units of the changed character. Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEditDiffTest,
    ::testing::Values(
        DiffCase{"TypeAtFrontOfRepeat",
                 QStringLiteral("aa"),
                 QStringLiteral("aaa"),
                 1,
                 {0, 0},
                 QStringLiteral("a")},
        DiffCase{
            "TypeAtEndOfRepeat", QStringLiteral("aa"), QStringLiteral("aaa"), 3, {2, 0}, QStringLiteral("a")},
        DiffCase{"ReplaceSelection",
                 QStringLiteral("中文输入"),
                 QStringLiteral("中国输入"),
                 2,
                 {1, 1},
                 QStringLiteral("国")},
        DiffCase{
            "DeleteMiddleOfRepeat", QStringLiteral("哈哈哈"), QStringLiteral("哈哈"), 1, {1, 1}, QString()},
        DiffCase{"PairNeverSplit",
                 QString::fromUcs4(U"\U00020000\U00020001"),
                 QString::fromUcs4(U"\U00020000\U00020002"),
                 4,
                 {2, 2},
                 QString::fromUcs4(U"\U00020002")}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

TEST(TextEditDiff, EqualTextsHaveNoEdit) {
    // Identical texts give an empty optional.
    EXPECT_FALSE(ui::textEditBetween(QStringLiteral("同"), QStringLiteral("同"), 1));
}

}  // namespace
