/*
 * Implements the one-line text field on top of TextEditingCore, which owns the QLineEdit in its
 * proxy and calls back into the field's TextEditingHost overrides at each step of beginning,
 * ending and editing. Those callbacks refresh the overlays, send the control events and then tell
 * the delegate. refreshOverlays is the one place that lays out the left and right views, the clear
 * button and the editor, all from the *RectForBounds methods, and most state changes end by
 * calling it. After each sendActionsForControlEvents or delegate call, a QPointer check stops the
 * method if a target deleted the field.
 */
#include "Platform/Ui/TextField.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "Platform/Ui/Button.h"

namespace ui {

namespace {

// Side of the square clear button in points; the image below is drawn at twice this many pixels.
constexpr qreal kClearButtonSide = 19;

// Built once, on first use, as a function-local static: a grey disc with a white cross. With px =
// 38, the strokes run from 12.16 to 25.84 on each axis.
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
        // The 2.0 matches the doubling of px above.
        return Image(pixels, 2.0);
    }();
    return image;
}

// Any horizontal value other than Center or Right maps to left, and any vertical value other than
// Top or Bottom maps to vertical centre; for example, Center with Top gives AlignHCenter |
// AlignTop.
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

// core_ gets this field as both its view and its host; the three calls at the end push the initial
// font, colour, alignment, traits and geometry into the editor the core has made.
TextField::TextField(const QRectF& frame)
    : Control(frame), core_(this, this, TextEditingCore::Lines::One), font_(platform::text::systemFont(17)) {
    // The phone's text fields put their text at the top unless told otherwise.
    setContentVerticalAlignment(ContentVerticalAlignment::Top);

    // editor() static_casts the core's editor, so it relies on the Lines::One editor being a
    // QLineEdit.
    QLineEdit* editor = this->editor();
    // No frame, fill or margins, so the background the field draws shows through and the text
    // starts exactly at the rect placeEditor gives.
    editor->setFrame(false);
    editor->setAutoFillBackground(false);
    editor->setTextMargins(0, 0, 0, 0);
    editor->setContentsMargins(0, 0, 0, 0);
    // The field is the context object, so the connection goes away with the field.
    connect(editor, &QLineEdit::returnPressed, this, [this] { returnPressed(); });

    applyLook();
    traitsChanged();
    refreshOverlays();
}

TextField::~TextField() = default;

// Null once the core's guarded editor pointer has been cleared, which is why several callers test
// the result.
QLineEdit* TextField::editor() const {
    return static_cast<QLineEdit*>(core_.editor());
}

// Text set in code is not an edit, so neither the delegate nor the control events hear of it; the
// overlays refresh because the clear button's visibility depends on the text being empty.
void TextField::setText(const QString& text) {
    core_.setText(text);
    refreshOverlays();
    update();
}

void TextField::setPlaceholder(const QString& placeholder) {
    placeholder_ = placeholder;
    update();
}

// update() is needed because the placeholder is drawn in font_.
void TextField::setFont(const QFont& font) {
    font_ = font;
    applyLook();
    update();
}

// No update(): the editor draws the text, and applyLook restyles it.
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

// The border style changes the text rect's insets, so the editor has to be placed again.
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

// The first mode other than Never creates the button in refreshOverlays; going back to Never
// leaves the button in place but hidden.
void TextField::setClearButtonMode(TextFieldViewMode mode) {
    clearButtonMode_ = mode;
    refreshOverlays();
}

// Passing the current view again returns early so it is not deleted; any other value deletes the
// old view, and null leaves no view.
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

// Both traits reach the editor only through traitsChanged, which hands every trait to the core.
void TextField::setAutocapitalizationType(AutocapitalizationType type) {
    autocapitalization_ = type;
    traitsChanged();
}

void TextField::setSecureTextEntry(bool secure) {
    secure_ = secure;
    traitsChanged();
}

void TextField::traitsChanged() {
    core_.applyTraits(*this);
}

// Read-only stops typing while disabled; canBecomeFirstResponder refuses as well, and update()
// switches to the disabled background.
void TextField::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (QLineEdit* editor = this->editor()) editor->setReadOnly(!enabled);
    update();
}

void TextField::applyLook() {
    core_.applyLook(font_, textColor_);
    if (QLineEdit* editor = this->editor())
        editor->setAlignment(editorAlignment(alignment_, contentVerticalAlignment()));
}

// hasContent gates every mode, so Always with nothing to show is false. The views pass true, so
// only the mode matters for them, while the clear button passes whether the text is non-empty. The
// return after the switch covers values outside the enum.
bool TextField::shows(TextFieldViewMode mode, bool hasContent) const {
    switch (mode) {
        case TextFieldViewMode::Never:
            return false;
        case TextFieldViewMode::WhileEditing:
            return isEditing() && hasContent;
        case TextFieldViewMode::UnlessEditing:
            return !isEditing() && hasContent;
        case TextFieldViewMode::Always:
            return hasContent;
    }
    return false;
}

bool TextField::isClearButtonShown() const {
    return shows(clearButtonMode_, !text().isEmpty());
}

QRectF TextField::borderRectForBounds(const QRectF& bounds) const {
    return bounds;
}

