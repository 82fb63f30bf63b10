#include "App/ScreenProtectView.h"

#include <QFont>

#include "App/ApplicationWindow.h"
#include "App/ShellImages.h"
#include "Download/TDownloadQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Service/AppGlobal.h"
#include "Service/SharedFunctions.h"

namespace {

QPointer<ScreenProtectView>& sharedSlot() {
    static QPointer<ScreenProtectView> saver;
    return saver;
}

}  // namespace

ScreenProtectView* ScreenProtectView::sharedProtectView() {
    if (!sharedSlot()) sharedSlot() = new ScreenProtectView();
    return sharedSlot().data();
}

void ScreenProtectView::discardSharedProtectView() {
    delete sharedSlot().data();
    sharedSlot().clear();
}

ScreenProtectView::ScreenProtectView() {
    const QRectF windowBounds = ApplicationWindow::sharedWindow()->bounds();
    setFrame(QRectF(windowBounds.x(), 0, windowBounds.width(), windowBounds.height()));
    setBackgroundColor(Qt::black);

    const ui::Image picture = packageImage(QStringLiteral("下载屏保"));
    const QSizeF size = picture.size();
    const qreal pictureY = (windowBounds.height() - 40 - 20) / 2 - 80;
    pictureView_ = new ui::ImageView(QRectF((windowBounds.width() - size.width()) / 2, pictureY, size.width(), size.height()));
    pictureView_->setImage(picture);
    addSubview(pictureView_);

    speedLabel_ = new ui::Label(QRectF(0, pictureY + size.height() + 20, windowBounds.width(), 40));
    QFont font = speedLabel_->font();
    font.setPointSizeF(24);
    speedLabel_->setFont(font);
    speedLabel_->setTextColor(QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3));
    speedLabel_->setTextAlignment(ui::TextAlignment::Center);
    speedLabel_->setBackgroundColor(Qt::transparent);
    addSubview(speedLabel_);
}

ScreenProtectView::~ScreenProtectView() { timer_.invalidate(); }

void ScreenProtectView::startProctect() {
    if (timer_.isValid()) return;
    timer_.start(kTickMs, true, [this] { onTimer(); }, platform::RunLoopMode::Default);
}

void ScreenProtectView::onTimer() {
    if (AppGlobal::getBackground()) return;
    std::uint64_t speed = 0;
    const int running = TDownloadQueue::sharedQueue().currentDownloadingSpeed(&speed);
    if (running < 1) {
        timeCount_ = 0;
        dismissProtect();
        return;
    }
    ++timeCount_;
    if (timeCount_ == kIdleTicks) showProtect();
    if (timeCount_ >= kIdleTicks) speedLabel_->setText(formatByteSpeed(speed));
}

void ScreenProtectView::showProtect() {
    ApplicationWindow* window = ApplicationWindow::sharedWindow();
    window->addSubview(this);
    window->bringSubviewToFront(this);
    ui::Application::shared().setIdleTimerDisabled(true);
    ui::Application::shared().setStatusBarHidden(true);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kShowProtectNotification));
}

void ScreenProtectView::dismissProtect() {
    if (!window()) return;
    ui::Application::shared().setStatusBarHidden(false);
    removeFromSuperview();
    ui::Application::shared().setIdleTimerDisabled(false);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kHideProtectNotification));
}

void ScreenProtectView::touchesBegan(const ui::TouchSet& touches, ui::Event* event) {
    Q_UNUSED(touches);
    Q_UNUSED(event);
    dismissProtect();
}
