#include "Platform/Ui/TextEditing.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>
#include <functional>

#include "Platform/Ui/Label.h"
#include "Platform/Ui/View.h"

namespace ui {

void TextInputTraits::setKeyboardType(KeyboardType type) {
    keyboardType_ = type;
    traitsChanged();
}

void TextInputTraits::setReturnKeyType(ReturnKeyType type) {
    returnKeyType_ = type;
    traitsChanged();
}

void TextInputTraits::setAutocorrectionType(AutocorrectionType type) {
    autocorrection_ = type;
    traitsChanged();
}

// What differs between Qt's one-line and many-line editors, as the core uses them.
class TextEditingCore::Driver {
public:
    virtual ~Driver() = default;
    virtual QWidget* widget() = 0;
    virtual void onUserEdit(QObject* context, std::function<void()> edited) = 0;
    virtual QString text() const = 0;
    // Answers the text as the editor now holds it.
    virtual QString replaceText(const QString& text) = 0;
    virtual int cursorPosition() const = 0;
    virtual bool hasSelection() const = 0;
    virtual void placeCaret(const QPointF& point) = 0;
    // Puts back kept, the text before the refused edit that made now.
    virtual void undoRefused(const QString& kept, const QString& now, const TextEdit& edit) = 0;
    virtual void editingEnds() = 0;
    virtual void applyTraits(const TextInputTraits& traits, Qt::InputMethodHints hints) = 0;

    // Tells the input method which return key to show.
    Qt::EnterKeyType enterKey = Qt::EnterKeyDefault;
};

namespace {

template <class Editor>
class EnterKeyEditor : public Editor {
public:
    explicit EnterKeyEditor(const Qt::EnterKeyType& key) : key_(key) {}

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnterKeyType) return int(key_);
        return Editor::inputMethodQuery(query);
    }

private:
    const Qt::EnterKeyType& key_;
};

}  // namespace

class TextEditingCore::LineDriver : public Driver {
public:
    LineDriver() : editor_(new EnterKeyEditor<QLineEdit>(enterKey)) {}
    QWidget* widget() override { return editor_; }
    void onUserEdit(QObject* context, std::function<void()> edited) override {
        QObject::connect(editor_, &QLineEdit::textEdited, context, std::move(edited));
    }
    QString text() const override { return editor_->text(); }
    // A one-line editor may hold less than it is given; the input keeps what it was given.
    QString replaceText(const QString& text) override {
        editor_->setText(text);
        return text;
    }
    int cursorPosition() const override { return editor_->cursorPosition(); }
    bool hasSelection() const override { return editor_->hasSelectedText(); }
    void placeCaret(const QPointF& point) override {
        editor_->setCursorPosition(editor_->cursorPositionAt(point.toPoint()));
    }
    void undoRefused(const QString& kept, const QString&, const TextEdit& edit) override {
        // The text as it stands (the delegate may have set it), the cursor where the edit began.
        editor_->setText(kept);
        editor_->setCursorPosition(std::min<int>(edit.range.location + edit.range.length, int(kept.size())));
    }
    void editingEnds() override { editor_->deselect(); }
    void applyTraits(const TextInputTraits& traits, Qt::InputMethodHints hints) override {
        editor_->setEchoMode(traits.secure_ ? QLineEdit::Password : QLineEdit::Normal);
        editor_->setInputMethodHints(hints);
    }

private:
    QLineEdit* editor_;
};

class TextEditingCore::PlainDriver : public Driver {
public:
    PlainDriver() : editor_(new EnterKeyEditor<QPlainTextEdit>(enterKey)) {}
    QWidget* widget() override { return editor_; }
    void onUserEdit(QObject* context, std::function<void()> edited) override {
        QObject::connect(editor_, &QPlainTextEdit::textChanged, context, std::move(edited));
    }
    QString text() const override { return editor_->toPlainText(); }
    // Kept as the editor holds it (line ends folded), so later edits compare alike.
    QString replaceText(const QString& text) override {
        editor_->setPlainText(text);
        return editor_->toPlainText();
    }
    int cursorPosition() const override { return editor_->textCursor().position(); }
    bool hasSelection() const override { return editor_->textCursor().hasSelection(); }
    void placeCaret(const QPointF& point) override {
        editor_->setTextCursor(editor_->cursorForPosition(editor_->viewport()->mapFrom(editor_, point.toPoint())));
    }
    void undoRefused(const QString& kept, const QString& now, const TextEdit& edit) override {
        if (editor_->toPlainText() == now) {
            // Undo just the refused replacement, so the scroll position stays.
            QTextCursor c(editor_->document());
            c.setPosition(edit.range.location);
            c.setPosition(edit.range.location + int(edit.replacement.size()), QTextCursor::KeepAnchor);
            c.insertText(kept.mid(edit.range.location, edit.range.length));
        }
        if (editor_->toPlainText() != kept) editor_->setPlainText(kept);
        QTextCursor caret = editor_->textCursor();
        caret.setPosition(std::min<int>(edit.range.location + edit.range.length, int(kept.size())));
        editor_->setTextCursor(caret);
    }
    void editingEnds() override {}
    void applyTraits(const TextInputTraits&, Qt::InputMethodHints hints) override {
        editor_->setInputMethodHints(hints);
    }

private:
    QPlainTextEdit* editor_;
};

