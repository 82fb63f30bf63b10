#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

namespace platform {

class UrlConnection;

// Callbacks of a streaming connection, on the main thread, in this order: one response, data chunks,
// then either finish or fail. Nothing after cancel(). A callback may cancel or delete the connection.
// An answer with any HTTP status ends in finish (the caller judges the status); a failure (refused, cut
// short, idle time-out) may come without a response.
class UrlConnectionDelegate {
public:
    virtual ~UrlConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(UrlConnection& c) { (void)c; }
    virtual void connectionDidReceiveData(UrlConnection& c, const QByteArray& data) = 0;
    virtual void connectionDidFinishLoading(UrlConnection& c) = 0;
    virtual void connectionDidFail(UrlConnection& c, const QString& error) = 0;
};

// A streaming GET for packages: extra headers (Range ...), identity encoding (bytes arrive as sent), no
// local cache, response status and headers, data in chunks as they arrive, an idle time-out that fails
// the connection when no byte arrives for that long. Redirects are followed up to a number and, from the
// first one, up to a time. Main thread only.
class UrlConnection {
public:
    static constexpr double kDefaultIdleTimeOutSeconds = 60.0;
    // From the first redirect, the answer that is no redirect must begin within this time.
    static constexpr double kMaxRedirectSeconds = 60.0;

    UrlConnection(const QUrl& url, UrlConnectionDelegate* delegate);
    ~UrlConnection();  // cancels
    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    void setHeader(const QByteArray& name, const QByteArray& value);
    void setIdleTimeOutSeconds(double seconds);
    // Whether the connection sends the process's cookies and keeps the ones its answers set (the
    // default). A transfer that needs none turns this off, so an answer full of cookies costs nothing.
    void setHandlesCookies(bool handles);
    // Bytes the network layer may hold that the delegate has not taken yet (0, the default: no limit). A
    // bound makes a fast sender wait for a slower reader instead of filling memory. Plain http reads from
    // a socket of its own and holds nothing beyond the system's socket buffer.
    void setReadBufferSize(qint64 bytes);
    // Chunks are read into a few buffers of `bytes` that the connection uses again once the delegate has
    // let go of them, instead of a fresh allocation per chunk (0, the default: off). For delegates that
    // hand chunks on and drop them soon, such as a file writer: a chunk that is kept holds its buffer.
    void setReusableChunkSize(qint64 bytes);
    void start();
    void cancel();
    // While paused nothing more is read (the sender waits, by the transport's own flow control) and the
    // idle time-out does not run; the end of the answer is told after the pause too. For a delegate whose
    // consumer fell behind, instead of blocking until it catches up.
    void setReadingPaused(bool paused);

    const QUrl& url() const;
    bool isRunning() const;
    int statusCode() const;                                   // after the response; 0 before
    QByteArray responseHeader(const QByteArray& name) const;  // case-insensitive name
    // The Content-Length the response announced, or -1 when it announced none.
    qint64 expectedContentLength() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform
