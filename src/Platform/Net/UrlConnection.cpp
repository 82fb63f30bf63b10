#include "Platform/Net/UrlConnection.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "Platform/Core/LifetimeToken.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/HttpResponseReader.h"
#include "Platform/Net/NetworkAccess.h"

namespace platform {

namespace {

// Buffers kept for reuse per connection; a delegate holding more than this gets fresh ones.
constexpr std::size_t kMaxReusableChunks = 16;
// Chunk size when buffers are not reused: chunks are then copies of exactly what arrived.
constexpr qint64 kPlainChunkBytes = 64 * 1024;
// Bytes read per wake-up before the event loop gets its turn again (timers, the screen), and the time it
// may take: on loopback a read also runs the sender's side of the transfer, and on a busy machine a MiB
// can then take well over a frame. Reads are sliced so the time is looked at between them.
constexpr qint64 kReadBudgetBytes = 1024 * 1024;
constexpr std::chrono::milliseconds kReadTimeBudget{4};
constexpr qint64 kReadSliceBytes = 256 * 1024;
constexpr int kMaxRedirects = 50;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Plain http without a proxy, credentials or transport-security upgrade goes over a socket of the
// connection's own: every byte is copied once from the kernel into the chunk the delegate gets, where the
// access manager copies it three times on two threads. Everything else goes through the access manager.
bool isDirect(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) return false;
    if (url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty()) return false;
    QNetworkAccessManager& manager = net::accessManager();
    if (manager.isStrictTransportSecurityEnabled() || manager.proxyFactory()) return false;
    const QNetworkProxy::ProxyType own = manager.proxy().type();
    if (own != QNetworkProxy::DefaultProxy && own != QNetworkProxy::NoProxy) return false;
    if (own == QNetworkProxy::DefaultProxy) {
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
        for (const QNetworkProxy& p : proxies) {
            if (p.type() != QNetworkProxy::NoProxy && p.type() != QNetworkProxy::DefaultProxy) return false;
        }
    }
    return true;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

struct UrlConnection::Impl {
    Impl(UrlConnection& owner, const QUrl& u, UrlConnectionDelegate* del) : q(owner), url(u), delegate(del) {}
    ~Impl() { stop(); }

    UrlConnection& q;
    QUrl url;
    UrlConnectionDelegate* delegate;
    QList<QPair<QByteArray, QByteArray>> headers;
    double idleTimeOutSeconds = kDefaultIdleTimeOutSeconds;
    bool handlesCookies = true;
    qint64 redirectDeadlineMs = 0;  // set by the first redirect; 0 before
    qint64 readBufferSize = 0;
    qint64 reusableChunkSize = 0;
    std::vector<QByteArray> chunkBuffers;

    // Expires with this object: a handler whose delegate call deleted the connection stops at once.
    LifetimeToken life;
    quint64 generation = 0;  // bumped by every start and stop; older handlers and timers see a mismatch
    bool running = false;
    bool responded = false;
    TimerId idleTimer = 0;
    qint64 lastActivityMs = 0;
    // The delegate asked to take no more for now: nothing is read, and waiting does not count as idle.
    bool paused = false;
    bool finishDeferred = false;  // the reply ended while paused
    // When the running wake-up's reads give the event loop its turn back.
    std::chrono::steady_clock::time_point readDeadline;
    bool readTimeIsUp() const { return std::chrono::steady_clock::now() >= readDeadline; }

    int status = 0;
    QList<QNetworkReply::RawHeaderPair> responseHeaders;
    qint64 expectedLength = -1;

    // Through the access manager.
    QPointer<QNetworkReply> reply;
    QList<QMetaObject::Connection> connections;

    // Over a socket of its own (plain http).
    enum class Phase { Idle, Connecting, Sending, Head, Body };
    Phase phase = Phase::Idle;
    QUrl currentUrl;  // the address asked now, after redirects
    int redirects = 0;
    QObject* context = nullptr;  // receiver of queued calls and host look-ups; goes with the socket
    int lookupId = -1;
    QList<QHostAddress> addresses;
    qsizetype nextAddress = 0;
    QString connectError;
    int fd = -1;
    QSocketNotifier* readNotifier = nullptr;
    QSocketNotifier* writeNotifier = nullptr;
    QByteArray outgoing;
    qsizetype sent = 0;
    HttpResponseReader reader;  // of the answer on the current socket

