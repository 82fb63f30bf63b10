#include "Platform/Net/UrlConnection.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "Platform/Core/Scheduler.h"
#include "Platform/Net/NetworkAccess.h"

namespace platform {

struct UrlConnection::Impl {
    Impl(UrlConnection& owner, const QUrl& u, UrlConnectionDelegate* del) : q(owner), url(u), delegate(del) {}
    ~Impl() { stop(); }

    UrlConnection& q;
    QUrl url;
    UrlConnectionDelegate* delegate;
    QList<QPair<QByteArray, QByteArray>> headers;
    double idleTimeOutSeconds = kDefaultIdleTimeOutSeconds;
    qint64 readBufferSize = 0;

    // Expires with this object: a handler whose delegate call deleted the connection stops at once.
    std::shared_ptr<char> life = std::make_shared<char>();
    quint64 generation = 0;  // bumped by every start and stop; older handlers and timers see a mismatch
    bool running = false;
    bool responded = false;
    QPointer<QNetworkReply> reply;
    QList<QMetaObject::Connection> connections;
    TimerId idleTimer = 0;
    qint64 lastActivityMs = 0;

    int status = 0;
    QList<QNetworkReply::RawHeaderPair> responseHeaders;
    qint64 expectedLength = -1;

    // True while this object lives and the run of `gen` is still current.
    static bool current(const std::weak_ptr<char>& alive, Impl* self, quint64 gen) {
        return !alive.expired() && self->generation == gen && self->running;
    }

    void start();
    void stop();
    void scheduleIdleCheck(qint64 inMs);
    void onIdleCheck(quint64 gen);
    // False when the connection went away or stopped meanwhile. Until the reply ends, a redirect that Qt
    // is about to follow is not the response.
    bool deliverResponse(quint64 gen, bool final = false);
    void onReadyRead(quint64 gen);
    void onFinished(quint64 gen);
    void fail(const QString& message);
};

void UrlConnection::Impl::start() {
    if (running) return;
    ++generation;
    running = true;
    responded = false;
    status = 0;
    responseHeaders.clear();
    expectedLength = -1;

    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // Identity: the bytes arrive as the server sent them, so lengths and ranges match the file.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply = net::accessManager().get(request);
    if (readBufferSize > 0) reply->setReadBufferSize(readBufferSize);

    const quint64 gen = generation;
    const std::weak_ptr<char> alive = life;
    connections << QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, alive, gen] {
        if (current(alive, this, gen)) deliverResponse(gen);
    });
    connections << QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, alive, gen] {
        if (current(alive, this, gen)) onReadyRead(gen);
    });
    connections << QObject::connect(reply, &QNetworkReply::finished, reply, [this, alive, gen] {
        if (current(alive, this, gen)) onFinished(gen);
    });

    lastActivityMs = Scheduler::shared().nowMs();
    if (const qint64 ms = net::secondsToMs(idleTimeOutSeconds); ms > 0) scheduleIdleCheck(ms);
}

void UrlConnection::Impl::stop() {
    ++generation;
    running = false;
    if (idleTimer) Scheduler::shared().cancel(idleTimer);
    idleTimer = 0;
    for (const auto& c : connections) QObject::disconnect(c);
    connections.clear();
    if (QNetworkReply* r = reply.data()) {
        reply = nullptr;
        if (r->isRunning()) r->abort();
        r->deleteLater();
    }
}

void UrlConnection::Impl::scheduleIdleCheck(qint64 inMs) {
    const quint64 gen = generation;
    const std::weak_ptr<char> alive = life;
    idleTimer = Scheduler::shared().schedule(
        inMs,
        [this, alive, gen] {
            if (alive.expired()) return;
            if (generation == gen) idleTimer = 0;  // this one-shot timer has fired
            if (current(alive, this, gen)) onIdleCheck(gen);
        },
        RunLoopMode::Common);
}

void UrlConnection::Impl::onIdleCheck(quint64) {
    // Data resets nothing but the time stamp; the check reschedules itself for the rest of the period.
    const qint64 limit = net::secondsToMs(idleTimeOutSeconds);
    const qint64 idle = Scheduler::shared().nowMs() - lastActivityMs;
    if (idle < limit) {
        scheduleIdleCheck(limit - idle);
        return;
    }
    fail(QStringLiteral("The connection timed out"));
}

bool UrlConnection::Impl::deliverResponse(quint64 gen, bool final) {
    if (responded) return true;
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid()) return true;  // no answer yet
    const int value = code.toInt();
    const bool redirect = value >= 300 && value < 400 && !reply->rawHeader("Location").isEmpty();
    if (redirect && !final) return true;
    responded = true;
    status = value;
    responseHeaders = reply->rawHeaderPairs();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    expectedLength = length.isValid() ? length.toLongLong() : -1;
    lastActivityMs = Scheduler::shared().nowMs();

    const std::weak_ptr<char> alive = life;
    if (delegate) delegate->connectionDidReceiveResponse(q);
    return current(alive, this, gen);
}

void UrlConnection::Impl::onReadyRead(quint64 gen) {
    if (!deliverResponse(gen)) return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    lastActivityMs = Scheduler::shared().nowMs();
    if (delegate) delegate->connectionDidReceiveData(q, chunk);
}

void UrlConnection::Impl::onFinished(quint64 gen) {
    if (!deliverResponse(gen, true)) return;
    if (reply->bytesAvailable() > 0) {
        const std::weak_ptr<char> alive = life;
        onReadyRead(gen);
        if (!current(alive, this, gen)) return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QString message = reply->errorString();
    // An answer with a status outside 2xx is still a finished load; the caller judges the status.
    const bool answered = responded && !net::isTransportError(error);
    if (error != QNetworkReply::NoError && !answered) {
        fail(message);
        return;
    }
    stop();
    if (delegate) delegate->connectionDidFinishLoading(q);
}

void UrlConnection::Impl::fail(const QString& message) {
    stop();
    if (delegate) delegate->connectionDidFail(q, message);
}

UrlConnection::UrlConnection(const QUrl& url, UrlConnectionDelegate* delegate)
    : d(std::make_unique<Impl>(*this, url, delegate)) {}

UrlConnection::~UrlConnection() = default;

void UrlConnection::setHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& header : d->headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    d->headers.append({name, value});
}

void UrlConnection::setIdleTimeOutSeconds(double seconds) {
    d->idleTimeOutSeconds = seconds;
}
void UrlConnection::setReadBufferSize(qint64 bytes) { d->readBufferSize = bytes; }

void UrlConnection::start() {
    d->start();
}
void UrlConnection::cancel() {
    d->stop();
}

const QUrl& UrlConnection::url() const {
    return d->url;
}
bool UrlConnection::isRunning() const {
    return d->running;
}
int UrlConnection::statusCode() const {
    return d->status;
}

QByteArray UrlConnection::responseHeader(const QByteArray& name) const {
    for (const auto& [key, value] : d->responseHeaders) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

qint64 UrlConnection::expectedContentLength() const {
    return d->expectedLength;
}

}  // namespace platform
