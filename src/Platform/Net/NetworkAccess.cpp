#include "Platform/Net/NetworkAccess.h"

#include "Platform/Core/MainThread.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

#include <cmath>

namespace platform::net {

QNetworkAccessManager& accessManager() {
    YOQUEL_ASSERT_MAIN_THREAD();
    static QPointer<QNetworkAccessManager> manager;
    // Recreated when the application object that owned the previous one is gone.
    if (!manager) manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

bool isTransportError(QNetworkReply::NetworkError error) {
    if (error == QNetworkReply::NoError) return false;
    const int code = static_cast<int>(error);
    // 1-199: connection and proxy level. Protocol failures leave the body incomplete or unreadable.
    return code < 200 || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

qint64 secondsToMs(double seconds) {
    if (!(seconds > 0)) return 0;
    return std::max<qint64>(1, std::llround(seconds * 1000.0));
}

void discardReply(QNetworkReply* reply) {
    if (!reply) return;
    if (reply->isRunning() && reply->error() == QNetworkReply::NoError) reply->abort();
    reply->deleteLater();
}

}  // namespace platform::net