    // True while this object lives and the run of `gen` is still current.
    static bool current(const LifetimeWatcher& alive, Impl* self, quint64 gen) {
        return alive.alive() && self->generation == gen && self->running;
    }

    void start();
    void stop();
    void setPaused(bool pause);
    void scheduleIdleCheck(qint64 inMs);
    void onIdleCheck(quint64 gen);
    // Starts the redirect time at the first redirect; false (and the connection failed) once it is over.
    bool redirectInTime();
    void fail(const QString& message);
    void complete();
    // Hands a chunk to the delegate; false when the connection went away or stopped meanwhile.
    bool deliverData(const QByteArray& chunk);
    // A kept buffer that no chunk the delegate holds shares (a new one while fewer than the most are
    // kept), or null when all are taken.
    QByteArray* freeChunkBuffer();

    // Through the access manager.
    void startManaged(const QUrl& target);
    // False when the connection went away or stopped meanwhile. Until the reply ends, a redirect that Qt
    // is about to follow is not the response.
    bool deliverResponse(quint64 gen, bool final = false);
    void onReadyRead(quint64 gen);
    // The next chunk of what the reply holds, at most `available` bytes; empty when nothing was read.
    QByteArray readChunk(qint64 available);
    void onFinished(quint64 gen);
    void onError(quint64 gen);
    bool isStatusError() const;

