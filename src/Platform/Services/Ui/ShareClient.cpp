#include "Platform/Services/Ui/ShareClient.h"

#include <QUuid>

#include "Platform/Core/Keychain.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Application.h"

namespace platform::services {

namespace {

// The sharing service keeps its tokens under a keychain service of its own.
const QString kKeychainService = QStringLiteral("ShareClient.authorization");

bool knownService(int service) { return service == ShareClient::SinaWeibo || service == ShareClient::TencentWeibo; }

}  // namespace

ShareClient& ShareClient::shared() {
    static auto* client = new ShareClient();  // lives for the process
    return *client;
}

ShareClient::~ShareClient() { delete panel_.data(); }

void ShareClient::registerApp(const QString& appKey) { appKey_ = appKey; }

void ShareClient::connectSinaWeibo(const QString& appKey, const QString& appSecret, const QString& redirectUri) {
    connectors_.insert(SinaWeibo, Connector{appKey, appSecret, redirectUri});
}

void ShareClient::connectTencentWeibo(const QString& appKey, const QString& appSecret, const QString& redirectUri) {
    connectors_.insert(TencentWeibo, Connector{appKey, appSecret, redirectUri});
}

bool ShareClient::isConnected(int service) const {
    const auto it = connectors_.constFind(service);
    return isRegistered() && it != connectors_.constEnd() && !it->appKey.isEmpty() && !it->appSecret.isEmpty();
}

QString ShareClient::serviceName(int service) {
    switch (service) {
        case SinaWeibo:
            return QStringLiteral("新浪微博");
        case TencentWeibo:
            return QStringLiteral("腾讯微博");
        default:
            return {};
    }
}

QString ShareClient::keychainAccount(int service) { return QStringLiteral("service-%1").arg(service); }

bool ShareClient::hasAuthorized(int service) const {
    if (!knownService(service)) return false;
    const std::optional<QString> token = platform::Keychain::password(kKeychainService, keychainAccount(service));
    return token && !token->isEmpty();
}

void ShareClient::answerLater(const AuthorizeResult& result, int state) {
    if (!result) return;
    platform::main_thread::post([result, state] { result(state); });
}

void ShareClient::authorize(int service, AuthorizeResult result) {
    if (!isConnected(service) || panel_ || !ui::Application::shared().keyWindow()) {
        answerLater(result, AuthorizeFail);
        return;
    }
    const std::weak_ptr<char> alive = life_;
    auto* panel = new ui::AlertView(
        QStringLiteral("%1授权").arg(serviceName(service)),
        QStringLiteral("是否允许此应用使用你的%1帐号分享内容？").arg(serviceName(service)),
        ui::AlertButtonItem{QStringLiteral("取消"), [result] {
                                if (result) result(AuthorizeCancelled);
                            }},
        {ui::AlertButtonItem{QStringLiteral("授权"), [service, result, alive] {
             if (alive.expired()) return;
             const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
             const bool kept = platform::Keychain::setPassword(kKeychainService, keychainAccount(service), token);
             if (result) result(kept ? AuthorizeSuccess : AuthorizeFail);
         }}});
    panel->show();
    if (!panel->isVisible()) {
        delete panel;
        answerLater(result, AuthorizeFail);
        return;
    }
    panel_ = panel;
}

void ShareClient::cancelAuthorize(int service) {
    if (!knownService(service)) return;
    platform::Keychain::remove(kKeychainService, keychainAccount(service));
}

void ShareClient::reset() {
    life_ = std::make_shared<char>(0);
    if (panel_) panel_->dismissWithClickedButtonIndex(panel_->cancelButtonIndex(), false);
    panel_.clear();
    appKey_.clear();
    connectors_.clear();
}

}  // namespace platform::services
