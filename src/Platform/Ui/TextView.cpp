#include "Platform/Ui/TextView.h"

#include <QGraphicsProxyWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ui {

namespace {

class PlainEditor : public QPlainTextEdit {
public:
    Qt::EnterKeyType enterKey = Qt::EnterKeyDefault;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnterKeyType) return int(enterKey);
        return QPlainTextEdit::inputMethodQuery(query);
    }
};

}  // namespace

TextView::TextView(const QRectF& frame) : View(frame), font_(platform::text::systemFont(17)) {
    setBackgroundColor(Qt::white);

    auto* editor = new PlainEditor;
    editor->setFrameShape(QFrame::NoFrame);
    editor->setAttribute(Qt::WA_TranslucentBackground);
    editor->viewport()->setAutoFillBackground(false);
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setMinimumSize(1, 1);
    editor->setTabChangesFocus(false);
    editor_ = editor;

    proxy_ = new QGraphicsProxyWidget(this);
    proxy_->setWidget(editor);
    proxy_->setAutoFillBackground(false);
    proxy_->setMinimumSize(1, 1);
    proxy_->setFlag(QGraphicsItem::ItemIsFocusable, false);

    connect(editor, &QPlainTextEdit::textChanged, this, [this] { userEdited(); });

    applyLook();
    applyTraits();
    placeEditor();
}

TextView::~TextView() {
    if (editor_) {
        QObject::disconnect(editor_, nullptr, this, nullptr);
        QObject::disconnect(editor_->document(), nullptr, this, nullptr);
    }
    delete proxy_;
    proxy_ = nullptr;
}

QPlainTextEdit* TextView::editor() const {
    return editor_.data();
}

void TextView::setText(const QString& text) {
    text_ = text.isNull() ? QLatin1String("") : text;
    if (editor_ && editor_->toPlainText() != text_) {
        const bool was = reverting_;
        reverting_ = true;
        editor_->setPlainText(text_);
        reverting_ = was;
        applyLook();
        // Keep the text as the editor holds it (line ends folded), so later edits compare alike.
        text_ = editor_->toPlainText();
    }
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
    if (editor_) editor_->setReadOnly(!editable);
    if (!editable && isFirstResponder()) resignFirstResponder();
}

TextRange TextView::selectedRange() const {
    if (!editor_) return {};
    const QTextCursor c = editor_->textCursor();
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

void TextView::setSelectedRange(TextRange range) {
    if (!editor_) return;
    const int len = int(text_.size());
    const int start = std::clamp(range.location, 0, len);
    const int end = std::clamp(range.location + range.length, start, len);
    QTextCursor c = editor_->textCursor();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    editor_->setTextCursor(c);
}

void TextView::setKeyboardType(KeyboardType type) {
    keyboardType_ = type;
    applyTraits();
}

void TextView::setReturnKeyType(ReturnKeyType type) {
    returnKeyType_ = type;
    applyTraits();
}

void TextView::setAutocorrectionType(AutocorrectionType type) {
    autocorrection_ = type;
    applyTraits();
}

void TextView::applyTraits() {
    auto* editor = static_cast<PlainEditor*>(editor_.data());
    if (!editor) return;
    editor->setInputMethodHints(
        inputMethodHintsFor(keyboardType_, autocorrection_, AutocapitalizationType::Sentences, false));
    editor->enterKey = enterKeyTypeFor(returnKeyType_);
}

void TextView::applyLook() {
    if (!editor_) return;
    editor_->setFont(textlayout::unitFont(font_));
    QPalette palette = editor_->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
        palette.setColor(group, QPalette::Text, textColor_);
    }
    editor_->setPalette(palette);
    // Alignment belongs to the paragraphs; set it on every one without counting as an edit.
    const Qt::Alignment a = alignment_ == TextAlignment::Center  ? Qt::AlignHCenter
                            : alignment_ == TextAlignment::Right ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
    QTextOption option = editor_->document()->defaultTextOption();
    if (option.alignment() != a) {
        option.setAlignment(a);
        const bool was = reverting_;
        reverting_ = true;
        editor_->document()->setDefaultTextOption(option);
        reverting_ = was;
    }
}