    // Over a socket of its own.
    void startDirect(const QUrl& target);
    void closeSocket();
    void connectNext();
    void onConnected();
    void sendRequest();
    void onWritable();
    void onReadable();
    // Reads the head; false once the run has ended or moved on (redirect, failure, no body).
    bool readHead();
    // Acts on the head the reader completed: true when the body follows on this socket.
    bool takeHead();
    bool readBody(qint64& budget);
    // Body bytes that came with the head or were read for the chunked framing.
    bool feedBody(const char* data, qint64 size);
    void endOfStream();
};

// ---- common

void UrlConnection::Impl::start() {
    if (running) return;
    ++generation;
    running = true;
    responded = false;
    status = 0;
    responseHeaders.clear();
    expectedLength = -1;
    redirects = 0;
    redirectDeadlineMs = 0;
    paused = false;
    finishDeferred = false;
    lastActivityMs = Scheduler::shared().nowMs();
    if (isDirect(url)) {
        startDirect(url);
    } else {
        startManaged(url);
    }
    if (const qint64 ms = net::secondsToMs(idleTimeOutSeconds); ms > 0 && running) scheduleIdleCheck(ms);
}

void UrlConnection::Impl::stop() {
    ++generation;
    running = false;
    if (idleTimer) Scheduler::shared().cancel(idleTimer);
    idleTimer = 0;
    for (const auto& c : connections) QObject::disconnect(c);
    connections.clear();
    chunkBuffers.clear();  // chunks the delegate still holds stay valid; their buffers go with them
    QNetworkReply* r = reply.data();
    reply = nullptr;
    net::discardReply(r);
    closeSocket();
}

void UrlConnection::Impl::scheduleIdleCheck(qint64 inMs) {
    const quint64 gen = generation;
    const LifetimeWatcher alive = life.watch();
    idleTimer = Scheduler::shared().schedule(
        inMs,
        [this, alive, gen] {
            if (!alive.alive()) return;
            if (generation == gen) idleTimer = 0;  // this one-shot timer has fired
            if (current(alive, this, gen)) onIdleCheck(gen);
        },
        RunLoopMode::Common);
}

void UrlConnection::Impl::onIdleCheck(quint64) {
    // Data resets nothing but the time stamp; the check reschedules itself for the rest of the period,
    // or until the redirects' time is over when that comes first. Waiting for a paused reader is not idle.
    const qint64 now = Scheduler::shared().nowMs();
    if (paused) lastActivityMs = now;
    if (redirectDeadlineMs > 0 && !responded && now >= redirectDeadlineMs) {
        fail(QStringLiteral("The redirects took too long"));
        return;
    }
    const qint64 limit = net::secondsToMs(idleTimeOutSeconds);
    const qint64 idle = now - lastActivityMs;
    if (limit > 0 && idle >= limit) {
        fail(QStringLiteral("The connection timed out"));
        return;
    }
    qint64 next = limit > 0 ? limit - idle : 0;
    if (redirectDeadlineMs > 0 && !responded)
        next = next > 0 ? std::min(next, redirectDeadlineMs - now) : redirectDeadlineMs - now;
    if (next > 0) scheduleIdleCheck(next);
}

bool UrlConnection::Impl::redirectInTime() {
    const qint64 now = Scheduler::shared().nowMs();
    if (redirectDeadlineMs == 0) {
        redirectDeadlineMs = now + net::secondsToMs(kMaxRedirectSeconds);
        // The check may be due only after the deadline (or not at all without an idle time-out).
        if (idleTimer) Scheduler::shared().cancel(idleTimer);
        idleTimer = 0;
        const qint64 limit = net::secondsToMs(idleTimeOutSeconds);
        const qint64 untilIdle = limit > 0 ? std::max<qint64>(1, limit - (now - lastActivityMs)) : 0;
        const qint64 untilDeadline = redirectDeadlineMs - now;
        scheduleIdleCheck(untilIdle > 0 ? std::min(untilIdle, untilDeadline) : untilDeadline);
        return true;
    }
    if (now < redirectDeadlineMs) return true;
    fail(QStringLiteral("The redirects took too long"));
    return false;
}

void UrlConnection::Impl::setPaused(bool pause) {
    if (paused == pause) return;
    paused = pause;
    lastActivityMs = Scheduler::shared().nowMs();
    if (paused || !running) return;
    if (readNotifier) {
        readNotifier->setEnabled(true);
    } else if (QNetworkReply* r = reply.data()) {
        // What the reply holds already raises no new signal: take it from the event loop.
        const quint64 gen = generation;
        const LifetimeWatcher alive = life.watch();
        QMetaObject::invokeMethod(
            r,
            [this, alive, gen] {
                if (!current(alive, this, gen) || paused) return;
                if (finishDeferred) {
                    onFinished(gen);
                } else {
                    onReadyRead(gen);
                }
            },
            Qt::QueuedConnection);
    }
}

void UrlConnection::Impl::fail(const QString& message) {
    stop();
    if (delegate) delegate->connectionDidFail(q, message);
}

void UrlConnection::Impl::complete() {
    stop();
    if (delegate) delegate->connectionDidFinishLoading(q);
}

bool UrlConnection::Impl::deliverData(const QByteArray& chunk) {
    const quint64 gen = generation;
    const LifetimeWatcher alive = life.watch();
    lastActivityMs = Scheduler::shared().nowMs();
    if (delegate) delegate->connectionDidReceiveData(q, chunk);
    return current(alive, this, gen);
}

QByteArray* UrlConnection::Impl::freeChunkBuffer() {
    for (QByteArray& b : chunkBuffers) {
        if (!b.isNull() && b.isDetached()) {
            // The delegate may have let go on another thread after reading the buffer there: those reads
            // come before the writes that follow.
            std::atomic_thread_fence(std::memory_order_acquire);
            return &b;
        }
    }
    if (chunkBuffers.size() < kMaxReusableChunks) return &chunkBuffers.emplace_back();
    return nullptr;
}

// ---- through the access manager

void UrlConnection::Impl::startManaged(const QUrl& target) {
    QNetworkRequest request(target);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // Identity: the bytes arrive as the server sent them, so lengths and ranges match the file.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects - redirects);
    if (!handlesCookies) {
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    reply = net::accessManager().get(request);
    if (readBufferSize > 0) reply->setReadBufferSize(readBufferSize);

    const quint64 gen = generation;
    const LifetimeWatcher alive = life.watch();
    connections << QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, alive, gen] {
        if (current(alive, this, gen)) deliverResponse(gen);
    });
    connections << QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, alive, gen] {
        if (current(alive, this, gen)) onReadyRead(gen);
    });
    connections << QObject::connect(reply, &QNetworkReply::redirected, reply, [this, alive, gen] {
        if (current(alive, this, gen)) redirectInTime();
    });
    connections << QObject::connect(reply, &QNetworkReply::finished, reply, [this, alive, gen] {
        if (current(alive, this, gen)) onFinished(gen);
    });
    // Qt may report an error and never finish the reply: the error ends the connection just as well.
    connections << QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [this, alive, gen] {
        if (current(alive, this, gen)) onError(gen);
    });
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

    const LifetimeWatcher alive = life.watch();
    if (delegate) delegate->connectionDidReceiveResponse(q);
    return current(alive, this, gen);
}

