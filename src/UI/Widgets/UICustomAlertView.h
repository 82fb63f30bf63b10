#pragma once

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/ActivityIndicatorView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/View.h"

#include <QPointer>

// A small dark panel centred on the screen that zooms in over the key window, with a text.
class UICustomAlertView : public ui::View {
    Q_OBJECT

public:
    static constexpr double kZoomSeconds = 0.25;
    static constexpr int kAutoHideDelayMs = 1000;

    UICustomAlertView();
    ~UICustomAlertView() override;

    // Nothing when it is already in a window; else in front of every screen of the key window, also those
    // added later, with a zoom from 0.01.
    void show();
    // Gone at once (the zoom out is set up but the panel leaves the window in the same step).
    void hide();
    // show, and hide one second after the zoom in ended.
    void showAsAutoHide();
    // A new panel with the text, shown and hidden that way; it discards itself when hidden.
    static UICustomAlertView* showAlert(const QString& text, bool animated);

    ui::View* centerMaskView() const { return centerMaskView_; }
    ui::Label* descriptionLabel() const { return descriptionLabel_; }

private:
    ui::View* centerMaskView_ = nullptr;
    ui::Label* descriptionLabel_ = nullptr;
    platform::Timer autoHide_;
    bool discardWhenHidden_ = false;
};

// The shared busy panel with a spinner.
class UIShowBusyView : public UICustomAlertView {
    Q_OBJECT

public:
    UIShowBusyView();
    ~UIShowBusyView() override;

    // The one busy panel, made on first use, then shown.
    static void show();
    static void showMessage(const QString& message);
    // Empties the text and hides the panel; nothing before the first show.
    static void hide();
    // The panel, when one was made (and still exists).
    static UIShowBusyView* sharedBusyView();

    ui::ActivityIndicatorView* spinner() const { return spinner_; }

private:
    ui::ActivityIndicatorView* spinner_ = nullptr;
};
