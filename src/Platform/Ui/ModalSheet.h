#pragma once

#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace ui {

class Button;
class Label;
class Window;

// A button of the block form: its title and what a tap on it does (may be empty).
struct AlertButtonItem {
    QString title;
    std::function<void()> action;
};

// What a modal sheet tells its delegate. All optional.
template <class Sheet>
class ModalSheetDelegate : public DelegateTarget {
public:
    // The user tapped a button.
    virtual void clickedButtonAtIndex(Sheet*, int) {}
    virtual void willPresent(Sheet*) {}
    virtual void didPresent(Sheet*) {}
    virtual void willDismissWithButtonIndex(Sheet*, int) {}
    virtual void didDismissWithButtonIndex(Sheet*, int) {}
};

// The modal sheet under AlertView and ActionSheet: a panel with a title and a button per item, shown
// over a dimmed screen in a window's overlay level (above modal screens). A tap runs, in order, the
// delegate's clickedButtonAtIndex, the item's action and the clicked handler, then the sheet dismisses
// (willDismiss, didDismiss); dismissWithClickedButtonIndex() in code dismisses without the click calls.
// A shown sheet belongs to the window; after dismissal it deletes itself. One never shown belongs to its
// creator.
class ModalSheet : public View {
    Q_OBJECT

public:
    ~ModalSheet() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);

    // Appends a button; answers its index.
    int addButtonWithTitle(const QString& title);
    int addButton(const AlertButtonItem& item);
    QString buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return int(items_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index);
    int firstOtherButtonIndex() const;

    bool isVisible() const { return visible_; }
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    // The button of an index while shown (tests tap it); absent otherwise.
    Button* buttonAtIndex(int index) const;
    // The panel holding the title and the buttons.
    View* panel() const { return panel_; }

protected:
    ModalSheet(const QString& title, const QFont& titleFont);

    static QList<AlertButtonItem> itemsTitled(const QStringList& titles);
    // A white, shadowed, centred, wrapping label of the panel.
    static Label* makeLabel(const QFont& font);

    // Shows in window's overlay level; without a window nothing happens but the warning.
    void present(Window* window, const char* warning);

    // The panel, with whatever it shows besides the title and the buttons; made at the first show.
    virtual View* makePanel() = 0;
    virtual void styleButton(Button* button, int index) = 0;
    // Around entering and leaving the window, after the delegate's will-call.
    virtual void presenting() {}
    virtual void withdrawing() {}

    // The face's delegate and clicked handler; each may delete the sheet.
    virtual void tellWillPresent() = 0;
    virtual void tellDidPresent() = 0;
    virtual void tellClicked(int index) = 0;
    virtual void runClickedHandler(int index) = 0;
    virtual void tellWillDismiss(int index) = 0;
    virtual void tellDidDismiss(int index) = 0;

    Label* titleLabel() const { return titleLabel_; }
    const QList<Button*>& buttons() const { return buttons_; }
    // Shown already: the buttons are made, styled and laid out again for what changed.
    void rebuildButtons();

    QList<AlertButtonItem> items_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;

private:
    void build();
    void tapped(int index);
    void dismiss(int index);

    QString title_;
    QFont titleFont_;
    bool visible_ = false;
    bool dismissing_ = false;
    View* panel_ = nullptr;
    Label* titleLabel_ = nullptr;
    QList<Button*> buttons_;
};

// A modal sheet's typed face: its delegate and clicked handler speak of Face.
template <class Face, class Delegate>
class ModalSheetOf : public ModalSheet {
public:
    Delegate* delegate() const { return delegate_.get(); }
    void setDelegate(Delegate* delegate) { delegate_ = delegate; }

    using ClickedHandler = std::function<void(Face* sheet, int buttonIndex)>;
    void setClickedHandler(ClickedHandler handler) { clicked_ = std::move(handler); }

protected:
    using ModalSheet::ModalSheet;

    void tellWillPresent() override {
        if (Delegate* d = delegate_.get()) d->willPresent(face());
    }
    void tellDidPresent() override {
        if (Delegate* d = delegate_.get()) d->didPresent(face());
    }
    void tellClicked(int index) override {
        if (Delegate* d = delegate_.get()) d->clickedButtonAtIndex(face(), index);
    }
    void runClickedHandler(int index) override {
        // A copy: the handler may replace itself.
        if (const ClickedHandler handler = clicked_) handler(face(), index);
    }
    void tellWillDismiss(int index) override {
        if (Delegate* d = delegate_.get()) d->willDismissWithButtonIndex(face(), index);
    }
    void tellDidDismiss(int index) override {
        if (Delegate* d = delegate_.get()) d->didDismissWithButtonIndex(face(), index);
    }

private:
    Face* face() { return static_cast<Face*>(this); }

    WeakDelegate<Delegate> delegate_;
    ClickedHandler clicked_;
};

}  // namespace ui
