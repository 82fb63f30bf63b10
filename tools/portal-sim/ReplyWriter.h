#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "Faults.h"
#include "Reply.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace portalsim {

// "bytes=N-" or "bytes=N-M"; the client only ever asks an open-ended range.
struct ByteRange {
    qint64 first = 0;
    qint64 last = -1;  // -1: to the end
};
std::optional<ByteRange> parseRange(const std::string& header);

// Waits that end early when the server shuts down, so a long delay or a slow trickle never holds up exit.
class ShutdownSignal {
public:
    // False when shutdown came first.
    bool sleepFor(int ms);
    void trigger();
    bool triggered() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
};

// Puts a reply on the wire as its fault says: delay, error page, malformed body, content type, Range
// (206 with Content-Range, or ignored), length changes, trickling, dropping and a missing length.
class ReplyWriter {
public:
    explicit ReplyWriter(ShutdownSignal& shutdown) : shutdown_(shutdown) {}
    void write(const httplib::Request& request, httplib::Response& response, Reply reply, const Fault& fault);

private:
    ShutdownSignal& shutdown_;
};

}  // namespace portalsim
