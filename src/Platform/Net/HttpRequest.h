#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform {

class HttpRequest;

// Delegate of a request. Both calls come on the main thread, at most one of them, once.
class HttpRequestDelegate {
public:
    virtual ~HttpRequestDelegate() = default;
    virtual void requestFinished(HttpRequest& request) = 0;
    virtual void requestFailed(HttpRequest& request) { (void)request; }
};

enum class HttpError {
    None,
    Timeout,     // no answer within the time-out, after the allowed retries
    Connection,  // refused, reset, host not found, a body cut short or not decodable ...
    Cancelled,
    HttpStatus,  // the server answered with a status outside 2xx
    TooLarge,    // the reply announced, sent or decoded to more than the request's limit
};

// The most bytes a reply read whole into memory may hold unless its request sets another limit. A reply
// past its limit is not read on: the request stops and fails with TooLarge. Streaming transfers go through
// the URL connection, which has no such limit.
inline constexpr qint64 kDefaultMaxResponseBytes = 4 * 1024 * 1024;

// The platform HTTP client: a form POST (fields form-encoded in UTF-8, in the order added) or a plain GET,
// started asynchronously, answered on the main thread through a delegate or blocks. A running request
// keeps itself alive until it has answered or been cancelled; cancel() and clearDelegatesAndCancel()
// guarantee that no callback runs after they return. Main thread only.
//
// Time-outs run from the start of each attempt to the end of its reply; only a time-out is retried. Any
// other error the network layer reports ends the request at once, also one that comes without the reply
// finishing: an answer with a status outside 2xx fails with HttpStatus and its body stays readable; a 2xx
// answer whose body did not arrive whole fails with Connection. Replies may come gzip- or
// deflate-compressed; the request decodes them itself. A reply larger than the limit (by default the
// catalogue's) fails with TooLarge as soon as the bytes read, decoded, or the Content-Length of a body
// that is not compressed say so; what was read is dropped. A request runs once: starting it again after
// it ended or was cancelled does nothing.
// The blocks are released when the request ends, so a block may hold the request itself.
class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    enum class Method { Get, Post };
    static constexpr double kDefaultTimeOutSeconds = 10.0;

    static std::shared_ptr<HttpRequest> get(const QUrl& url);
    static std::shared_ptr<HttpRequest> formPost(const QUrl& url);
    ~HttpRequest();

    const QUrl& url() const;
    Method method() const;

    // POST fields, in sending order. Names and values are sent percent-encoded in UTF-8; every character
    // but A-Z a-z 0-9 - . _ ~ is escaped ('%', '&', '+', '=' included).
    void addPostValue(const QString& name, const QString& value);
    const QList<QPair<QString, QString>>& postValues() const;
    void addRequestHeader(const QByteArray& name, const QByteArray& value);

    // 0 or less: no time-out.
    void setTimeOutSeconds(double seconds);
    double timeOutSeconds() const;
    // Repetitions after a time-out (and only after a time-out).
    void setNumberOfTimesToRetryOnTimeout(int times);
    int numberOfTimesToRetryOnTimeout() const;
    int retryCount() const;   // repetitions made so far

    // The most reply bytes kept (0 or less: no limit); kDefaultMaxResponseBytes unless set.
    void setMaxResponseBytes(qint64 bytes);
    qint64 maxResponseBytes() const;

    void setTag(int tag);
    int tag() const;
    void setUserInfo(const QVariant& info);
    const QVariant& userInfo() const;

    // Non-owning: the delegate must clear itself (setDelegate(nullptr) or clearDelegatesAndCancel())
    // before it goes away.
    void setDelegate(HttpRequestDelegate* delegate);
    HttpRequestDelegate* delegate() const;
    void setCompletionBlock(std::function<void(HttpRequest&)> block);
    void setFailedBlock(std::function<void(HttpRequest&)> block);

    // Both may be called from another thread; the request then starts on the main thread.
    void startAsynchronous();
    // For reports: no callbacks; the request keeps itself alive until it ends.
    void startFireAndForget();
    // Stops the request without reporting it to anyone (not even to a delegate that is still set); also
    // from inside a callback, where it stops the callbacks that would follow. error() becomes Cancelled.
    void cancel();
    void clearDelegatesAndCancel();

    bool isExecuting() const;
    bool isFinished() const;
    bool isCancelled() const;

    int responseStatusCode() const;
    QByteArray responseHeader(const QByteArray& name) const;
    const QByteArray& responseData() const;
    QString responseString() const;   // UTF-8
    HttpError error() const;
    QString errorString() const;

    // The exact request body of a form POST with these fields.
    static QByteArray encodeForm(const QList<QPair<QString, QString>>& fields);

private:
    HttpRequest(Method method, const QUrl& url);
    struct Impl;
    std::unique_ptr<Impl> d;
    friend struct Impl;
};

}  // namespace platform
