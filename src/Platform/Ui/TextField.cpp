#include "Platform/Ui/TextField.h"

#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "Platform/Ui/Button.h"

namespace ui {

namespace {

constexpr qreal kClearButtonSide = 19;

// The editor in the proxy: tells the input method which return key to show.
class LineEditor : public QLineEdit {
public:
    Qt::EnterKeyType enterKey = Qt::EnterKeyDefault;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnterKeyType) return int(enterKey);
        return QLineEdit::inputMethodQuery(query);
    }
};

Image clearButtonImage() {
    static const Image image = [] {
        const int px = int(kClearButtonSide * 2);
        QImage pixels(px, px, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
        QPainter p(&pixels);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(178, 178, 178));
        p.drawEllipse(QRectF(0, 0, px, px));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        const qreal a = px * 0.32, b = px * 0.68;
        p.drawLine(QPointF(a, a), QPointF(b, b));
        p.drawLine(QPointF(b, a), QPointF(a, b));
        p.end();
        return Image(pixels, 2.0);
    }();
    return image;
}

Qt::Alignment editorAlignment(TextAlignment h, ContentVerticalAlignment v) {
    Qt::Alignment a = h == TextAlignment::Center  ? Qt::AlignHCenter
                      : h == TextAlignment::Right ? Qt::AlignRight
                                                  : Qt::AlignLeft;
    a |= v == ContentVerticalAlignment::Top      ? Qt::AlignTop
         : v == ContentVerticalAlignment::Bottom ? Qt::AlignBottom
                                                 : Qt::AlignVCenter;
    return a;
}

}  // namespace

TextField::TextField(const QRectF& frame) : Control(frame), font_(platform::text::systemFont(17)) {
    // The phone's text fields put their text at the top unless told otherwise.
    setContentVerticalAlignment(ContentVerticalAlignment::Top);

    auto* editor = new LineEditor;
    editor->setFrame(false);
    editor->setAttribute(Qt::WA_TranslucentBackground);
    editor->setAutoFillBackground(false);
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    editor->setMinimumSize(1, 1);
    editor->setTextMargins(0, 0, 0, 0);
    editor->setContentsMargins(0, 0, 0, 0);
    editor_ = editor;

    proxy_ = new QGraphicsProxyWidget(this);
    proxy_->setWidget(editor);
    proxy_->setAutoFillBackground(false);
    proxy_->setMinimumSize(1, 1);
    proxy_->setFlag(QGraphicsItem::ItemIsFocusable, false);

    connect(editor, &QLineEdit::textEdited, this, [this] { userEdited(); });
    connect(editor, &QLineEdit::returnPressed, this, [this] { returnPressed(); });

    applyLook();
    applyTraits();
    refreshOverlays();
}

TextField::~TextField() {
    if (editor_) QObject::disconnect(editor_, nullptr, this, nullptr);
    delete proxy_;  // and the editor with it
    proxy_ = nullptr;
}

QLineEdit* TextField::editor() const {
    return editor_.data();
}

void TextField::setText(const QString& text) {
    text_ = text.isNull() ? QLatin1String("") : text;
    if (editor_ && editor_->text() != text_) {
        const bool wasReverting = reverting_;
        reverting_ = true;
        editor_->setText(text_);
        reverting_ = wasReverting;
    }
    refreshOverlays();
    update();
}

void TextField::setPlaceholder(const QString& placeholder) {
    placeholder_ = placeholder;
    update();
}

void TextField::setFont(const QFont& font) {
    font_ = font;
    applyLook();
    update();
}

void TextField::setTextColor(const QColor& color) {
    textColor_ = color;
    applyLook();
}

void TextField::setPlaceholderColor(const QColor& color) {
    placeholderColor_ = color;
    update();
}

void TextField::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    applyLook();
    update();
}

void TextField::setBorderStyle(TextFieldBorderStyle style) {
    borderStyle_ = style;
    refreshOverlays();
    update();
}

void TextField::setBackground(const Image& image) {
    background_ = image;
    update();
}

void TextField::setDisabledBackground(const Image& image) {
    disabledBackground_ = image;
    update();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
    clearButtonMode_ = mode;
    refreshOverlays();
}