void UrlConnection::Impl::onReadyRead(quint64 gen) {
    if (!deliverResponse(gen)) return;
    if (paused) return;  // Qt holds at most the read buffer's size meanwhile
    if (reusableChunkSize <= 0) {
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty()) deliverData(chunk);
        return;
    }
    for (qint64 available = reply->bytesAvailable(); available > 0; available = reply->bytesAvailable()) {
        const QByteArray chunk = readChunk(available);
        if (chunk.isEmpty() || !deliverData(chunk)) return;
    }
}

QByteArray UrlConnection::Impl::readChunk(qint64 available) {
    const qint64 size = std::min(available, reusableChunkSize);
    // A small read would pin a whole buffer: it gets one of its own size.
    if (size >= reusableChunkSize / 8) {
        if (QByteArray* buffer = freeChunkBuffer()) {
            buffer->resize(reusableChunkSize);  // keeps the allocation of a buffer used before
            const qint64 n = reply->read(buffer->data(), size);
            buffer->resize(std::max<qint64>(n, 0));
            return n > 0 ? *buffer : QByteArray();
        }
    }
    return reply->read(size);
}

void UrlConnection::Impl::onFinished(quint64 gen) {
    if (!deliverResponse(gen, true)) return;
    if (paused) {
        finishDeferred = true;
        return;
    }
    if (reply->bytesAvailable() > 0) {
        const LifetimeWatcher alive = life.watch();
        onReadyRead(gen);
        if (!current(alive, this, gen)) return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QString message = reply->errorString();
    if (error != QNetworkReply::NoError && !isStatusError()) {
        fail(message);
        return;
    }
    complete();
}

bool UrlConnection::Impl::isStatusError() const {
    // An answer with a status outside 2xx is still a finished load; the caller judges the status. Any other
    // error, also on a 2xx answer, means the body did not arrive whole.
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int value = code.isValid() ? code.toInt() : 0;
    return value > 0 && (value < 200 || value > 299) && !net::isTransportError(reply->error());
}

void UrlConnection::Impl::onError(quint64 gen) {
    // The error Qt reports for a status outside 2xx comes after the whole body and just before the reply
    // finishes, which ends the connection then.
    if (isStatusError()) return;
    onFinished(gen);
}

// ---- over a socket of its own

void UrlConnection::Impl::startDirect(const QUrl& target) {
    closeSocket();
    currentUrl = target;
    phase = Phase::Connecting;
    context = new QObject;
    addresses.clear();
    nextAddress = 0;
    connectError.clear();

    const quint64 gen = generation;
    const LifetimeWatcher alive = life.watch();
    const QString host = target.host();
    if (QHostAddress literal; literal.setAddress(host)) {
        addresses << literal;
        // Never from inside start(): a failure must reach the delegate from the event loop.
        QMetaObject::invokeMethod(
            context,
            [this, alive, gen] {
                if (current(alive, this, gen)) connectNext();
            },
            Qt::QueuedConnection);
        return;
    }
    lookupId = QHostInfo::lookupHost(host, context, [this, alive, gen, host](const QHostInfo& info) {
        if (!current(alive, this, gen)) return;
        lookupId = -1;
        addresses = info.addresses();
        if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
            fail(QStringLiteral("Host %1 not found").arg(host));
            return;
        }
        connectNext();
    });
}

