#pragma once

#include <QNetworkReply>

class QNetworkAccessManager;

namespace platform::net {

// The one access manager of the process, on the main thread (made on first use, owned by the application
// object). Main thread only.
QNetworkAccessManager& accessManager();

// Whether an error means no complete HTTP answer came (refused, reset, time-out, broken body ...), as
// opposed to the error Qt reports for an answer whose status lies outside 2xx.
bool isTransportError(QNetworkReply::NetworkError error);

// Lets go of a reply for good: it is aborted while it still runs without an error (one that reported an
// error already would report another), then deleted on a later turn. Null is ignored.
void discardReply(QNetworkReply* reply);

// Integer milliseconds of a time-out in seconds; 0 or less means none.
qint64 secondsToMs(double seconds);

}  // namespace platform::net
