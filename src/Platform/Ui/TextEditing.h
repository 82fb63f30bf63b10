#pragma once

#include "Platform/Ui/TextInput.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>

class QColor;
class QFont;
class QGraphicsProxyWidget;
class QPointF;
class QRectF;
class QWidget;

namespace ui {

class View;

// The questions and news every text input gives its delegate; the input's own delegate adds the rest.
// All optional; the defaults allow everything.
template <class Input>
class TextInputDelegate : public DelegateTarget {
public:
    virtual bool shouldBeginEditing(Input*) { return true; }
    virtual void didBeginEditing(Input*) {}
    virtual bool shouldEndEditing(Input*) { return true; }
    virtual void didEndEditing(Input*) {}
    // After each accepted edit by the user.
    virtual void textDidChange(Input*) {}
};

// The input traits both inputs take; an input adds the ones only it has.
class TextInputTraits {
public:
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type);
    AutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(AutocorrectionType type);

protected:
    TextInputTraits() = default;
    ~TextInputTraits() = default;
    // After any change of a trait.
    virtual void traitsChanged() = 0;

    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    AutocorrectionType autocorrection_ = AutocorrectionType::Default;
    AutocapitalizationType autocapitalization_ = AutocapitalizationType::Sentences;
    bool secure_ = false;

    friend class TextEditingCore;
};

// What the editing core asks of the input it serves at each step. The questions are the delegate's (yes
// without one); the did-calls come after the core's part of a step and hold the input's own updates, its
// events and the delegate's news. Any of them may delete the input; the core then touches nothing more.
class TextEditingHost {
public:
    virtual bool editingShouldBegin() = 0;
    virtual void editingDidBegin() = 0;
    virtual bool editingShouldEnd() = 0;
    virtual void editingDidEnd() = 0;
    virtual bool editShouldChange(const TextEdit& edit) = 0;
    virtual void editDidChange() = 0;

protected:
    ~TextEditingHost() = default;
};

// The editing behind TextField and TextView: one of Qt's editors in a QGraphicsProxyWidget on the view
// (so desktop input methods compose into it), first responder with the delegate's questions around it,
// and each edit by the user turned into one UTF-16 replacement the delegate may refuse. The text it keeps
// is the input's text; text set in code reaches the editor without counting as an edit.
class TextEditingCore {
public:
    enum class Lines { One, Many };

    // The editor and its proxy live on view; host is the input (usually view itself).
    TextEditingCore(View* view, TextEditingHost* host, Lines lines);
    ~TextEditingCore();
    TextEditingCore(const TextEditingCore&) = delete;
    TextEditingCore& operator=(const TextEditingCore&) = delete;

    QWidget* editor() const;
    QGraphicsProxyWidget* proxy() const { return proxy_; }

    // Never null.
    const QString& text() const { return text_; }
    // Answers whether the editor's text had to change.
    bool setText(const QString& text);
    bool isEditing() const { return editing_; }

    // Runs change with the editor's news of edits ignored.
    template <class Change>
    void quietly(Change&& change) {
        const bool was = quiet_;
        quiet_ = true;
        change();
        quiet_ = was;
    }

    void applyTraits(const TextInputTraits& traits);
    // The editor draws the text in this font and colour on nothing: the view draws the background.
    void applyLook(const QFont& font, const QColor& color);
    // Where the editor stands, in the view's bounds coordinates.
    void placeEditor(const QRectF& rect);

    // The input's becomeFirstResponder and resignFirstResponder.
    bool begin();
    bool end();
    // A tap on the input, in the editor's coordinates: begins editing, or places the caret when nothing
    // is selected.
    void tapAt(const QPointF& point);

private:
    class Driver;
    class LineDriver;
    class PlainDriver;

    void userEdited();
    void keysMovedTo(QWidget* now);

    View* view_;
    TextEditingHost* host_;
    std::unique_ptr<Driver> driver_;  // the editor, as the core drives it
    QGraphicsProxyWidget* proxy_ = nullptr;
    QPointer<QWidget> editor_;
    QMetaObject::Connection keysWatch_;
    QString text_ = QLatin1String("");
    bool editing_ = false;
    bool inBegin_ = false;
    bool inEnd_ = false;
    bool quiet_ = false;
};

}  // namespace ui
