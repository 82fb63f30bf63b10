#include "Platform/Services/Ui/ShareClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Application.h"

namespace platform::services {

namespace {

// The sharing service keeps its tokens under a keychain service of its own.
const QString kKeychainService = QStringLiteral("ShareClient.authorization");

bool knownService(int service) { return service == ShareClient::SinaWeibo || service == ShareClient::TencentWeibo; }

// Only the answer of a post the service took counts as a share: a JSON object naming the new post's id.
// An empty body, an HTML page or any other shape (a proxy's or a login page's 200) is a failure.
// The reply names the post it made (an empty object or another shape does not).
bool tookThePost(const QJsonObject& reply) {
    const QJsonValue id = reply.value(QStringLiteral("id"));
    return (id.isDouble() && id.toDouble() > 0) || (id.isString() && !id.toString().trimmed().isEmpty());
}

}  // namespace

ShareClient& ShareClient::shared() {
    static auto* client = new ShareClient();  // lives for the process
    return *client;
}

ShareClient::~ShareClient() { delete panel_.data(); }

void ShareClient::registerApp(const QString& appKey) {
    YOQUEL_ASSERT_MAIN_THREAD();
    appKey_ = appKey;
}

void ShareClient::connectSinaWeibo(const QString& appKey, const QString& appSecret, const QString& redirectUri) {
    YOQUEL_ASSERT_MAIN_THREAD();
    connectors_.insert(SinaWeibo, Connector{appKey, appSecret, redirectUri});
}

void ShareClient::connectTencentWeibo(const QString& appKey, const QString& appSecret, const QString& redirectUri) {
    YOQUEL_ASSERT_MAIN_THREAD();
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
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!isConnected(service) || panel_ || !ui::Application::shared().keyWindow()) {
        answerLater(result, AuthorizeFail);
        return;
    }
    const platform::LifetimeWatcher alive = life_.watch();
    auto* panel = new ui::AlertView(
        QStringLiteral("%1授权").arg(serviceName(service)),
        QStringLiteral("是否允许此应用使用你的%1帐号分享内容？").arg(serviceName(service)),
        ui::AlertButtonItem{QStringLiteral("取消"), [result] {
                                if (result) result(AuthorizeCancelled);
                            }},
        {ui::AlertButtonItem{QStringLiteral("授权"), [service, result, alive] {
             if (!alive) return;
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
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!knownService(service)) return;
    platform::Keychain::remove(kKeychainService, keychainAccount(service));
}

ShareContent ShareClient::content(const QString& text, const QString& defaultText, const QString& image,
                                  const QString& title, const QString& url, const QString& description,
                                  int mediaType) {
    return ShareContent{text, defaultText, image, title, url, description, mediaType};
}

QUrl ShareClient::shareAddress(int service) const {
    const auto it = shareAddresses_.constFind(service);
    if (it != shareAddresses_.constEnd()) return *it;
    const QString path = service == SinaWeibo ? QStringLiteral("/share/sina") : QStringLiteral("/share/tencent");
    return QUrl(QStringLiteral("http://") + platform::build::apiHost() + path);
}

void ShareClient::setShareAddress(int service, const QUrl& address) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (address.isEmpty())
        shareAddresses_.remove(service);
    else
        shareAddresses_.insert(service, address);
}

void ShareClient::shareContent(const ShareContent& content, int service, ShareResult result) {
    YOQUEL_ASSERT_MAIN_THREAD();
    const auto answer = [result](int state, int code, const QString& why) {
        if (!result) return;
        const ShareResponse response{state, code, why};
        platform::main_thread::post([result, response] { result(response); });
    };
    if (!knownService(service) || !isConnected(service)) {
        answer(ShareFail, -1, QStringLiteral("service not connected"));
        return;
    }
    if (!hasAuthorized(service)) {
        answer(ShareFail, -1, QStringLiteral("not authorised"));
        return;
    }
    const QString text = content.content.isEmpty() ? content.defaultContent : content.content;
    auto request = platform::HttpRequest::formPost(shareAddress(service));
    request->addPostValue(QStringLiteral("appkey"), connectors_.value(service).appKey);
    request->addPostValue(QStringLiteral("status"), text);
    if (!content.image.isEmpty()) request->addPostValue(QStringLiteral("pic"), content.image);
    if (!content.title.isEmpty()) request->addPostValue(QStringLiteral("title"), content.title);
    if (!content.url.isEmpty()) request->addPostValue(QStringLiteral("url"), content.url);
    if (!content.description.isEmpty()) request->addPostValue(QStringLiteral("description"), content.description);
    request->addPostValue(QStringLiteral("type"), QString::number(content.mediaType));
    // The service answers {"id": ...} when it took the post, {"error_code": n, "error": "..."} when not.
    const auto codeOf = [](const QJsonObject& reply, int fallback) {
        const int code = reply.value(QStringLiteral("error_code")).toInt(0);
        return std::make_pair(code != 0 ? code : fallback, reply.value(QStringLiteral("error")).toString());
    };
    request->setCompletionBlock([result, codeOf](platform::HttpRequest& r) {
        if (!result) return;
        const QJsonObject reply = QJsonDocument::fromJson(r.responseData()).object();
        const auto [code, why] = codeOf(reply, 0);
        if (code != 0)
            result(ShareResponse{ShareFail, code, why});
        else if (!tookThePost(reply))
            result(ShareResponse{ShareFail, -1, QStringLiteral("unexpected reply")});
        else
            result(ShareResponse{ShareSuccess, 0, {}});
    });
    request->setFailedBlock([result, codeOf](platform::HttpRequest& r) {
        if (!result) return;
        const int status = r.error() == platform::HttpError::HttpStatus ? r.responseStatusCode() : -1;
        const auto [code, why] = codeOf(QJsonDocument::fromJson(r.responseData()).object(), status);
        result(ShareResponse{ShareFail, code, why.isEmpty() ? r.errorString() : why});
    });
    request->startAsynchronous();
}

void ShareClient::reset() {
    YOQUEL_ASSERT_MAIN_THREAD();
    life_.renew();
    if (panel_) panel_->dismissWithClickedButtonIndex(panel_->cancelButtonIndex(), false);
    panel_.clear();
    shareAddresses_.clear();
    appKey_.clear();
    connectors_.clear();
}

}  // namespace platform::services