// A 19-point square, vertically centred, 5 points in from the right edge, or 2 points left of a
// shown right view. For bounds 200 wide and 31 high with no right view: right = 195, so x = 176
// and y = 15.5 − 9.5 = 6.
QRectF TextField::clearButtonRectForBounds(const QRectF& b) const {
    qreal right = b.right() - 5;
    if (rightView_ && shows(rightViewMode_, true)) right = rightViewRectForBounds(b).left() - 2;
    return QRectF(right - kClearButtonSide, b.center().y() - kClearButtonSide / 2, kClearButtonSide,
                  kClearButtonSide);
}

// With no view this is a zero-size rect at the corner; otherwise the view keeps its own size,
// centred vertically at the left edge.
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

// The border insets come first (7 for rounded, 3 for line or bezel); then the left edge moves past
// a shown left view, and the right edge stops at the clear button, or at a shown right view when
// the button is hidden. For example, width 200, rounded and the clear button shown: 7..193 becomes
// 7..176. A wide left view could push the width negative, so it is clamped to zero, keeping the
// left edge.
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

// The placeholder and the editor share the text rect so the placeholder sits where typed text will
// appear.
QRectF TextField::placeholderRectForBounds(const QRectF& bounds) const {
    return textRectForBounds(bounds);
}

QRectF TextField::editingRectForBounds(const QRectF& bounds) const {
    return textRectForBounds(bounds);
}

// Each overlay's rect is worked out through shows(), not through the other overlays' hidden state,
// so the order of the blocks here does not matter. Alignment is applied again so a change of
// content vertical alignment reaches the editor on the next layout.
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
    if (QLineEdit* editor = this->editor()) {
        core_.placeEditor(editingRectForBounds(b));
        editor->setAlignment(editorAlignment(alignment_, contentVerticalAlignment()));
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
    return core_.begin();
}

bool TextField::resignFirstResponder() {
    return core_.end();
}

bool TextField::editingShouldBegin() {
    TextFieldDelegate* d = delegate_.get();
    return !d || d->shouldBeginEditing(this);
}

// clearsOnBeginEditing empties the text quietly, with no textDidChange. end(false) puts the caret
// after the text without selecting. The delegate hears only if the field survives the control
// event.
void TextField::editingDidBegin() {
    if (clearsOnBeginEditing_ && !text().isEmpty()) setText(QLatin1String(""));
    editor()->end(false);
    refreshOverlays();
    update();
    QPointer<TextField> self(this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    if (!self) return;
    if (TextFieldDelegate* d = delegate_.get()) d->didBeginEditing(this);
}

bool TextField::editingShouldEnd() {
    TextFieldDelegate* d = delegate_.get();
    return !d || d->shouldEndEditing(this);
}

void TextField::editingDidEnd() {
    refreshOverlays();
    update();
    QPointer<TextField> self(this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    if (!self) return;
    if (TextFieldDelegate* d = delegate_.get()) d->didEndEditing(this);
}

bool TextField::editShouldChange(const TextEdit& edit) {
    TextFieldDelegate* d = delegate_.get();
    return !d || d->shouldChangeCharactersInRange(this, edit.range, edit.replacement);
}

void TextField::editDidChange() {
    refreshOverlays();
    update();
    QPointer<TextField> self(this);
    sendActionsForControlEvents(ControlEventEditingChanged);
    if (!self) return;
    if (TextFieldDelegate* d = delegate_.get()) d->textDidChange(this);
}

// Ignored unless editing. ends is read before sending, from the events that have targets, so
// editing ends only when some target listens for DidEndOnExit; each call that may delete the field
// is followed by a check.
void TextField::returnPressed() {
    if (!isEditing()) return;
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

// The delegate may refuse; a field not yet editing first tries to begin and stops if that is
// refused. The text is then emptied quietly, and editing-changed and textDidChange are sent by
// hand, skipping shouldChangeCharactersInRange.
void TextField::clearTapped() {
    QPointer<TextField> self(this);
    if (TextFieldDelegate* d = delegate_.get()) {
        const bool allowed = d->shouldClear(this);
        if (!self || !allowed) return;
    }
    if (!isEditing() && !becomeFirstResponder()) return;
    if (!self || text().isEmpty()) return;
    setText(QLatin1String(""));
    sendActionsForControlEvents(ControlEventEditingChanged);
    if (!self) return;
    if (TextFieldDelegate* d = delegate_.get()) d->textDidChange(this);
}

// A null window means the field left the window, so editing ends.
void TextField::didMoveToWindow() {
    if (!window() && isFirstResponder()) resignFirstResponder();
}

// A tap inside an enabled field goes to the core in editor coordinates: at (50, 15) with the
// editing rect at (7, 0), the core gets (43, 15). tapAt may begin editing, which can run events
// that delete the field, hence the check before the base call.
void TextField::touchesEnded(const TouchSet& touches, Event* event) {
    QPointer<TextField> self(this);
    if (!touches.isEmpty() && isEnabled() && bounds().contains(touches.first()->locationInView(this))) {
        const QPointF p = touches.first()->locationInView(this);
        core_.tapAt(p - editingRectForBounds(bounds()).topLeft());
    }
    if (!self) return;
    Control::touchesEnded(touches, event);
}

// A background image replaces the drawn border. The 0.5 inset centres the 1-point pen on pixels,
// and the placeholder is drawn only while the text is empty.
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
    if (text().isEmpty() && !placeholder_.isEmpty())
        drawPlaceholderInRect(painter, placeholderRectForBounds(b));
}

// One line, truncated at the tail to the rect's width; nothing is drawn if layout gives no lines.
// By default it is centred: a 31-high rect and a 20-high block give y = rect.y() + 5.5; Top and
// Bottom pin it to the matching edge.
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
