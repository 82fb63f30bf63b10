#include "Platform/Net/HttpRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <optional>

#include "Platform/Core/MainThread.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/ContentDecoder.h"
#include "Platform/Net/NetworkAccess.h"

namespace platform {

namespace {
constexpr QByteArrayView kFormContentType = "application/x-www-form-urlencoded; charset=utf-8";
// How far Qt reads ahead of us: the limit is checked as the bytes come, not after all of them are in.
constexpr qint64 kReadAheadBytes = 256 * 1024;
}  // namespace

struct HttpRequest::Impl {
    enum class State { Ready, Executing, Ended, Cancelled };

    Impl(HttpRequest& owner, Method m, const QUrl& u) : q(owner), method(m), url(u) {}

    HttpRequest& q;
    Method method;
    QUrl url;
    QList<QPair<QString, QString>> fields;
    QList<QPair<QByteArray, QByteArray>> headers;
    double timeOutSeconds = kDefaultTimeOutSeconds;
    int retriesAllowed = 0;
    int retryCount = 0;
    qint64 maxResponseBytes = kDefaultMaxResponseBytes;
    int tag = 0;
    QVariant userInfo;

    HttpRequestDelegate* delegate = nullptr;
    std::function<void(HttpRequest&)> completion;
    std::function<void(HttpRequest&)> failed;

    State state = State::Ready;
    bool silenced = false;  // cancel() ran: no further callbacks, also from one already being delivered
    std::shared_ptr<HttpRequest> self;  // keeps a running request alive for callers that dropped it

    QPointer<QNetworkReply> reply;
    QList<QMetaObject::Connection> connections;
    std::optional<net::ContentDecoder> decoder;  // of the attempt's body, from its first bytes on
    TimerId timer = 0;
    quint64 attempt = 0;  // stale replies and time-outs of an earlier attempt are ignored

    int status = 0;
    QList<QNetworkReply::RawHeaderPair> responseHeaders;
    QByteArray data;
    HttpError error = HttpError::None;
    QString errorString;

    void startAttempt();
    // The reply finished or Qt reported an error, whichever came first: either ends the request.
    void onReplyEnded(quint64 forAttempt);
    bool withinLimit(qint64 bytes) const { return maxResponseBytes <= 0 || bytes <= maxResponseBytes; }
    void checkAnnouncedLength(quint64 forAttempt);
    void readAvailable(quint64 forAttempt);
    // Adds what the reply holds to the body, decoded; false when that ended the request.
    bool takeBody(QNetworkReply& r);
    void failTooLarge();
    void failUndecodable();
    void onTimeOut(quint64 forAttempt);
    void stopTimer();
    void dropReply();
    void end(bool success);
};

void HttpRequest::Impl::startAttempt() {
    ++attempt;
    status = 0;
    responseHeaders.clear();
    data.clear();
    decoder.reset();
    error = HttpError::None;
    errorString.clear();

    QNetworkRequest request(url);
    bool codingsNamed = false;
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
        codingsNamed = codingsNamed || name.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
    }
    // Named here, the codings are left to this request to decode, within its limit.
    if (!codingsNamed) request.setRawHeader("Accept-Encoding", net::kAcceptedEncodings.toByteArray());
    QNetworkAccessManager& manager = net::accessManager();
    if (method == Method::Post) {
        request.setRawHeader("Content-Type", kFormContentType.toByteArray());
        reply = manager.post(request, encodeForm(fields));
    } else {
        reply = manager.get(request);
    }

    const quint64 current = attempt;
    const std::weak_ptr<HttpRequest> weak = q.weak_from_this();
    connections << QObject::connect(reply, &QNetworkReply::finished, reply, [weak, current] {
        if (auto strong = weak.lock()) strong->d->onReplyEnded(current);
    });
    // Qt may report an error and never finish the reply (with a read buffer set it can wait for reads
    // that never come): the error ends the request just as well.
    connections << QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [weak, current] {
        if (auto strong = weak.lock()) strong->d->onReplyEnded(current);
    });
    connections << QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak, current] {
        if (auto strong = weak.lock()) strong->d->readAvailable(current);
    });
    if (maxResponseBytes > 0) {
        reply->setReadBufferSize(kReadAheadBytes);
        connections << QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak, current] {
            if (auto strong = weak.lock()) strong->d->checkAnnouncedLength(current);
        });
    }

    if (const qint64 ms = net::secondsToMs(timeOutSeconds); ms > 0) {
        timer = Scheduler::shared().schedule(
            ms,
            [weak, current] {
                if (auto strong = weak.lock()) strong->d->onTimeOut(current);
            },
            RunLoopMode::Common);
    }
}

void HttpRequest::Impl::stopTimer() {
    if (timer) Scheduler::shared().cancel(timer);
    timer = 0;
}

void HttpRequest::Impl::dropReply() {
    for (const auto& c : connections) QObject::disconnect(c);
    connections.clear();
    QNetworkReply* r = reply.data();
    reply = nullptr;
    net::discardReply(r);
}

