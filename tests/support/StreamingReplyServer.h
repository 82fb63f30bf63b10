#pragma once
// A loopback HTTP server on a thread of its own that answers every request with 200 and a body of a
// given size, written as fast as the client takes it and never held in memory: a catalogue list reply
// (a JSON object with an "AppItems" array, padded to the size) or the same fixed bytes for every request.
// The body may go gzip- or deflate-compressed; then only its compressed bytes are held, made once by
// streaming the body through zlib. It counts the body bytes the clients took (on the wire), so a test can
// tell a client that stopped reading from one that read on. No Qt event loop is involved: the main thread
// may block or spin as it likes.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace testsupport {

class StreamingReplyServer {
public:
    struct Reply {
        qint64 bodyBytes = 0;         // the list reply's size (ignored when `fixed` is set)
        bool announceLength = true;   // send Content-Length, else end the body by closing
        QByteArray contentType = "application/json; charset=utf-8";
        QByteArray fixed;             // when set: this body for every request
        // Content-Encoding: "gzip" or "deflate" (zlib-wrapped) compresses the list reply; fixed bytes go as
        // they are under this name (compressed by the test, or not).
        QByteArray contentEncoding;
    };

    explicit StreamingReplyServer(Reply reply) : reply_(std::move(reply)) {
        if (!reply_.contentEncoding.isEmpty() && reply_.fixed.isNull()) coded_ = compressedBody(reply_);
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~StreamingReplyServer() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard lock(mutex_);
        for (std::thread& t : workers_) t.join();
        if (listener_ >= 0) ::close(listener_);
    }
    StreamingReplyServer(const StreamingReplyServer&) = delete;
    StreamingReplyServer& operator=(const StreamingReplyServer&) = delete;

    bool isListening() const { return port_ != 0; }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
    }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // Body bytes the clients took so far, over every request.
    qint64 bodyBytesSent() const { return sent_; }
    int requests() const { return requests_; }  // read whole, over every connection
    // Connections whose reply ended: sent whole, or cut off because the client closed its end.
    int repliesEnded() const { return ended_; }
    qint64 bodySize() const { return reply_.fixed.isNull() ? reply_.bodyBytes : reply_.fixed.size(); }
    // The compressed list reply, as sent; empty when the body goes as it is.
    const QByteArray& compressed() const { return coded_; }

    // The body a reply sends, piece by piece into sink (false stops it); false when it stopped.
    static bool writeBody(const Reply& reply, const std::function<bool(const char*, qint64)>& sink) {
        if (!reply.fixed.isNull()) return sink(reply.fixed.constData(), reply.fixed.size());
        // {"AppItems":[{...},{...},...,{...}]} padded with blanks before the closing brackets.
        const qint64 total = reply.bodyBytes;
        const QByteArray open = "{\"AppItems\":[";
        const QByteArray close = "]}";
        const QByteArray item =
            "{\"ID\":1234567,\"Name\":\"Endless "
            "list\",\"EnglishName\":\"Endless\",\"Icon\":\"http://127.0.0.1/i.png\","
            "\"Size\":1048576,\"Version\":\"1.0\",\"Level\":4,\"Category\":\"Game\",\"Price\":0}";
        QByteArray chunk;
        while (chunk.size() < 64 * 1024) chunk += item + ',';
        qint64 left = total;
        if (!sink(open.constData(), std::min<qint64>(open.size(), left))) return false;
        left -= std::min<qint64>(open.size(), left);
        const qint64 tail = close.size() + item.size() + 1;
        bool first = true;
        while (left > tail + chunk.size()) {
            if (!sink(chunk.constData(), chunk.size())) return false;
            left -= chunk.size();
            first = false;
        }
        QByteArray last = first ? QByteArray() : item;
        if (last.size() + close.size() > left) last.clear();
        last += QByteArray(std::max<qint64>(0, left - last.size() - close.size()), ' ') + close;
        return sink(last.constData(), std::min<qint64>(last.size(), left));
    }

    // The whole body as it reads once decoded, for replies small enough to hold.
    static QByteArray plainBody(const Reply& reply) {
        QByteArray out;
        writeBody(reply, [&out](const char* data, qint64 size) {
            out.append(data, size);
            return true;
        });
        return out;
    }

    // The body compressed as reply.contentEncoding says, made piece by piece: only the output is held.
    static QByteArray compressedBody(const Reply& reply) {
        z_stream z{};
        const int windowBits = reply.contentEncoding == "gzip" ? MAX_WBITS + 16 : MAX_WBITS;
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return {};
        QByteArray out;
        const auto feed = [&](const char* data, qint64 size, int flush) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
            z.avail_in = static_cast<uInt>(size);
            char buffer[64 * 1024];
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer);
                z.avail_out = sizeof buffer;
                deflate(&z, flush);
                out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
            } while (z.avail_out == 0);
            return true;
        };
        writeBody(reply, [&](const char* data, qint64 size) { return feed(data, size, Z_NO_FLUSH); });
        feed(nullptr, 0, Z_FINISH);
        deflateEnd(&z);
        return out;
    }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            workers_.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
        }
    }

    // Reads the request head and the body it announces, so the client is not cut off while it writes.
    bool readRequest(int client) {
        QByteArray in;
        qint64 needed = -1;
        char buffer[8192];
        while (!stop_) {
            if (needed >= 0 && in.size() >= needed) return true;
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            in.append(buffer, n);
            const qsizetype head = in.indexOf("\r\n\r\n");
            if (needed < 0 && head >= 0) {
                qint64 length = 0;
                for (const QByteArray& line : in.left(head).split('\n')) {
                    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                }
                needed = head + 4 + length;
            }
        }
        return false;
    }

    bool sendAll(int client, const char* data, qint64 size, bool body) {
        while (size > 0 && !stop_) {
            pollfd p{client, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::send(client, data, static_cast<size_t>(size), MSG_NOSIGNAL);
            if (n <= 0) return false;
            if (body) sent_ += n;
            data += n;
            size -= n;
        }
        return size == 0;
    }

    void serve(int client) {
        // Qt may open a connection it closes again without a request: only requests count.
        if (!readRequest(client)) return;
        ++requests_;
        sendReply(client);
        ++ended_;
    }

    void sendReply(int client) {
        const QByteArray* held = !coded_.isEmpty()        ? &coded_
                                 : !reply_.fixed.isNull() ? &reply_.fixed
                                                          : nullptr;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + reply_.contentType + "\r\nConnection: close\r\n";
        if (!reply_.contentEncoding.isEmpty()) head += "Content-Encoding: " + reply_.contentEncoding + "\r\n";
        if (reply_.announceLength)
            head += "Content-Length: " + QByteArray::number(held ? held->size() : bodySize()) + "\r\n";
        head += "\r\n";
        if (!sendAll(client, head.constData(), head.size(), false)) return;
        if (held) {
            sendAll(client, held->constData(), held->size(), true);
        } else {
            writeBody(reply_,
                      [&](const char* data, qint64 size) { return sendAll(client, data, size, true); });
        }
        ::shutdown(client, SHUT_WR);
    }

    Reply reply_;
    QByteArray coded_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    std::atomic<int> requests_{0};
    std::atomic<int> ended_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::list<std::thread> workers_;
};

}  // namespace testsupport