void TextField::setLeftView(View* view) {
    if (leftView_ == view) return;
    delete leftView_;
    leftView_ = view;
    if (view) addSubview(view);
    refreshOverlays();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    leftViewMode_ = mode;
    refreshOverlays();
}

void TextField::setRightView(View* view) {
    if (rightView_ == view) return;
    delete rightView_;
    rightView_ = view;
    if (view) addSubview(view);
    refreshOverlays();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
    rightViewMode_ = mode;
    refreshOverlays();
}

void TextField::setKeyboardType(KeyboardType type) {
    keyboardType_ = type;
    applyTraits();
}

void TextField::setReturnKeyType(ReturnKeyType type) {
    returnKeyType_ = type;
    applyTraits();
}

void TextField::setAutocorrectionType(AutocorrectionType type) {
    autocorrection_ = type;
    applyTraits();
}

void TextField::setAutocapitalizationType(AutocapitalizationType type) {
    autocapitalization_ = type;
    applyTraits();
}

void TextField::setSecureTextEntry(bool secure) {
    secure_ = secure;
    applyTraits();
}

void TextField::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (editor_) editor_->setReadOnly(!enabled);
    update();
}

void TextField::applyTraits() {
    auto* editor = static_cast<LineEditor*>(editor_.data());
    if (!editor) return;
    editor->setEchoMode(secure_ ? QLineEdit::Password : QLineEdit::Normal);
    editor->setInputMethodHints(
        inputMethodHintsFor(keyboardType_, autocorrection_, autocapitalization_, secure_));
    editor->enterKey = enterKeyTypeFor(returnKeyType_);
}

void TextField::applyLook() {
    if (!editor_) return;
    editor_->setFont(textlayout::unitFont(font_));
    QPalette palette = editor_->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
        palette.setColor(group, QPalette::Text, textColor_);
        palette.setColor(group, QPalette::PlaceholderText, Qt::transparent);
    }
    editor_->setPalette(palette);
    editor_->setAlignment(editorAlignment(alignment_, contentVerticalAlignment()));
}

bool TextField::shows(TextFieldViewMode mode, bool hasContent) const {
    switch (mode) {
        case TextFieldViewMode::Never:
            return false;
        case TextFieldViewMode::WhileEditing:
            return editing_ && hasContent;
        case TextFieldViewMode::UnlessEditing:
            return !editing_ && hasContent;
        case TextFieldViewMode::Always:
            return hasContent;
    }
    return false;
}

bool TextField::isClearButtonShown() const {
    return shows(clearButtonMode_, !text_.isEmpty());
}

QRectF TextField::borderRectForBounds(const QRectF& bounds) const {
    return bounds;
}

QRectF TextField::clearButtonRectForBounds(const QRectF& b) const {
    qreal right = b.right() - 5;
    if (rightView_ && shows(rightViewMode_, true)) right = rightViewRectForBounds(b).left() - 2;
    return QRectF(right - kClearButtonSide, b.center().y() - kClearButtonSide / 2, kClearButtonSide,
                  kClearButtonSide);
}

QRectF TextField::leftViewRectForBounds(const QRectF& b) const {
    if (!leftView_) return QRectF(b.topLeft(), QSizeF(0, 0));
    const QSizeF size = leftView_->frame().size();
    return QRectF(b.left(), b.center().y() - size.height() / 2, size.width(), size.height());
}

QRectF TextField::rightViewRectForBounds(const QRectF& b) const {
    if (!rightView_) return QRectF(b.topRight(), QSizeF(0, 0));
    const QSizeF size = rightView_->frame().size();
    return QRectF(b.right() - size.width(), b.center().y() - size.height() / 2, size.width(), size.height());
}

QRectF TextField::textRectForBounds(const QRectF& b) const {
    QRectF r = b;
    if (borderStyle_ == TextFieldBorderStyle::RoundedRect) r.adjust(7, 0, -7, 0);
    if (borderStyle_ == TextFieldBorderStyle::Line || borderStyle_ == TextFieldBorderStyle::Bezel)
        r.adjust(3, 0, -3, 0);
    if (leftView_ && shows(leftViewMode_, true))
        r.setLeft(std::max(r.left(), leftViewRectForBounds(b).right()));
    if (isClearButtonShown()) {
        r.setRight(std::min(r.right(), clearButtonRectForBounds(b).left()));
    } else if (rightView_ && shows(rightViewMode_, true)) {
        r.setRight(std::min(r.right(), rightViewRectForBounds(b).left()));
    }
    if (r.width() < 0) r.setWidth(0);
    return r;
}

