#include "Service/KVWebDataDownloader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/ContentDecoder.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/NetworkAccess.h"
#include "Service/ApiRequests.h"
#include "Service/KVNetworkActivityIndicator.h"

namespace {

QNetworkAccessManager& uploadNetwork() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

QByteArray randomBoundary() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArrayLiteral("KVFormBoundary") +
           QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
}

// A form name or file name inside a quoted header parameter.
QByteArray quoted(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

// Stops an upload's reply for good: nothing of it is delivered afterwards.
void abortUpload(QPointer<QNetworkReply>& held) {
    if (!held) return;
    QNetworkReply* reply = held;
    held = nullptr;
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    platform::net::discardReply(reply);
}

void post(const char* name) {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

}  // namespace

KVWebDataDownloader::KVWebDataDownloader(const QUrl& url, KVWebDataDownloaderDelegate* delegate)
    : url_(url), delegate_(delegate) {
    // Observed once, from the first downloader on.
    KVNetworkActivityIndicator::sharedActivityIndicator();
}

KVWebDataDownloader::~KVWebDataDownloader() {
    delegate_ = nullptr;
    if (isActivate_ || startPosted_) cancel();
}

std::shared_ptr<KVWebDataDownloader> KVWebDataDownloader::downloaderWithURL(
    const QUrl& url, KVWebDataDownloaderDelegate* delegate, const QVariant& userInfo, bool lowPriority) {
    YOQUEL_ASSERT_MAIN_THREAD();
    std::shared_ptr<KVWebDataDownloader> d(new KVWebDataDownloader(url, delegate));
    d->userInfo_ = userInfo;
    d->lowPriority_ = lowPriority;
    return d;
}

std::shared_ptr<KVWebDataDownloader> KVWebDataDownloader::uploadWithURL(const QUrl& url,
                                                                        KVWebDataDownloaderDelegate* delegate,
                                                                        const QVariantMap& postInfo) {
    YOQUEL_ASSERT_MAIN_THREAD();
    std::shared_ptr<KVWebDataDownloader> d(new KVWebDataDownloader(url, delegate));
    d->userInfo_ = postInfo;
    d->isPost_ = true;
    d->boundary_ = randomBoundary();
    return d;
}

QByteArray KVWebDataDownloader::generateFormData(const QVariantMap& values) const {
    QByteArray body;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QVariant& value = it.value();
        const QByteArray plainHeader =
            "Content-Disposition: form-data; name=\"" + quoted(it.key()) + "\"\r\n\r\n";
        QByteArray part;
        switch (value.typeId()) {
            case QMetaType::QString:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::Bool:
                part = plainHeader + value.toString().toUtf8();
                break;
            case QMetaType::QByteArray:
                part = plainHeader + value.toByteArray();
                break;
            case QMetaType::QUrl: {
                const QUrl file = value.toUrl();
                if (!file.isLocalFile()) continue;
                QFile f(file.toLocalFile());
                if (!f.open(QIODevice::ReadOnly)) continue;
                part = "Content-Disposition: form-data; name=\"" + quoted(it.key()) + "\"; filename=\"" +
                       quoted(QFileInfo(file.toLocalFile()).fileName()) +
                       "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + f.readAll();
                break;
            }
            default:
                continue;
        }
        body += "--" + boundary_ + "\r\n" + part + "\r\n";
    }
    body += "--" + boundary_ + "--\r\n";
    return body;
}

void KVWebDataDownloader::start() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (isActivate_) return;
    isActivate_ = true;
    if (!url_.isValid() || url_.isEmpty()) {
        isActivate_ = false;
        if (delegate_) delegate_->dataDownloader(*this, QString());
        return;
    }
    theData_ = QByteArray("");
    expectedLength_ = -1;
    startPosted_ = true;
    post(KVNetworkActivityIndicator::kStartNotification);
    auto& scheduler = platform::Scheduler::shared();
    if (lowPriority_ && scheduler.isTracking()) {
        // A low-priority exchange waits while a list is being dragged.
        std::weak_ptr<KVWebDataDownloader> weak = weak_from_this();
        deferredStart_ = scheduler.schedule(0, [weak] {
            if (auto self = weak.lock()) {
                self->deferredStart_ = 0;
                if (self->isActivate_) self->isPost_ ? self->openUpload() : self->openConnection();
            }
        });
        return;
    }
    isPost_ ? openUpload() : openConnection();
}

void KVWebDataDownloader::openConnection() {
    connection_ = std::make_shared<platform::UrlConnection>(url_, this);
    connection_->setIdleTimeOutSeconds(kTimeOutSeconds);
    connection_->start();
}

void KVWebDataDownloader::openUpload() {
    QNetworkRequest request(url_);
    const QByteArray body = generateFormData(userInfo_.toMap());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("multipart/form-data; boundary=" + boundary_));
    request.setHeader(QNetworkRequest::ContentLengthHeader, QByteArray::number(body.size()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(static_cast<int>(kTimeOutSeconds * 1000));
    // Named here, a compressed reply is decoded by takeUploadReply, within the limit, not ahead of it by Qt.
    request.setRawHeader("Accept-Encoding", platform::net::kAcceptedEncodings.toByteArray());
    QNetworkReply* reply = uploadNetwork().post(request, body);
    reply_ = reply;
    replyCoding_.reset();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
        // The announced length is of the bytes sent: the body's own only when they are not compressed.
        if (!platform::net::ContentDecoder::isPlain(reply->rawHeader("Content-Encoding"))) return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) expectedLength_ = length.toLongLong();
        if (expectedLength_ > maxReplyBytes()) refuseTooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] { takeUploadReply(*reply); });
    // Qt may report an error and never finish the reply: whichever comes first ends the exchange.
    QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [this, reply] { endUpload(*reply); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { endUpload(*reply); });
}