void HttpRequest::Impl::checkAnnouncedLength(quint64 forAttempt) {
    if (forAttempt != attempt || state != State::Executing || !reply) return;
    // The announced length is of the bytes on the wire: it tells the body's size only when they are not
    // coded. A coded body is judged by what it decodes to, as it is read.
    if (!net::ContentDecoder::isPlain(reply->rawHeader("Content-Encoding"))) return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && !withinLimit(length.toLongLong())) failTooLarge();
}

void HttpRequest::Impl::readAvailable(quint64 forAttempt) {
    if (forAttempt != attempt || state != State::Executing || !reply) return;
    takeBody(*reply);
}

bool HttpRequest::Impl::takeBody(QNetworkReply& r) {
    if (!decoder) decoder.emplace(r.rawHeader("Content-Encoding"));
    const qint64 limit = maxResponseBytes > 0 ? maxResponseBytes : -1;
    // A read buffer's worth at a time: the decoder gives up on it as soon as the body passes the limit.
    for (qint64 available = r.bytesAvailable(); available > 0; available = r.bytesAvailable()) {
        switch (decoder->decode(r.read(std::min(available, kReadAheadBytes)), data, limit)) {
            case net::ContentDecoder::Result::Ok:
                break;
            case net::ContentDecoder::Result::TooLarge:
                failTooLarge();
                return false;
            case net::ContentDecoder::Result::Damaged:
                failUndecodable();
                return false;
        }
    }
    return true;
}

void HttpRequest::Impl::failTooLarge() {
    stopTimer();
    if (reply) {
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        responseHeaders = reply->rawHeaderPairs();
    }
    dropReply();
    data = QByteArray();
    error = HttpError::TooLarge;
    errorString = QStringLiteral("The reply is larger than %1 bytes").arg(maxResponseBytes);
    end(false);
}

void HttpRequest::Impl::failUndecodable() {
    stopTimer();
    QByteArray coding;
    if (reply) {
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        responseHeaders = reply->rawHeaderPairs();
        coding = reply->rawHeader("Content-Encoding");
    }
    dropReply();
    data = QByteArray();
    error = HttpError::Connection;
    errorString =
        decoder && !decoder->isSupported()
            ? QStringLiteral("The reply came in a coding not asked for: %1").arg(QString::fromLatin1(coding))
            : QStringLiteral("The reply's body does not decode as %1").arg(QString::fromLatin1(coding));
    end(false);
}

void HttpRequest::Impl::onReplyEnded(quint64 forAttempt) {
    if (forAttempt != attempt || state != State::Executing || !reply) return;
    QNetworkReply* r = reply.data();
    if (!takeBody(*r)) return;
    stopTimer();
    const QNetworkReply::NetworkError replyError = r->error();
    status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    responseHeaders = r->rawHeaderPairs();
    const QString replyErrorString = r->errorString();
    const bool whole = decoder->isComplete();
    // The error Qt reports for a status outside 2xx comes after the whole body and just before the end.
    dropReply();

    if (status <= 0 || net::isTransportError(replyError)) {
        error = HttpError::Connection;
        errorString = replyErrorString;
        end(false);
    } else if (status < 200 || status > 299) {
        error = HttpError::HttpStatus;
        errorString = QStringLiteral("HTTP status %1").arg(status);
        end(false);
    } else if (replyError != QNetworkReply::NoError || !whole) {
        // A 2xx answer whose body Qt could not deliver, or one cut short inside its coding: not the data.
        data = QByteArray();
        error = HttpError::Connection;
        errorString = replyError != QNetworkReply::NoError
                          ? replyErrorString
                          : QStringLiteral("The reply's coded body was cut short");
        end(false);
    } else {
        end(true);
    }
}

void HttpRequest::Impl::onTimeOut(quint64 forAttempt) {
    timer = 0;  // this one-shot timer has fired
    if (forAttempt != attempt || state != State::Executing) return;
    dropReply();
    if (retryCount < retriesAllowed) {
        ++retryCount;
        startAttempt();
        return;
    }
    error = HttpError::Timeout;
    errorString = QStringLiteral("The request timed out");
    end(false);
}

void HttpRequest::Impl::end(bool success) {
    // Callbacks may drop the caller's last reference; this one keeps the object until they are done.
    std::shared_ptr<HttpRequest> keep = std::move(self);
    state = State::Ended;
    // Copies: a callback may replace or clear the blocks while it runs.
    auto block = success ? completion : failed;
    completion = nullptr;
    failed = nullptr;
    if (!silenced && delegate) {
        if (success) {
            delegate->requestFinished(q);
        } else {
            delegate->requestFailed(q);
        }
    }
    if (!silenced && block) block(q);
}

std::shared_ptr<HttpRequest> HttpRequest::get(const QUrl& url) {
    return std::shared_ptr<HttpRequest>(new HttpRequest(Method::Get, url));
}

std::shared_ptr<HttpRequest> HttpRequest::formPost(const QUrl& url) {
    return std::shared_ptr<HttpRequest>(new HttpRequest(Method::Post, url));
}