void UrlConnection::Impl::closeSocket() {
    // The notifiers may be the ones whose signal runs now: they go later, switched off.
    for (QSocketNotifier** n : {&readNotifier, &writeNotifier}) {
        if (*n) {
            (*n)->setEnabled(false);
            QObject::disconnect(*n, nullptr, nullptr, nullptr);
            (*n)->deleteLater();
            *n = nullptr;
        }
    }
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (lookupId >= 0) QHostInfo::abortHostLookup(lookupId);
    lookupId = -1;
    if (context) context->deleteLater();  // queued calls to it check the generation first
    context = nullptr;
    phase = Phase::Idle;
    outgoing.clear();
    sent = 0;
    reader = HttpResponseReader();
}

void UrlConnection::Impl::connectNext() {
    const quint16 port = static_cast<quint16>(currentUrl.port(80));
    while (nextAddress < addresses.size()) {
        const QHostAddress address = addresses.at(nextAddress++);
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            auto* in = reinterpret_cast<sockaddr_in*>(&storage);
            in->sin_family = AF_INET;
            in->sin_port = htons(port);
            in->sin_addr.s_addr = htonl(address.toIPv4Address());
            length = sizeof(sockaddr_in);
        } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            const Q_IPV6ADDR raw = address.toIPv6Address();
            std::memcpy(&in6->sin6_addr, raw.c, sizeof(raw.c));
            in6->sin6_scope_id = address.scopeId().toUInt();
            length = sizeof(sockaddr_in6);
        } else {
            continue;
        }
        fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            connectError = systemError(errno);
            continue;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
            onConnected();
            return;
        }
        if (errno == EINPROGRESS) {
            const quint64 gen = generation;
            const LifetimeWatcher alive = life.watch();
            writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write);
            QObject::connect(writeNotifier, &QSocketNotifier::activated, writeNotifier, [this, alive, gen] {
                if (current(alive, this, gen)) onWritable();
            });
            return;
        }
        connectError = systemError(errno);
        ::close(fd);
        fd = -1;
    }
    fail(connectError.isEmpty() ? QStringLiteral("Connection refused") : connectError);
}

void UrlConnection::Impl::onConnected() {
    phase = Phase::Sending;
    const quint64 gen = generation;
    const LifetimeWatcher alive = life.watch();
    readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(readNotifier, &QSocketNotifier::activated, readNotifier, [this, alive, gen] {
        if (current(alive, this, gen)) onReadable();
    });
    if (!writeNotifier) {
        writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write);
        QObject::connect(writeNotifier, &QSocketNotifier::activated, writeNotifier, [this, alive, gen] {
            if (current(alive, this, gen)) onWritable();
        });
    }

    QByteArray target =
        currentUrl.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty()) target = "/";
    QByteArray host = currentUrl.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (currentUrl.port(80) != 80) host += ':' + QByteArray::number(currentUrl.port());
    outgoing = "GET " + target + " HTTP/1.1\r\n";
    bool hasHost = false;
    for (const auto& [name, value] : headers) {
        if (name.compare("Host", Qt::CaseInsensitive) == 0) hasHost = true;
        if (name.compare("Accept-Encoding", Qt::CaseInsensitive) == 0 ||
            name.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        outgoing += name + ": " + value + "\r\n";
    }
    if (!hasHost) outgoing += "Host: " + host + "\r\n";
    // Identity: the bytes arrive as the server sent them, so lengths and ranges match the file.
    outgoing += "Accept-Encoding: identity\r\nConnection: close\r\nUser-Agent: Mozilla/5.0\r\n";
    // The cookies the access manager keeps go along, as they would through it.
    if (QNetworkCookieJar* jar = handlesCookies ? net::accessManager().cookieJar() : nullptr) {
        QByteArray cookies;
        for (const QNetworkCookie& c : jar->cookiesForUrl(currentUrl)) {
            if (!cookies.isEmpty()) cookies += "; ";
            cookies += c.toRawForm(QNetworkCookie::NameAndValueOnly);
        }
        if (!cookies.isEmpty()) outgoing += "Cookie: " + cookies + "\r\n";
    }
    outgoing += "\r\n";
    sent = 0;
    sendRequest();
}

