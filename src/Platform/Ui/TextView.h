#pragma once

#include "Platform/Ui/Label.h"
#include "Platform/Ui/TextInput.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QPointer>

class QGraphicsProxyWidget;
class QPlainTextEdit;

namespace ui {

class TextView;

// What a text view asks and tells while it is edited. All optional; the defaults allow everything.
class TextViewDelegate : public DelegateTarget {
public:
    virtual bool shouldBeginEditing(TextView* textView) {
        Q_UNUSED(textView);
        return true;
    }
    virtual void didBeginEditing(TextView* textView) { Q_UNUSED(textView); }
    virtual bool shouldEndEditing(TextView* textView) {
        Q_UNUSED(textView);
        return true;
    }
    virtual void didEndEditing(TextView* textView) { Q_UNUSED(textView); }
    // An edit by the user, range in UTF-16 code units of the text before it (the return key replaces
    // with "\n"). Refusing undoes the edit.
    virtual bool shouldChangeTextInRange(TextView* textView, TextRange range, const QString& replacement) {
        Q_UNUSED(textView);
        Q_UNUSED(range);
        Q_UNUSED(replacement);
        return true;
    }
    // After each accepted edit by the user.
    virtual void textDidChange(TextView* textView) { Q_UNUSED(textView); }
};

// A multi-line text input: a QPlainTextEdit in a QGraphicsProxyWidget (input methods compose into it),
// scrolling its own text. First responder and delegate calls as TextField's; setting the text in code
// calls nothing. White background, like the phone's.
class TextView : public View {
    Q_OBJECT

public:
    explicit TextView(const QRectF& frame = QRectF());
    ~TextView() override;

    TextViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TextViewDelegate* delegate) { delegate_ = delegate; }

    // Never null.
    QString text() const { return text_; }
    void setText(const QString& text);
    bool hasText() const { return !text_.isEmpty(); }
    // Default: the system font at 17 pt.
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);

    // The selection (or the cursor, with length 0), UTF-16 code units.
    TextRange selectedRange() const;
    void setSelectedRange(TextRange range);

    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type);
    AutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(AutocorrectionType type);

    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // The editor widget (tests type into it).
    QPlainTextEdit* editor() const;

    void layoutSubviews() override;
    void touchesEnded(const TouchSet& touches, Event* event) override;

protected:
    void boundsSizeChanged(const QSizeF& oldSize) override;
    // Leaving the window ends editing.
    void didMoveToWindow() override;

private:
    void userEdited();
    void applyLook();
    void applyTraits();
    void placeEditor();

    WeakDelegate<TextViewDelegate> delegate_;
    QGraphicsProxyWidget* proxy_ = nullptr;
    QPointer<QPlainTextEdit> editor_;
    QString text_ = QLatin1String("");
    QFont font_;
    QColor textColor_ = Qt::black;
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    AutocorrectionType autocorrection_ = AutocorrectionType::Default;
    bool editing_ = false;
    bool inBegin_ = false;
    bool inEnd_ = false;
    bool reverting_ = false;
};

}  // namespace ui