QRectF TextField::placeholderRectForBounds(const QRectF& bounds) const {
    return textRectForBounds(bounds);
}

QRectF TextField::editingRectForBounds(const QRectF& bounds) const {
    return textRectForBounds(bounds);
}

void TextField::refreshOverlays() {
    const QRectF b = bounds();
    if (leftView_) {
        leftView_->setHidden(!shows(leftViewMode_, true));
        leftView_->setFrame(leftViewRectForBounds(b));
    }
    if (rightView_) {
        rightView_->setHidden(!shows(rightViewMode_, true));
        rightView_->setFrame(rightViewRectForBounds(b));
    }
    if (clearButtonMode_ != TextFieldViewMode::Never && !clearButton_) {
        clearButton_ = new Button;
        clearButton_->setImage(clearButtonImage());
        clearButton_->addTarget(this, ControlEventTouchUpInside, [this](Control*) { clearTapped(); });
        addSubview(clearButton_);
    }
    if (clearButton_) {
        clearButton_->setHidden(!isClearButtonShown());
        clearButton_->setFrame(clearButtonRectForBounds(b));
    }
    if (proxy_ && editor_) {
        const QRectF r = editingRectForBounds(b);
        proxy_->setPos(r.topLeft());
        proxy_->resize(r.size());
        editor_->setAlignment(editorAlignment(alignment_, contentVerticalAlignment()));
    }
}

void TextField::layoutSubviews() {
    refreshOverlays();
}

void TextField::boundsSizeChanged(const QSizeF&) {
    refreshOverlays();
}

bool TextField::canBecomeFirstResponder() const {
    return isEnabled();
}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (inBegin_ || !canBecomeFirstResponder()) return false;
    QPointer<TextField> self(this);
    bool allowed = true;
    if (TextFieldDelegate* d = delegate_.get()) {
        inBegin_ = true;
        allowed = d->shouldBeginEditing(this);
        if (!self) return false;
        inBegin_ = false;
    }
    if (!allowed || !Responder::becomeFirstResponder()) return false;
    editing_ = true;
    if (clearsOnBeginEditing_ && !text_.isEmpty()) setText(QLatin1String(""));
    proxy_->setFlag(QGraphicsItem::ItemIsFocusable, true);
    proxy_->setFocus(Qt::OtherFocusReason);
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->end(false);
    refreshOverlays();
    update();
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    if (!self) return true;
    if (TextFieldDelegate* d = delegate_.get()) d->didBeginEditing(this);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    // A delegate may resign the field from shouldEndEditing; the outer call finishes the job.
    if (inEnd_) return true;
    QPointer<TextField> self(this);
    bool allowed = true;
    if (TextFieldDelegate* d = delegate_.get()) {
        inEnd_ = true;
        allowed = d->shouldEndEditing(this);
        if (!self) return true;
        inEnd_ = false;
    }
    if (!allowed) return false;
    if (!isFirstResponder()) return true;
    Responder::resignFirstResponder();
    editing_ = false;
    if (editor_) {
        editor_->deselect();
        editor_->clearFocus();
    }
    proxy_->clearFocus();
    proxy_->setFlag(QGraphicsItem::ItemIsFocusable, false);
    refreshOverlays();
    update();
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    if (!self) return true;
    if (TextFieldDelegate* d = delegate_.get()) d->didEndEditing(this);
    return true;
}

void TextField::userEdited() {
    if (reverting_ || !editor_) return;
    const QString now = editor_->text();
    const std::optional<TextEdit> edit = textEditBetween(text_, now, editor_->cursorPosition());
    if (!edit) return;
    QPointer<TextField> self(this);
    if (TextFieldDelegate* d = delegate_.get()) {
        const bool allowed = d->shouldChangeCharactersInRange(this, edit->range, edit->replacement);
        if (!self) return;
        if (!allowed) {
            // Put back the text as it stands (the delegate may have set it) with the cursor where the
            // edit began.
            reverting_ = true;
            editor_->setText(text_);
            editor_->setCursorPosition(
                std::min<int>(edit->range.location + edit->range.length, int(text_.size())));
            reverting_ = false;
            return;
        }
    }
    text_ = now.isNull() ? QLatin1String("") : now;
    refreshOverlays();
    update();
    sendActionsForControlEvents(ControlEventEditingChanged);
    if (!self) return;
    if (TextFieldDelegate* d = delegate_.get()) d->textDidChange(this);
}