void KVWebDataDownloader::takeUploadReply(QNetworkReply& reply) {
    if (!replyCoding_)
        replyCoding_ = std::make_unique<platform::net::ContentDecoder>(reply.rawHeader("Content-Encoding"));
    while (isActivate_ && reply.bytesAvailable() > 0) {
        QByteArray decoded;
        switch (replyCoding_->decode(reply.read(reply.bytesAvailable()), decoded,
                                     maxReplyBytes() - theData_.size())) {
            case platform::net::ContentDecoder::Result::Ok:
                received(decoded);
                break;
            case platform::net::ContentDecoder::Result::TooLarge:
                refuseTooLarge();
                return;
            case platform::net::ContentDecoder::Result::Damaged:
                refuse(QStringLiteral("The reply does not decode as %1")
                           .arg(QString::fromLatin1(reply.rawHeader("Content-Encoding"))));
                return;
        }
    }
}

void KVWebDataDownloader::endUpload(QNetworkReply& reply) {
    if (!isActivate_ || reply_ != &reply) return;
    takeUploadReply(reply);
    // Refused while the last bytes were read: that failure was the end, nothing more is told.
    if (!isActivate_) return;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply.error();
    // An answer with a status outside 2xx ends as finished (with no data); any other error, also on a 2xx
    // answer, and a compressed body cut short are failures.
    const bool statusError =
        status > 0 && (status < 200 || status > 299) && !platform::net::isTransportError(error);
    if (error != QNetworkReply::NoError && !statusError) {
        refuse(reply.errorString());
    } else if (!replyCoding_->isComplete()) {
        refuse(QStringLiteral("The reply was cut short"));
    } else {
        abortUpload(reply_);
        finished(status);
    }
}

void KVWebDataDownloader::connectionDidReceiveResponse(platform::UrlConnection& c) {
    expectedLength_ = c.expectedContentLength();
    if (expectedLength_ > maxReplyBytes()) refuseTooLarge();
}

void KVWebDataDownloader::connectionDidReceiveData(platform::UrlConnection&, const QByteArray& data) {
    received(data);
}

void KVWebDataDownloader::connectionDidFinishLoading(platform::UrlConnection& c) {
    finished(c.statusCode());
}

void KVWebDataDownloader::connectionDidFail(platform::UrlConnection&, const QString& error) {
    failed(error.isNull() ? QStringLiteral("") : error);
}

qint64 KVWebDataDownloader::maxReplyBytes() const {
    // A picture has its own limit; what answers an upload is a reply of the portal's like any other.
    return isPost_ ? platform::kDefaultMaxResponseBytes : kMaxPictureReplyBytes;
}

void KVWebDataDownloader::refuseTooLarge() {
    refuse(QStringLiteral("The reply is larger than %1 bytes").arg(maxReplyBytes()));
}

void KVWebDataDownloader::refuse(const QString& error) {
    // The rest is not read: the transfer stops here, then the failure is told.
    abortUpload(reply_);
    failed(error);
}

void KVWebDataDownloader::received(const QByteArray& data) {
    if (data.isEmpty() || !isActivate_) return;
    auto keep = shared_from_this();
    if (theData_.size() + data.size() > maxReplyBytes()) {
        refuseTooLarge();
        return;
    }
    theData_.append(data);
    if (expectedLength_ > 0 && delegate_) {
        delegate_->dataDownloader(*this, static_cast<float>(static_cast<double>(theData_.size()) /
                                                            static_cast<double>(expectedLength_)));
    }
}

void KVWebDataDownloader::finished(int statusCode) {
    auto keep = shared_from_this();
    isActivate_ = false;
    dropTransport();
    postStop();
    // An error page is not the data asked for.
    const bool ok = statusCode == 0 || (statusCode >= 200 && statusCode < 300);
    const QByteArray data = ok ? theData_ : QByteArray();
    if (delegate_) delegate_->dataDownloaderDidFinish(*this);
    if (delegate_) delegate_->dataDownloader(*this, data);
}

void KVWebDataDownloader::failed(const QString& error) {
    auto keep = shared_from_this();
    isActivate_ = false;
    postStop();
    if (delegate_) delegate_->dataDownloader(*this, error);
    dropTransport();
    theData_.clear();
}

void KVWebDataDownloader::cancel() {
    YOQUEL_ASSERT_MAIN_THREAD();
    isActivate_ = false;
    if (deferredStart_) {
        platform::Scheduler::shared().cancel(deferredStart_);
        deferredStart_ = 0;
    }
    if (connection_) connection_->cancel();
    abortUpload(reply_);
    dropTransport();
    postStop();
}

void KVWebDataDownloader::dropTransport() {
    if (connection_) {
        // Not from inside the connection's own callback: release it in a later turn.
        std::shared_ptr<platform::UrlConnection> old = std::move(connection_);
        old->cancel();
        platform::main_thread::post([old] {});
    }
    reply_ = nullptr;
}

void KVWebDataDownloader::postStop() {
    if (!startPosted_) return;
    startPosted_ = false;
    post(KVNetworkActivityIndicator::kStopNotification);
}
