#pragma once

#include "Platform/Ui/Control.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TextEditing.h"
#include "Platform/Ui/WeakDelegate.h"

class QLineEdit;

namespace ui {

class Button;
class TextField;

// What a text field asks and tells while it is edited, besides what every text input asks and tells
// (textDidChange also follows a clear). All optional; the defaults allow everything.
class TextFieldDelegate : public TextInputDelegate<TextField> {
public:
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
};

// A one-line text input: a QLineEdit in a QGraphicsProxyWidget, so desktop input methods (Chinese
// pinyin and the like) compose into it. The kit draws the background, the placeholder, the clear button
// and the left and right views; the editor draws the text and the cursor.
//
// Editing: becomeFirstResponder() (or a tap) asks shouldBeginEditing, focuses the editor, sends
// editing-did-begin and didBeginEditing; resignFirstResponder() asks shouldEndEditing and ends the same
// way. Each user edit goes through shouldChangeCharactersInRange, then editing-changed and textDidChange.
// Setting the text in code calls nothing.
class TextField : public Control, public TextInputTraits, private TextEditingHost {
    Q_OBJECT

public:
    explicit TextField(const QRectF& frame = QRectF());
    ~TextField() override;

    TextFieldDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }

    // Never null: an empty field has the empty text.
    QString text() const { return core_.text(); }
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

    // Input traits, handed to the input method as hints (with those of TextInputTraits).
    AutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(AutocapitalizationType type);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);

    bool isEditing() const { return core_.isEditing(); }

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

    void traitsChanged() override;

private:
    bool editingShouldBegin() override;
    void editingDidBegin() override;
    bool editingShouldEnd() override;
    void editingDidEnd() override;
    bool editShouldChange(const TextEdit& edit) override;
    void editDidChange() override;

    bool shows(TextFieldViewMode mode, bool hasContent) const;
    void returnPressed();
    void clearTapped();
    void applyLook();
    void refreshOverlays();

    WeakDelegate<TextFieldDelegate> delegate_;
    TextEditingCore core_;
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
};

}  // namespace ui
