/*
 * Parses Range headers, provides sleeps that a shutdown cuts short, and puts a Reply on an httplib
 * response. ReplyWriter::write applies a Fault in a fixed order: delay, then error page or
 * malformed body, then the hand-off to a self-writing body. After that come content type, Range,
 * length change, and finally either a whole body or a streaming provider for trickling, dropping
 * and a missing length. The provider sleeps through the same ShutdownSignal, so a trigger ends
 * slow streams too.
 */
#include "ReplyWriter.h"

#include <httplib.h>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace portalsim {

namespace {

// The first half of the body is kept (a 100-byte body keeps 50 bytes) and the fixed 14-byte tail
// is appended.
QByteArray malformed(const QByteArray& body) {
    // Half the document and a tail no JSON, XML or address parser takes.
    return body.left(body.size() / 2) + QByteArray("\x01<<#!malformed", 14);
}

}  // namespace

// "bytes=100-" gives first 100 and last -1, and "bytes=100-199" gives last 199. "bytes=5-3",
// suffix forms such as "bytes=-500" and multiple ranges do not parse, so the full body is served.
std::optional<ByteRange> parseRange(const std::string& header) {
    static const QRegularExpression re(QStringLiteral("^\\s*bytes\\s*=\\s*(\\d+)\\s*-\\s*(\\d*)\\s*$"));
    const QRegularExpressionMatch m = re.match(QString::fromStdString(header));
    if (!m.hasMatch()) return std::nullopt;
    ByteRange r;
    r.first = m.captured(1).toLongLong();
    if (!m.captured(2).isEmpty()) r.last = m.captured(2).toLongLong();
    if (r.last >= 0 && r.last < r.first) return std::nullopt;
    return r;
}

// wait_for with a predicate returns true once stopping_ is set, so the negation is true only when
// the whole wait elapsed. If shutdown was already triggered, it returns false at once.
bool ShutdownSignal::sleepFor(int ms) {
    std::unique_lock lock(mutex_);
    return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// The flag is set under the mutex before notifying, so a waiter checking its predicate cannot miss
// it.
void ShutdownSignal::trigger() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
}

bool ShutdownSignal::triggered() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void ReplyWriter::write(const httplib::Request& request, httplib::Response& response, Reply reply,
                        const Fault& fault) {
    // A delay cut short by shutdown answers a bare 503 with no body.
    if (fault.delayMs > 0 && !shutdown_.sleepFor(fault.delayMs)) {
        response.status = 503;
        return;
    }
    if (fault.errorStatus > 0) {
        // The error page replaces the whole reply, including writeBody and rangeable, so an error
        // never streams a package or honours Range.
        reply = Reply::errorPage(fault.errorStatus);
    } else if (fault.malformedBody) {
        reply.body = malformed(reply.body);
    }
    // A self-writing body receives the fault and the shutdown signal and handles the remaining
    // switches itself; the steps below are skipped.
    if (reply.writeBody) {
        reply.writeBody(request, response, fault, shutdown_);
        return;
    }
    if (!fault.contentType.isEmpty()) reply.contentType = fault.contentType;

    QByteArray body = reply.body;
    int status = reply.status;
    const qint64 total = body.size();
    if (reply.rangeable) response.set_header("Accept-Ranges", "bytes");
    if (reply.rangeable && status == 200 && !fault.ignoreRange && request.has_header("Range")) {
        const std::optional<ByteRange> range = parseRange(request.get_header_value("Range"));
        if (range && range->first < total) {
            const qint64 last = range->last < 0 ? total - 1 : std::min(range->last, total - 1);
            body = body.mid(range->first, last - range->first + 1);
            status = 206;
            response.set_header(
                "Content-Range",
                QStringLiteral("bytes %1-%2/%3").arg(range->first).arg(last).arg(total).toStdString());
        } else if (range) {
            status = 416;
            body.clear();
            response.set_header("Content-Range", QStringLiteral("bytes */%1").arg(total).toStdString());
        }
    }
    // The length change applies after Range, so it alters whichever body is actually sent.
    if (fault.lengthDelta > 0) {
        body.append(QByteArray(fault.lengthDelta, '\0'));
    } else if (fault.lengthDelta < 0) {
        body.chop(std::min<qsizetype>(-fault.lengthDelta, body.size()));
    }

    response.status = status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name.toStdString(), value.toStdString());
    const std::string contentType = reply.contentType.toStdString();
    if (!fault.streams()) {
        response.set_content(body.constData(), static_cast<size_t>(body.size()), contentType);
        return;
    }

    // The shared copy keeps the body alive for the provider, which httplib calls after write has
    // returned.
    auto data = std::make_shared<const QByteArray>(body);
    const size_t limit = fault.dropAfterBytes
                             ? static_cast<size_t>(std::min<qint64>(*fault.dropAfterBytes, data->size()))
                             : static_cast<size_t>(data->size());
    // Without a length the body ends where the connection does, so that reply closes it too.
    const bool closes =
        fault.noLength || (fault.dropAfterBytes.has_value() && limit < static_cast<size_t>(data->size()));
    const int rate = fault.trickleBytesPerSec;
    // A tenth of a second's worth per write when trickling.
    const size_t chunk = rate > 0 ? static_cast<size_t>(std::max(1, rate / 10)) : size_t(64 * 1024);
    ShutdownSignal* shutdown = &shutdown_;
    // httplib calls this repeatedly, passing the number of bytes already written as offset.
    auto send = [data, limit, closes, rate, chunk, shutdown](size_t offset, httplib::DataSink& sink) -> bool {
        if (offset >= limit) {
            if (closes) return false;  // the library closes the connection when a provider gives up
            sink.done();
            return true;
        }
        const size_t n = std::min(chunk, limit - offset);
        if (!sink.write(data->constData() + offset, n)) return false;
        if (rate > 0 && !shutdown->sleepFor(static_cast<int>(n * 1000 / static_cast<size_t>(rate))))
            return false;
        return true;
    };
    // With no length declared, "Connection: close" tells the client that the body ends when the
    // connection does.
    if (fault.noLength) {
        response.set_header("Connection", "close");
        response.set_content_provider(
            contentType, [send](size_t offset, httplib::DataSink& sink) { return send(offset, sink); });
    } else {
        response.set_content_provider(
            static_cast<size_t>(data->size()), contentType,
            [send](size_t offset, size_t, httplib::DataSink& sink) { return send(offset, sink); });
    }
}

}  // namespace portalsim
