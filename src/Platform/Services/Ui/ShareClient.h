#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/View.h"

namespace platform::services {

// Stand-in for the social-sharing service client: the application registers with its key and connects
// the two weibo services with theirs; a service is authorised after the user agreed in an in-window
// consent panel, and the authorisation is kept in the keychain until it is cancelled. Main thread.
class ShareClient : public QObject {
    Q_OBJECT

public:
    enum Service { SinaWeibo = 1, TencentWeibo = 2 };
    enum AuthorizeState { AuthorizeSuccess = 1, AuthorizeFail = 2, AuthorizeCancelled = 3 };
    using AuthorizeResult = std::function<void(int state)>;

    static ShareClient& shared();

    void registerApp(const QString& appKey);
    void connectSinaWeibo(const QString& appKey, const QString& appSecret, const QString& redirectUri);
    void connectTencentWeibo(const QString& appKey, const QString& appSecret, const QString& redirectUri);
    bool isRegistered() const { return !appKey_.isEmpty(); }
    bool isConnected(int service) const;

    bool hasAuthorized(int service) const;
    // Asks the user in the key window; the result comes later, on the main thread: success once the
    // user agreed and it is kept, cancelled when the user declined, failure when the service is not
    // connected, there is no window to ask in, or it could not be kept. One question at a time (a second
    // one fails).
    void authorize(int service, AuthorizeResult result);
    void cancelAuthorize(int service);

    // The consent panel on screen, or absent.
    ui::AlertView* consentPanel() const { return panel_.data(); }

    // The service's name as the panel shows it.
    static QString serviceName(int service);

    // Tests: forgets registration and connections (not the kept authorisations).
    void reset();

    ShareClient() = default;
    ~ShareClient() override;

private:
    struct Connector {
        QString appKey;
        QString appSecret;
        QString redirectUri;
    };
    static QString keychainAccount(int service);
    void answerLater(const AuthorizeResult& result, int state);

    QString appKey_;
    QHash<int, Connector> connectors_;
    QPointer<ui::AlertView> panel_;
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

}  // namespace platform::services
