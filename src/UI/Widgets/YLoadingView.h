#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/View.h"

#include <QList>

// The animated loading picture with a prompt under it; while the device is offline it shows the
// no-network picture instead. The network state is one process-wide flag, taken at creation and on every
// reachability change, and read at the next start or stop.
class YLoadingView : public ui::View {
    Q_OBJECT

public:
    static constexpr int kFrameCount = 45;
    static constexpr double kAnimationSeconds = 3.0;

    explicit YLoadingView(const QRectF& frame = QRectF());
    ~YLoadingView() override;

    void animalStart();
    void animalStop();
    bool isAninal() const;

    ui::Label* prompt() const { return prompt_; }
    ui::ImageView* animalView() const { return animalView_; }
    ui::View* notWorkView() const { return notWorkView_; }
    ui::ImageView* bgView() const { return bgView_; }
    // The animation's frames: held only while it runs.
    const QList<ui::Image>& arrImages() const { return arrImages_; }

    // The shared flag: whether the network was reachable at the last check.
    static bool networkReachableAtLastCheck();

private:
    void holdFrames(bool hold);

    QList<ui::Image> arrImages_;
    ui::ImageView* animalView_ = nullptr;
    ui::View* notWorkView_ = nullptr;
    ui::ImageView* bgView_ = nullptr;
    ui::Label* prompt_ = nullptr;
    platform::NotificationObserver networkObserver_;
};