HttpRequest::HttpRequest(Method method, const QUrl& url) : d(std::make_unique<Impl>(*this, method, url)) {}

HttpRequest::~HttpRequest() {
    d->silenced = true;
    d->stopTimer();
    d->dropReply();
}

const QUrl& HttpRequest::url() const {
    return d->url;
}
HttpRequest::Method HttpRequest::method() const {
    return d->method;
}

void HttpRequest::addPostValue(const QString& name, const QString& value) {
    d->fields.append({name, value});
}
const QList<QPair<QString, QString>>& HttpRequest::postValues() const {
    return d->fields;
}
void HttpRequest::addRequestHeader(const QByteArray& name, const QByteArray& value) {
    d->headers.append({name, value});
}

void HttpRequest::setTimeOutSeconds(double seconds) {
    d->timeOutSeconds = seconds;
}
double HttpRequest::timeOutSeconds() const {
    return d->timeOutSeconds;
}
void HttpRequest::setNumberOfTimesToRetryOnTimeout(int times) {
    d->retriesAllowed = std::max(0, times);
}
int HttpRequest::numberOfTimesToRetryOnTimeout() const {
    return d->retriesAllowed;
}
int HttpRequest::retryCount() const {
    return d->retryCount;
}
void HttpRequest::setMaxResponseBytes(qint64 bytes) {
    d->maxResponseBytes = bytes;
}
qint64 HttpRequest::maxResponseBytes() const {
    return d->maxResponseBytes;
}

void HttpRequest::setTag(int tag) {
    d->tag = tag;
}
int HttpRequest::tag() const {
    return d->tag;
}
void HttpRequest::setUserInfo(const QVariant& info) {
    d->userInfo = info;
}
const QVariant& HttpRequest::userInfo() const {
    return d->userInfo;
}

void HttpRequest::setDelegate(HttpRequestDelegate* delegate) {
    d->delegate = delegate;
}
HttpRequestDelegate* HttpRequest::delegate() const {
    return d->delegate;
}
void HttpRequest::setCompletionBlock(std::function<void(HttpRequest&)> block) {
    d->completion = std::move(block);
}
void HttpRequest::setFailedBlock(std::function<void(HttpRequest&)> block) {
    d->failed = std::move(block);
}

void HttpRequest::startAsynchronous() {
    if (!main_thread::isMainThread()) {
        main_thread::post([self = shared_from_this()] { self->startAsynchronous(); });
        return;
    }
    if (d->state != Impl::State::Ready) return;
    d->state = Impl::State::Executing;
    d->self = shared_from_this();
    d->retryCount = 0;
    d->startAttempt();
}

void HttpRequest::startFireAndForget() {
    d->delegate = nullptr;
    d->completion = nullptr;
    d->failed = nullptr;
    d->silenced = true;
    startAsynchronous();
}

void HttpRequest::cancel() {
    YOQUEL_ASSERT_MAIN_THREAD();
    d->silenced = true;
    if (d->state == Impl::State::Ended || d->state == Impl::State::Cancelled) return;
    const bool wasRunning = d->state == Impl::State::Executing;
    d->state = Impl::State::Cancelled;
    d->error = HttpError::Cancelled;
    d->errorString = QStringLiteral("The request was cancelled");
    d->completion = nullptr;
    d->failed = nullptr;
    if (!wasRunning) return;
    d->stopTimer();
    d->dropReply();
    // Last statement: releasing the keep-alive may destroy this object.
    std::shared_ptr<HttpRequest> keep = std::move(d->self);
}

void HttpRequest::clearDelegatesAndCancel() {
    YOQUEL_ASSERT_MAIN_THREAD();
    d->delegate = nullptr;
    cancel();
}

bool HttpRequest::isExecuting() const {
    return d->state == Impl::State::Executing;
}
bool HttpRequest::isFinished() const {
    return d->state == Impl::State::Ended;
}
bool HttpRequest::isCancelled() const {
    return d->state == Impl::State::Cancelled;
}

int HttpRequest::responseStatusCode() const {
    return d->status;
}

QByteArray HttpRequest::responseHeader(const QByteArray& name) const {
    for (const auto& [key, value] : d->responseHeaders) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

const QByteArray& HttpRequest::responseData() const {
    return d->data;
}
QString HttpRequest::responseString() const {
    return QString::fromUtf8(d->data);
}
HttpError HttpRequest::error() const {
    return d->error;
}
QString HttpRequest::errorString() const {
    return d->errorString;
}

QByteArray HttpRequest::encodeForm(const QList<QPair<QString, QString>>& fields) {
    // toPercentEncoding leaves exactly the unreserved set (A-Z a-z 0-9 - . _ ~) as it is.
    QByteArray body;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) body += '&';
        body += fields[i].first.toUtf8().toPercentEncoding();
        body += '=';
        body += fields[i].second.toUtf8().toPercentEncoding();
    }
    return body;
}

}  // namespace platform
