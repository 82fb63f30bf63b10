#pragma once

#include "Platform/Ui/Label.h"
#include "Platform/Ui/TextEditing.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

class QPlainTextEdit;

namespace ui {

class TextView;

// What a text view asks and tells while it is edited, besides what every text input asks and tells.
// All optional; the defaults allow everything.
class TextViewDelegate : public TextInputDelegate<TextView> {
public:
    // An edit by the user, range in UTF-16 code units of the text before it (the return key replaces
    // with "\n"). Refusing undoes the edit.
    virtual bool shouldChangeTextInRange(TextView* textView, TextRange range, const QString& replacement) {
        Q_UNUSED(textView);
        Q_UNUSED(range);
        Q_UNUSED(replacement);
        return true;
    }
};

// A multi-line text input: a QPlainTextEdit in a QGraphicsProxyWidget (input methods compose into it),
// scrolling its own text. First responder and delegate calls as TextField's; setting the text in code
// calls nothing. White background, like the phone's.
class TextView : public View, public TextInputTraits, private TextEditingHost {
    Q_OBJECT

public:
    explicit TextView(const QRectF& frame = QRectF());
    ~TextView() override;

    TextViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TextViewDelegate* delegate) { delegate_ = delegate; }

    // Never null.
    QString text() const { return core_.text(); }
    void setText(const QString& text);
    bool hasText() const { return !text().isEmpty(); }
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

    bool isEditing() const { return core_.isEditing(); }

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
    void traitsChanged() override;

private:
    bool editingShouldBegin() override;
    void editingDidBegin() override;
    bool editingShouldEnd() override;
    void editingDidEnd() override;
    bool editShouldChange(const TextEdit& edit) override;
    void editDidChange() override;

    void applyLook();

    WeakDelegate<TextViewDelegate> delegate_;
    TextEditingCore core_;
    QFont font_;
    QColor textColor_ = Qt::black;
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
};

}  // namespace ui