void UrlConnection::Impl::sendRequest() {
    while (sent < outgoing.size()) {
        const ssize_t n = ::send(fd, outgoing.constData() + sent, static_cast<size_t>(outgoing.size() - sent),
                                 MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;  // the write notifier calls again
            fail(systemError(errno));
            return;
        }
        sent += n;
    }
    if (writeNotifier) writeNotifier->setEnabled(false);
    if (phase == Phase::Sending) phase = Phase::Head;
}

void UrlConnection::Impl::onWritable() {
    if (phase == Phase::Connecting) {
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        if (error == 0) {
            onConnected();
            return;
        }
        connectError = systemError(error);
        writeNotifier->setEnabled(false);
        QObject::disconnect(writeNotifier, nullptr, nullptr, nullptr);
        writeNotifier->deleteLater();
        writeNotifier = nullptr;
        ::close(fd);
        fd = -1;
        connectNext();
        return;
    }
    if (phase == Phase::Sending) sendRequest();
}

void UrlConnection::Impl::onReadable() {
    const quint64 gen = generation;
    const LifetimeWatcher alive = life.watch();
    // Off while the delegate runs: one that spins the event loop from a callback must not find the socket
    // readable over and over.
    QSocketNotifier* notifier = readNotifier;
    notifier->setEnabled(false);
    // Not the read buffer's size: what the connection may hold does not make the screen wait longer.
    qint64 budget = kReadBudgetBytes;
    readDeadline = std::chrono::steady_clock::now() + kReadTimeBudget;
    bool more = true;
    while (more && budget > 0 && !paused && current(alive, this, gen)) {
        if (budget < kReadBudgetBytes && readTimeIsUp()) break;
        if (phase == Phase::Sending || phase == Phase::Head) {
            more = readHead();
        } else if (phase == Phase::Body) {
            more = readBody(budget);
        } else {
            more = false;
        }
    }
    if (current(alive, this, gen) && readNotifier == notifier && !paused) notifier->setEnabled(true);
}

bool UrlConnection::Impl::readHead() {
    char buffer[16 * 1024];
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0) {
        if (errno == EINTR) return true;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        fail(systemError(errno));
        return false;
    }
    if (n == 0) {
        endOfStream();
        return false;
    }
    lastActivityMs = Scheduler::shared().nowMs();
    switch (reader.feedHead(buffer, n)) {
        case HttpResponseReader::Progress::NeedMore:
            return true;
        case HttpResponseReader::Progress::Failed:
            fail(reader.error());
            return false;
        case HttpResponseReader::Progress::Complete:
            break;
    }
    return takeHead();
}

bool UrlConnection::Impl::takeHead() {
    const int code = reader.status();
    if (handlesCookies) {
        // Repeated fields come joined by line ends, which the cookie parser splits again.
        const QByteArray cookies = reader.header("Set-Cookie");
        QNetworkCookieJar* jar = net::accessManager().cookieJar();
        if (jar && !cookies.isEmpty()) jar->setCookiesFromUrl(QNetworkCookie::parseCookies(cookies), currentUrl);
    }

    const QByteArray location = reader.header("Location");
    if (isRedirect(code) && !location.isEmpty()) {
        const QUrl next = currentUrl.resolved(QUrl::fromEncoded(location));
        if (++redirects > kMaxRedirects) {
            fail(QStringLiteral("Too many redirects"));
        } else if (!redirectInTime()) {
            // failed
        } else if (isDirect(next)) {
            startDirect(next);
        } else if (next.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ||
                   next.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
            closeSocket();
            startManaged(next);
        } else {
            fail(QStringLiteral("Redirect to an unsupported address: %1").arg(next.toString()));
        }
        return false;
    }

    const HttpResponseReader::Progress body = reader.beginBody();
    if (body == HttpResponseReader::Progress::Failed) {
        fail(reader.error());
        return false;
    }
    responded = true;
    status = code;
    responseHeaders = reader.headers();
    expectedLength = reader.expectedLength();
    const QByteArray rest = reader.takeBuffered();
    phase = Phase::Body;
    if (writeNotifier) writeNotifier->setEnabled(false);

    const quint64 gen = generation;
    const LifetimeWatcher alive = life.watch();
    if (delegate) delegate->connectionDidReceiveResponse(q);
    if (!current(alive, this, gen)) return false;
    if (body == HttpResponseReader::Progress::Complete) {
        complete();
        return false;
    }
    return rest.isEmpty() || feedBody(rest.constData(), rest.size());
}

