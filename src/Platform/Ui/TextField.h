#pragma once

#include "Platform/Ui/Control.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TextInput.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QPointer>

class QGraphicsProxyWidget;
class QLineEdit;

namespace ui {

class Button;
class TextField;

// What a text field asks and tells while it is edited. All optional; the defaults allow everything.
class TextFieldDelegate : public DelegateTarget {
public:
    virtual bool shouldBeginEditing(TextField* textField) {
        Q_UNUSED(textField);
        return true;
    }
    virtual void didBeginEditing(TextField* textField) { Q_UNUSED(textField); }
    virtual bool shouldEndEditing(TextField* textField) {
        Q_UNUSED(textField);
        return true;
    }
    virtual void didEndEditing(TextField* textField) { Q_UNUSED(textField); }
    // An edit by the user (typing, deleting, pasting, an input method committing text): range in UTF-16
    // code units of the text before the edit. Refusing undoes the edit.
    virtual bool shouldChangeCharactersInRange(TextField* textField, TextRange range,
                                               const QString& replacement) {
        Q_UNUSED(textField);
        Q_UNUSED(range);
        Q_UNUSED(replacement);
        return true;
    }
    virtual bool shouldClear(TextField* textField) {
        Q_UNUSED(textField);
        return true;
    }
    // The return key. Answering true sends editing-did-end-on-exit, which ends editing when the field
    // has a target for that event.
    virtual bool shouldReturn(TextField* textField) {
        Q_UNUSED(textField);
        return true;
    }
    // After each accepted edit by the user (also after a clear).
    virtual void textDidChange(TextField* textField) { Q_UNUSED(textField); }
};

// A one-line text input: a QLineEdit in a QGraphicsProxyWidget, so desktop input methods (Chinese
// pinyin and the like) compose into it. The kit draws the background, the placeholder, the clear button
// and the left and right views; the editor draws the text and the cursor.
//
// Editing: becomeFirstResponder() (or a tap) asks shouldBeginEditing, focuses the editor, sends
// editing-did-begin and didBeginEditing; resignFirstResponder() asks shouldEndEditing and ends the same
// way. Each user edit goes through shouldChangeCharactersInRange, then editing-changed and textDidChange.
// Setting the text in code calls nothing.
class TextField : public Control {
    Q_OBJECT

public:
    explicit TextField(const QRectF& frame = QRectF());
    ~TextField() override;

    TextFieldDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }

    // Never null: an empty field has the empty text.
    QString text() const { return text_; }
    void setText(const QString& text);
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& placeholder);
    // Default: the system font at 17 pt.
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    // Default: 70% grey.
    QColor placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const QColor& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);

    TextFieldBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextFieldBorderStyle style);
    // Drawn stretched over the bounds (and disabledBackground while disabled).
    Image background() const { return background_; }
    void setBackground(const Image& image);
    Image disabledBackground() const { return disabledBackground_; }
    void setDisabledBackground(const Image& image);

    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode);
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }

    // Views at the left and right ends (owned by the field once set; a new one replaces and deletes
    // the old one).
    View* leftView() const { return leftView_; }
    void setLeftView(View* view);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode mode);
    View* rightView() const { return rightView_; }
    void setRightView(View* view);
    TextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(TextFieldViewMode mode);

    // Input traits, handed to the input method as hints.
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type);
    AutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(AutocorrectionType type);
    AutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(AutocapitalizationType type);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);

    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Layout, in bounds coordinates.
    virtual QRectF borderRectForBounds(const QRectF& bounds) const;
    virtual QRectF textRectForBounds(const QRectF& bounds) const;
    virtual QRectF placeholderRectForBounds(const QRectF& bounds) const;
    virtual QRectF editingRectForBounds(const QRectF& bounds) const;
    virtual QRectF clearButtonRectForBounds(const QRectF& bounds) const;
    virtual QRectF leftViewRectForBounds(const QRectF& bounds) const;
    virtual QRectF rightViewRectForBounds(const QRectF& bounds) const;

    // The editor widget (tests type into it; screens should not need it).
    QLineEdit* editor() const;
    // The clear button while it exists (tests tap it).
    Button* clearButton() const { return clearButton_; }
    bool isClearButtonShown() const;

    void setEnabled(bool enabled) override;
    void layoutSubviews() override;
    void touchesEnded(const TouchSet& touches, Event* event) override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;
    virtual void drawPlaceholderInRect(QPainter* painter, const QRectF& rect);
    virtual void drawTextInRect(QPainter* painter, const QRectF& rect) {
        Q_UNUSED(painter);
        Q_UNUSED(rect);
    }
    void boundsSizeChanged(const QSizeF& oldSize) override;
    // Leaving the window ends editing.
    void didMoveToWindow() override;

private:
    bool shows(TextFieldViewMode mode, bool hasContent) const;
    void userEdited();
    void returnPressed();
    void clearTapped();
    void applyTraits();
    void applyLook();
    void refreshOverlays();

    WeakDelegate<TextFieldDelegate> delegate_;
    QGraphicsProxyWidget* proxy_ = nullptr;
    QPointer<QLineEdit> editor_;
    QString text_ = QLatin1String("");
    QString placeholder_;
    QFont font_;
    QColor textColor_ = Qt::black;
    QColor placeholderColor_ = QColor::fromRgbF(0.7f, 0.7f, 0.7f);
    TextAlignment alignment_ = TextAlignment::Left;
    TextFieldBorderStyle borderStyle_ = TextFieldBorderStyle::None;
    Image background_;
    Image disabledBackground_;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    bool clearsOnBeginEditing_ = false;
    View* leftView_ = nullptr;
    View* rightView_ = nullptr;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
    TextFieldViewMode rightViewMode_ = TextFieldViewMode::Never;
    Button* clearButton_ = nullptr;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    AutocorrectionType autocorrection_ = AutocorrectionType::Default;
    AutocapitalizationType autocapitalization_ = AutocapitalizationType::Sentences;
    bool secure_ = false;
    bool editing_ = false;
    bool inBegin_ = false;
    bool inEnd_ = false;
    bool reverting_ = false;
};

}  // namespace ui
