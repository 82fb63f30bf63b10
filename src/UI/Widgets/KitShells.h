#pragma once

#include "Platform/Ui/ActivityIndicatorView.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/View.h"

#include <QList>
#include <QVariantMap>

#include <functional>

// Kit pieces that no screen creates, kept with their behaviour.

// A row of equally wide buttons over a background picture, one per entry of arrItems (the title under
// "Title"); a tap selects the tapped button only.
class HSegment : public ui::View {
    Q_OBJECT

public:
    HSegment(const QRectF& frame, const QList<QVariantMap>& arrItems);
    ~HSegment() override;

    void buttonStatusClear();

    ui::ImageView* backgroundImageView() const { return background_; }
    QList<ui::Button*> buttons() const { return buttons_; }

private:
    ui::ImageView* background_ = nullptr;
    QList<ui::Button*> buttons_;
};

// A rounded panel with a message and a spinner, from its layout.
class LoadingView : public ui::View {
    Q_OBJECT

public:
    // The layout: the panel with its outlets connected.
    static LoadingView* loadFromLayout();
    ~LoadingView() override;

    // YES: clear background; NO: dark grey at 0.9.
    void setTransparent(bool transparent);

    ui::Label* message = nullptr;
    ui::ActivityIndicatorView* activityView = nullptr;

private:
    explicit LoadingView(const QRectF& frame);
};

// An empty shell: it only holds its dismissal callback.
class UIConfirmView {
public:
    UIConfirmView(const QString& title, const QString& message, const QStringList& buttons) {
        Q_UNUSED(title);
        Q_UNUSED(message);
        Q_UNUSED(buttons);
    }
    void dismiss() {}
    std::function<void()> dismissalAction;
};

// An empty shell: showing and placing do nothing.
class TkToast {
public:
    explicit TkToast(const QString& text = QString()) { Q_UNUSED(text); }
    void show() {}
    void setPositionY(qreal y) { Q_UNUSED(y); }
};
