/*
 * A multi-line text view whose editor widget is owned by a TextEditingCore. TextView keeps the
 * font, color, alignment and editability, pushes them to the core through applyLook, and places
 * the editor at its bounds on each layout or size change. Becoming and resigning first responder
 * are handed to the core's begin and end. The core's host callbacks come back here and are
 * forwarded to an optional delegate; with no delegate, every should-question is answered yes.
 */
#include "Platform/Ui/TextView.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ui {

// The editor is set up first, then the look and the traits are applied, and only then is it
// placed, so it has its final appearance when first laid out.
TextView::TextView(const QRectF& frame)
    : View(frame), core_(this, this, TextEditingCore::Lines::Many), font_(platform::text::systemFont(17)) {
    setBackgroundColor(Qt::white);

    QPlainTextEdit* editor = this->editor();
    editor->setFrameShape(QFrame::NoFrame);
    editor->viewport()->setAutoFillBackground(false);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With this off, Tab stays in the editor rather than moving focus on.
    editor->setTabChangesFocus(false);

    applyLook();
    traitsChanged();
    core_.placeEditor(bounds());
}

TextView::~TextView() = default;

QPlainTextEdit* TextView::editor() const {
    return static_cast<QPlainTextEdit*>(core_.editor());
}

void TextView::setText(const QString& text) {
    // The look is re-applied only when the core's setText returns true; the view repaints in
    // either case.
    if (core_.setText(text)) applyLook();
    update();
}

void TextView::setFont(const QFont& font) {
    font_ = font;
    applyLook();
}

void TextView::setTextColor(const QColor& color) {
    textColor_ = color;
    applyLook();
}

void TextView::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    applyLook();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    // The editor may be absent, so read-only is mirrored only when it exists.
    if (QPlainTextEdit* editor = this->editor()) editor->setReadOnly(!editable);
    // Turning editing off while this view is first responder ends the editing session.
    if (!editable && isFirstResponder()) resignFirstResponder();
}

TextRange TextView::selectedRange() const {
    const QPlainTextEdit* editor = this->editor();
    if (!editor) return {};
    const QTextCursor c = editor->textCursor();
    // Qt's start and end of the selection become location and length; a bare cursor gives length
    // 0.
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

void TextView::setSelectedRange(TextRange range) {
    QPlainTextEdit* editor = this->editor();
    if (!editor) return;
    // Start is clamped to the text, and end to the span between start and the text's end, so a
    // negative length collapses to a cursor. With a text of length 5, the range {3,10} selects 3
    // to 5.
    const int len = int(text().size());
    const int start = std::clamp(range.location, 0, len);
    const int end = std::clamp(range.location + range.length, start, len);
    QTextCursor c = editor->textCursor();
    c.setPosition(start);
    // The cursor moves to start, then KeepAnchor extends it to end, which selects the span.
    c.setPosition(end, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
}

void TextView::traitsChanged() {
    core_.applyTraits(*this);
}

void TextView::applyLook() {
    core_.applyLook(font_, textColor_);
    QPlainTextEdit* editor = this->editor();
    if (!editor) return;
    // Alignment belongs to the paragraphs; set it on every one without counting as an edit.
    const Qt::Alignment a = alignment_ == TextAlignment::Center  ? Qt::AlignHCenter
                            : alignment_ == TextAlignment::Right ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
    QTextOption option = editor->document()->defaultTextOption();
    // Comparing first leaves the document untouched when the alignment is already right.
    if (option.alignment() != a) {
        option.setAlignment(a);
        core_.quietly([&] { editor->document()->setDefaultTextOption(option); });
    }
}

void TextView::layoutSubviews() {
    // Keeps the editor covering the bounds after each layout pass.
    core_.placeEditor(bounds());
}

void TextView::boundsSizeChanged(const QSizeF&) {
    core_.placeEditor(bounds());
}

bool TextView::becomeFirstResponder() {
    return core_.begin();
}

bool TextView::resignFirstResponder() {
    return core_.end();
}

// These callbacks relay the core's questions and notices to the delegate; the should-questions
// default to true when no delegate is set.
bool TextView::editingShouldBegin() {
    TextViewDelegate* d = delegate_.get();
    return !d || d->shouldBeginEditing(this);
}

void TextView::editingDidBegin() {
    if (TextViewDelegate* d = delegate_.get()) d->didBeginEditing(this);
}

bool TextView::editingShouldEnd() {
    TextViewDelegate* d = delegate_.get();
    return !d || d->shouldEndEditing(this);
}

void TextView::editingDidEnd() {
    if (TextViewDelegate* d = delegate_.get()) d->didEndEditing(this);
}

bool TextView::editShouldChange(const TextEdit& edit) {
    TextViewDelegate* d = delegate_.get();
    // The delegate sees the range in the old text together with its replacement.
    return !d || d->shouldChangeTextInRange(this, edit.range, edit.replacement);
}

void TextView::editDidChange() {
    if (TextViewDelegate* d = delegate_.get()) d->textDidChange(this);
}

void TextView::didMoveToWindow() {
    // A view that loses its window while first responder gives up first responder.
    if (!window() && isFirstResponder()) resignFirstResponder();
}

void TextView::touchesEnded(const TouchSet& touches, Event* event) {
    QPointer<TextView> self(this);
    // A tap inside the bounds of an editable view goes to the core at a point measured from the
    // bounds' top-left, and it is not passed on.
    if (!touches.isEmpty() && editable_ && bounds().contains(touches.first()->locationInView(this))) {
        core_.tapAt(touches.first()->locationInView(this) - bounds().topLeft());
        return;
    }
    // The guard is checked before handing the touch on to View.
    if (!self) return;
    View::touchesEnded(touches, event);
}

}  // namespace ui