TextEditingCore::TextEditingCore(View* view, TextEditingHost* host, Lines lines) : view_(view), host_(host) {
    if (lines == Lines::One) {
        driver_ = std::make_unique<LineDriver>();
    } else {
        driver_ = std::make_unique<PlainDriver>();
    }
    QWidget* editor = driver_->widget();
    editor->setAttribute(Qt::WA_TranslucentBackground);
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    editor->setMinimumSize(1, 1);
    editor_ = editor;

    proxy_ = new QGraphicsProxyWidget(view);
    proxy_->setWidget(editor);
    proxy_->setAutoFillBackground(false);
    proxy_->setMinimumSize(1, 1);
    proxy_->setFlag(QGraphicsItem::ItemIsFocusable, false);

    driver_->onUserEdit(view, [this] { userEdited(); });
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        keysWatch_ = QObject::connect(app, &QApplication::focusChanged, view,
                                      [this](QWidget*, QWidget* now) { keysMovedTo(now); });
}

TextEditingCore::~TextEditingCore() {
    QObject::disconnect(keysWatch_);
    if (editor_) QObject::disconnect(editor_, nullptr, view_, nullptr);
    delete proxy_;  // and the editor with it
    proxy_ = nullptr;
}

QWidget* TextEditingCore::editor() const {
    return editor_.data();
}

bool TextEditingCore::setText(const QString& text) {
    text_ = text.isNull() ? QLatin1String("") : text;
    if (!editor_ || driver_->text() == text_) return false;
    quietly([this] { text_ = driver_->replaceText(text_); });
    return true;
}

void TextEditingCore::applyTraits(const TextInputTraits& traits) {
    if (!editor_) return;
    driver_->applyTraits(traits, inputMethodHintsFor(traits.keyboardType_, traits.autocorrection_,
                                                     traits.autocapitalization_, traits.secure_));
    driver_->enterKey = enterKeyTypeFor(traits.returnKeyType_);
}

void TextEditingCore::applyLook(const QFont& font, const QColor& color) {
    if (!editor_) return;
    editor_->setFont(textlayout::unitFont(font));
    QPalette palette = editor_->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
        palette.setColor(group, QPalette::Text, color);
        // The input draws its own placeholder.
        palette.setColor(group, QPalette::PlaceholderText, Qt::transparent);
    }
    editor_->setPalette(palette);
}

void TextEditingCore::placeEditor(const QRectF& rect) {
    if (!proxy_) return;
    proxy_->setPos(rect.topLeft());
    proxy_->resize(rect.size());
}

bool TextEditingCore::begin() {
    if (view_->isFirstResponder()) return true;
    if (inBegin_ || !view_->canBecomeFirstResponder()) return false;
    QPointer<View> self(view_);
    inBegin_ = true;
    const bool allowed = host_->editingShouldBegin();
    if (!self) return false;
    inBegin_ = false;
    if (!allowed || !view_->Responder::becomeFirstResponder()) return false;
    editing_ = true;
    proxy_->setFlag(QGraphicsItem::ItemIsFocusable, true);
    proxy_->setFocus(Qt::OtherFocusReason);
    editor_->setFocus(Qt::OtherFocusReason);
    host_->editingDidBegin();
    return true;
}

bool TextEditingCore::end() {
    if (!view_->isFirstResponder()) return true;
    // A delegate may resign the input from shouldEndEditing; the outer call finishes the job.
    if (inEnd_) return true;
    QPointer<View> self(view_);
    inEnd_ = true;
    const bool allowed = host_->editingShouldEnd();
    if (!self) return true;
    inEnd_ = false;
    if (!allowed) return false;
    if (!view_->isFirstResponder()) return true;
    view_->Responder::resignFirstResponder();
    editing_ = false;
    if (editor_) driver_->editingEnds();
    // The proxy first: losing focus it tells the editor, whose caret then stops. Cleared first, the editor
    // forgets it had focus and the proxy has no one to tell.
    proxy_->clearFocus();
    if (editor_) editor_->clearFocus();
    proxy_->setFlag(QGraphicsItem::ItemIsFocusable, false);
    host_->editingDidEnd();
    return true;
}

void TextEditingCore::tapAt(const QPointF& point) {
    if (!editing_) {
        view_->becomeFirstResponder();
    } else if (editor_ && !driver_->hasSelection()) {
        // A real mouse also reaches the editor itself (caret and selection); keep what it chose.
        driver_->placeCaret(point);
    }
}

// A widget laid over the window's view (a web page) took the keys with a click: the input has nothing to
// type into any more, so its editing ends as a resign ends it. Keys gone to another window, or to none,
// come back with the window.
void TextEditingCore::keysMovedTo(QWidget* now) {
    if (!editing_ || inEnd_ || !now || !proxy_ || !proxy_->scene()) return;
    const QList<QGraphicsView*> views = proxy_->scene()->views();
    if (views.isEmpty() || now->window() != views.first()->window()) return;
    for (QGraphicsView* v : views) {
        if (now == v || now == v->viewport()) return;
    }
    if (editor_ && (now == editor_ || editor_->isAncestorOf(now))) return;
    view_->resignFirstResponder();
}

void TextEditingCore::userEdited() {
    if (quiet_ || !editor_) return;
    const QString now = driver_->text();
    const std::optional<TextEdit> edit = textEditBetween(text_, now, driver_->cursorPosition());
    if (!edit) return;
    QPointer<View> self(view_);
    const bool allowed = host_->editShouldChange(*edit);
    if (!self) return;
    if (!allowed) {
        quietly([&] { driver_->undoRefused(text_, now, *edit); });
        return;
    }
    text_ = now.isNull() ? QLatin1String("") : now;
    host_->editDidChange();
}

}  // namespace ui
