#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

#include "Platform/Core/Scheduler.h"
#include "Platform/Net/UrlConnection.h"

class KVWebDataDownloader;
class QNetworkReply;
namespace platform::net {
class ContentDecoder;
}

// Receiver of one exchange's outcome. All operations optional.
class KVWebDataDownloaderDelegate {
public:
    virtual ~KVWebDataDownloaderDelegate() = default;
    virtual void dataDownloaderDidFinish(KVWebDataDownloader& downloader) { (void)downloader; }
    // The bytes received; a null QByteArray when the server answered with an error status.
    virtual void dataDownloader(KVWebDataDownloader& downloader, const QByteArray& didFinishWithData) {
        (void)downloader, (void)didFinishWithData;
    }
    // Bytes received over the announced length (0 to 1); not sent when no length was announced.
    virtual void dataDownloader(KVWebDataDownloader& downloader, float downloadedProgress) {
        (void)downloader, (void)downloadedProgress;
    }
    // A null error text when there is none to tell.
    virtual void dataDownloader(KVWebDataDownloader& downloader, const QString& didFailWithError) {
        (void)downloader, (void)didFailWithError;
    }
};

// One HTTP exchange for the picture manager: a GET of a URL (15 s without data fails it, no local cache)
// or a multipart form upload. Posts "KVWebDataDownloadStartNotification" when it starts and, once,
// "KVWebDataDownloadStopNotification" when it ends however it ends. A reply past the limit of its kind
// (platform::maxReplyBytes) fails as soon as its Content-Length or the bytes read say so. Main thread only.
class KVWebDataDownloader : public platform::UrlConnectionDelegate,
                            public std::enable_shared_from_this<KVWebDataDownloader> {
public:
    static constexpr double kTimeOutSeconds = 15.0;

    static std::shared_ptr<KVWebDataDownloader> downloaderWithURL(const QUrl& url,
                                                                  KVWebDataDownloaderDelegate* delegate) {
        return downloaderWithURL(url, delegate, QVariant(), false);
    }
    static std::shared_ptr<KVWebDataDownloader> downloaderWithURL(const QUrl& url,
                                                                  KVWebDataDownloaderDelegate* delegate,
                                                                  const QVariant& userInfo) {
        return downloaderWithURL(url, delegate, userInfo, false);
    }
    static std::shared_ptr<KVWebDataDownloader> downloaderWithURL(const QUrl& url,
                                                                  KVWebDataDownloaderDelegate* delegate,
                                                                  const QVariant& userInfo, bool lowPriority);
    // A multipart POST of the form values (texts, numbers, file URLs, data).
    static std::shared_ptr<KVWebDataDownloader> uploadWithURL(const QUrl& url,
                                                              KVWebDataDownloaderDelegate* delegate,
                                                              const QVariantMap& postInfo);

    // The multipart body of the values, with this downloader's boundary.
    QByteArray generateFormData(const QVariantMap& values) const;
    // A random boundary per upload, so no value can contain it by chance.
    const QByteArray& boundary() const { return boundary_; }

    void start();
    void cancel();
    static void setMaxConcurrentDownloads(int count) { (void)count; }

    const QUrl& url() const { return url_; }
    KVWebDataDownloaderDelegate* delegate() const { return delegate_; }
    void setDelegate(KVWebDataDownloaderDelegate* delegate) { delegate_ = delegate; }
    const QVariant& userInfo() const { return userInfo_; }
    bool isPost() const { return isPost_; }
    bool lowPriority() const { return lowPriority_; }
    void setLowPriority(bool low) { lowPriority_ = low; }
    bool isActivate() const { return isActivate_; }
    const QByteArray& theData() const { return theData_; }
    qint64 expectedLength() const { return expectedLength_; }

    ~KVWebDataDownloader() override;
    KVWebDataDownloader(const KVWebDataDownloader&) = delete;
    KVWebDataDownloader& operator=(const KVWebDataDownloader&) = delete;

    // UrlConnectionDelegate
    void connectionDidReceiveResponse(platform::UrlConnection& c) override;
    void connectionDidReceiveData(platform::UrlConnection& c, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::UrlConnection& c) override;
    void connectionDidFail(platform::UrlConnection& c, const QString& error) override;

private:
    KVWebDataDownloader(const QUrl& url, KVWebDataDownloaderDelegate* delegate);
    void openConnection();
    void openUpload();
    qint64 maxReplyBytes() const;
    void takeUploadReply(QNetworkReply& reply);
    void endUpload(QNetworkReply& reply);
    void refuseTooLarge();
    void refuse(const QString& error);
    void received(const QByteArray& data);
    void finished(int statusCode);
    void failed(const QString& error);
    void dropTransport();
    void postStop();

    QUrl url_;
    KVWebDataDownloaderDelegate* delegate_ = nullptr;
    QVariant userInfo_;
    bool isPost_ = false;
    bool lowPriority_ = false;
    bool isActivate_ = false;
    bool startPosted_ = false;
    QByteArray theData_;
    qint64 expectedLength_ = -1;
    QByteArray boundary_;
    std::shared_ptr<platform::UrlConnection> connection_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<platform::net::ContentDecoder> replyCoding_;  // of the upload's reply
    platform::TimerId deferredStart_ = 0;
};