bool UrlConnection::Impl::feedBody(const char* data, qint64 size) {
    QByteArray payload;
    const HttpResponseReader::Progress progress = reader.feedBody(data, size, payload);
    // A body found malformed hands on nothing of what came with the bad bytes.
    if (progress == HttpResponseReader::Progress::Failed) {
        fail(reader.error());
        return false;
    }
    if (!payload.isEmpty() && !deliverData(payload)) return false;
    if (progress == HttpResponseReader::Progress::Complete) {
        complete();
        return false;
    }
    return true;
}

bool UrlConnection::Impl::readBody(qint64& budget) {
    if (reader.framing() == HttpResponseReader::Framing::Chunked) {
        char buffer[64 * 1024];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0) {
            if (errno == EINTR) return true;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
            fail(systemError(errno));
            return false;
        }
        if (n == 0) {
            endOfStream();
            return false;
        }
        budget -= n;
        lastActivityMs = Scheduler::shared().nowMs();
        return feedBody(buffer, n);
    }

    // Read straight into the chunk: a reused buffer while one is free, else one of its own.
    const qint64 capacity = reusableChunkSize > 0 ? reusableChunkSize : kPlainChunkBytes;
    QByteArray own;
    QByteArray* buffer = reusableChunkSize > 0 ? freeChunkBuffer() : nullptr;
    if (!buffer) buffer = &own;
    buffer->resize(capacity);  // keeps the allocation of a buffer used before
    const qint64 due = reader.bodyBytesDue();
    const qint64 want = due >= 0 ? std::min(capacity, due) : capacity;
    qint64 filled = 0;
    bool ended = false;
    int error = 0;
    while (filled < want) {
        const qint64 slice = std::min(want - filled, kReadSliceBytes);
        const ssize_t n = ::recv(fd, buffer->data() + filled, static_cast<size_t>(slice), 0);
        if (n > 0) {
            filled += n;
            if (readTimeIsUp()) break;  // the rest at the next wake-up
            continue;
        }
        if (n == 0) {
            ended = true;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error = errno;
        }
        break;
    }
    if (filled > 0) {
        budget -= filled;
        const HttpResponseReader::Progress progress = reader.bodyReadInPlace(filled);
        // A buffer goes out only when it is well used, so a chunk never pins much more than it holds (the
        // reused ones are few); a small read is copied and a reused buffer stays free.
        const bool pooled = buffer != &own;
        QByteArray chunk;
        if (reusableChunkSize > 0 && filled >= (pooled ? capacity / 8 : capacity / 2)) {
            buffer->resize(filled);
            chunk = *buffer;
        } else {
            chunk = QByteArray(buffer->constData(), filled);
        }
        if (!deliverData(chunk)) return false;
        if (progress == HttpResponseReader::Progress::Complete) {
            complete();
            return false;
        }
    }
    if (error) {
        fail(systemError(error));
        return false;
    }
    if (ended) {
        endOfStream();
        return false;
    }
    return filled == want;  // a short read: the socket is empty for now, or the wake-up's time is up
}

void UrlConnection::Impl::endOfStream() {
    if (reader.endOfStream() == HttpResponseReader::Progress::Complete) {
        complete();
        return;
    }
    fail(reader.error());
}

// ---- public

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

void UrlConnection::setReadingPaused(bool paused) { d->setPaused(paused); }

void UrlConnection::setIdleTimeOutSeconds(double seconds) {
    d->idleTimeOutSeconds = seconds;
}
void UrlConnection::setHandlesCookies(bool handles) {
    d->handlesCookies = handles;
}
void UrlConnection::setReadBufferSize(qint64 bytes) {
    d->readBufferSize = bytes;
}
void UrlConnection::setReusableChunkSize(qint64 bytes) {
    d->reusableChunkSize = std::max<qint64>(bytes, 0);
}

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