void TextField::returnPressed() {
    if (!editing_) return;
    QPointer<TextField> self(this);
    bool allowed = true;
    if (TextFieldDelegate* d = delegate_.get()) {
        allowed = d->shouldReturn(this);
        if (!self) return;
    }
    if (!allowed) return;
    const bool ends = allControlEvents() & ControlEventEditingDidEndOnExit;
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    if (!self) return;
    if (ends) resignFirstResponder();
}

void TextField::clearTapped() {
    QPointer<TextField> self(this);
    if (TextFieldDelegate* d = delegate_.get()) {
        const bool allowed = d->shouldClear(this);
        if (!self || !allowed) return;
    }
    if (!editing_ && !becomeFirstResponder()) return;
    if (!self || text_.isEmpty()) return;
    setText(QLatin1String(""));
    sendActionsForControlEvents(ControlEventEditingChanged);
    if (!self) return;
    if (TextFieldDelegate* d = delegate_.get()) d->textDidChange(this);
}

void TextField::didMoveToWindow() {
    if (!window() && isFirstResponder()) resignFirstResponder();
}

void TextField::touchesEnded(const TouchSet& touches, Event* event) {
    QPointer<TextField> self(this);
    if (!touches.isEmpty() && isEnabled() && bounds().contains(touches.first()->locationInView(this))) {
        const QPointF p = touches.first()->locationInView(this);
        if (!editing_) {
            becomeFirstResponder();
        } else if (editor_ && !editor_->hasSelectedText()) {
            // A real mouse also reaches the editor itself (caret and selection); keep what it chose.
            const QPointF local = p - editingRectForBounds(bounds()).topLeft();
            editor_->setCursorPosition(editor_->cursorPositionAt(local.toPoint()));
        }
    }
    if (!self) return;
    Control::touchesEnded(touches, event);
}

void TextField::drawRect(QPainter* painter, const QRectF&) {
    const QRectF b = bounds();
    const Image& back = (!isEnabled() && !disabledBackground_.isNull()) ? disabledBackground_ : background_;
    if (!back.isNull()) {
        back.drawInRect(painter, borderRectForBounds(b));
    } else if (borderStyle_ != TextFieldBorderStyle::None) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r = borderRectForBounds(b).adjusted(0.5, 0.5, -0.5, -0.5);
        switch (borderStyle_) {
            case TextFieldBorderStyle::RoundedRect:
                painter->setBrush(Qt::white);
                painter->setPen(QPen(QColor(160, 160, 160), 1));
                painter->drawRoundedRect(r, 7, 7);
                break;
            case TextFieldBorderStyle::Bezel:
                painter->setBrush(Qt::white);
                painter->setPen(QPen(QColor(110, 110, 110), 1));
                painter->drawRect(r);
                break;
            case TextFieldBorderStyle::Line:
                painter->setBrush(Qt::NoBrush);
                painter->setPen(QPen(Qt::black, 1));
                painter->drawRect(r);
                break;
            case TextFieldBorderStyle::None:
                break;
        }
        painter->restore();
    }
    if (text_.isEmpty() && !placeholder_.isEmpty())
        drawPlaceholderInRect(painter, placeholderRectForBounds(b));
}

void TextField::drawPlaceholderInRect(QPainter* painter, const QRectF& rect) {
    const textlayout::Block block =
        textlayout::layout(placeholder_, font_, rect.width(), 0, 1, LineBreakMode::TailTruncation);
    if (block.lines.isEmpty()) return;
    qreal y = rect.y() + (rect.height() - block.size.height()) / 2;
    if (contentVerticalAlignment() == ContentVerticalAlignment::Top) y = rect.y();
    if (contentVerticalAlignment() == ContentVerticalAlignment::Bottom)
        y = rect.bottom() - block.size.height();
    // The editor keeps a small margin before its text; the placeholder lines up with it.
    textlayout::draw(painter, block, font_, QPointF(rect.x() + 2, y), rect.width() - 4, alignment_,
                     placeholderColor_);
}

}  // namespace ui