void TextView::placeEditor() {
    if (!proxy_) return;
    const QRectF b = bounds();
    proxy_->setPos(b.topLeft());
    proxy_->resize(b.size());
}

void TextView::layoutSubviews() {
    placeEditor();
}

void TextView::boundsSizeChanged(const QSizeF&) {
    placeEditor();
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (inBegin_ || !canBecomeFirstResponder()) return false;
    QPointer<TextView> self(this);
    bool allowed = true;
    if (TextViewDelegate* d = delegate_.get()) {
        inBegin_ = true;
        allowed = d->shouldBeginEditing(this);
        if (!self) return false;
        inBegin_ = false;
    }
    if (!allowed || !Responder::becomeFirstResponder()) return false;
    editing_ = true;
    proxy_->setFlag(QGraphicsItem::ItemIsFocusable, true);
    proxy_->setFocus(Qt::OtherFocusReason);
    editor_->setFocus(Qt::OtherFocusReason);
    if (TextViewDelegate* d = delegate_.get()) d->didBeginEditing(this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    // A delegate may resign the view from shouldEndEditing; the outer call finishes the job.
    if (inEnd_) return true;
    QPointer<TextView> self(this);
    bool allowed = true;
    if (TextViewDelegate* d = delegate_.get()) {
        inEnd_ = true;
        allowed = d->shouldEndEditing(this);
        if (!self) return true;
        inEnd_ = false;
    }
    if (!allowed) return false;
    if (!isFirstResponder()) return true;
    Responder::resignFirstResponder();
    editing_ = false;
    if (editor_) editor_->clearFocus();
    proxy_->clearFocus();
    proxy_->setFlag(QGraphicsItem::ItemIsFocusable, false);
    if (TextViewDelegate* d = delegate_.get()) d->didEndEditing(this);
    return true;
}

void TextView::userEdited() {
    if (reverting_ || !editor_) return;
    const QString now = editor_->toPlainText();
    const std::optional<TextEdit> edit = textEditBetween(text_, now, editor_->textCursor().position());
    if (!edit) return;
    QPointer<TextView> self(this);
    if (TextViewDelegate* d = delegate_.get()) {
        const bool allowed = d->shouldChangeTextInRange(this, edit->range, edit->replacement);
        if (!self) return;
        if (!allowed) {
            reverting_ = true;
            if (editor_->toPlainText() == now) {
                // Undo just the refused replacement, so the scroll position stays.
                QTextCursor c(editor_->document());
                c.setPosition(edit->range.location);
                c.setPosition(edit->range.location + int(edit->replacement.size()), QTextCursor::KeepAnchor);
                c.insertText(text_.mid(edit->range.location, edit->range.length));
            }
            if (editor_->toPlainText() != text_) editor_->setPlainText(text_);
            QTextCursor caret = editor_->textCursor();
            caret.setPosition(std::min<int>(edit->range.location + edit->range.length, int(text_.size())));
            editor_->setTextCursor(caret);
            reverting_ = false;
            return;
        }
    }
    text_ = now.isNull() ? QLatin1String("") : now;
    if (TextViewDelegate* d = delegate_.get()) d->textDidChange(this);
}

void TextView::didMoveToWindow() {
    if (!window() && isFirstResponder()) resignFirstResponder();
}

void TextView::touchesEnded(const TouchSet& touches, Event* event) {
    QPointer<TextView> self(this);
    if (!touches.isEmpty() && editable_ && bounds().contains(touches.first()->locationInView(this))) {
        const QPointF p = touches.first()->locationInView(this) - bounds().topLeft();
        if (!editing_) {
            becomeFirstResponder();
        } else if (editor_ && !editor_->textCursor().hasSelection()) {
            editor_->setTextCursor(
                editor_->cursorForPosition(editor_->viewport()->mapFrom(editor_, p.toPoint())));
        }
        return;
    }
    if (!self) return;
    View::touchesEnded(touches, event);
}

}  // namespace ui
