#include "App/LoadingViewController.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "App/ShellImages.h"
#include "Lottery/LotteryCenter.h"
#include "Lottery/LotteryRequests.h"
#include "Platform/Core/Values.h"
#include "Platform/Ui/ActivityIndicatorView.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"

namespace {

QJsonObject decodeReply(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

}  // namespace

LoadingViewController::LoadingViewController() = default;

LoadingViewController::~LoadingViewController() {
    if (request_) request_->clearDelegatesAndCancel();
    delegate_ = nullptr;
}

void LoadingViewController::loadView() {
    const QSizeF screen = ui::Window::mainScreenSize();
    auto* imageView = new ui::ImageView(QRectF(QPointF(0, 0), screen));
    const bool tall = screen.height() > ui::kScreenHeight;
    imageView->setImage(packageImage(tall ? QStringLiteral("Default-568h") : QStringLiteral("Default")));
    imageView->setContentMode(ui::ContentMode::Bottom);
    imageView->setUserInteractionEnabled(true);
    setView(imageView);
}

void LoadingViewController::viewDidLoad() {
    auto* spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setCenter(view()->bounds().center());
    spinner->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                 ui::FlexibleBottomMargin);
    view()->addSubview(spinner);
    spinner->startAnimating();
}

void LoadingViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
}

void LoadingViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    checkLotteryStatus();
}

void LoadingViewController::send(std::shared_ptr<platform::HttpRequest> request, int tag) {
    request->setTag(tag);
    request->setDelegate(this);
    request_ = request;
    request->startAsynchronous();
}

void LoadingViewController::checkLotteryStatus() {
    if (request_) return;
    send(lottery::activityStatusRequest(), kTagActivityStatus);
}

void LoadingViewController::downloadUserInformation() {
    send(lottery::playerInformationRequest(), kTagPlayerInformation);
}

void LoadingViewController::downloadPrizeList() { send(lottery::prizeListRequest(), kTagPrizeList); }

void LoadingViewController::requestFinished(platform::HttpRequest& request) {
    const int tag = request.tag();
    const QJsonObject reply = decodeReply(request.responseData());
    request_.reset();
    if (!isStatusSuccess(reply)) {
        finishWithoutLottery();
        return;
    }
    switch (tag) {
        case kTagActivityStatus:
            if (platform::values::jsonInt(reply.value(QStringLiteral("data"))) == 1) {
                downloadUserInformation();
            } else {
                finishWithoutLottery();
            }
            break;
        case kTagPlayerInformation:
            LotteryCenter::instance().installPlayerReply(reply);
            LotteryCenter::setGameStatus(true);
            finishWithLottery();
            break;
        case kTagPrizeList:
            LotteryCenter::instance().setPrizeList(reply.value(QStringLiteral("data")));
            finishWithLottery();
            break;
        default:
            break;
    }
}

void LoadingViewController::requestFailed(platform::HttpRequest& request) {
    Q_UNUSED(request);
    request_.reset();
    finishWithoutLottery();
}

void LoadingViewController::callBack() {
    if (LoadingViewControllerDelegate* target = delegate_.get()) target->systemDidLoading();
}

void LoadingViewController::finishWithoutLottery() {
    LotteryCenter::setGameStatus(false);
    callBack();
}

void LoadingViewController::finishWithLottery() {
    callBack();
    // The callback has installed the root the lottery is presented over (and released this screen).
    LotteryCenter::appearLottery();
}
