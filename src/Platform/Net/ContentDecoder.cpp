#include "Platform/Net/ContentDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace platform::net {

namespace {
// Output is made in steps of this size, so no step goes far past the limit.
constexpr qint64 kOutputStep = 64 * 1024;
// zlib counts in unsigned int: longer input is given in slices.
constexpr qint64 kInputSlice = std::numeric_limits<uInt>::max() / 2;
// Window bits: 15 and auto-detection of a gzip or zlib header; -15: a raw deflate stream.
constexpr int kGzipOrZlib = MAX_WBITS + 32;
constexpr int kRaw = -MAX_WBITS;
// A wrapper's header is told from a raw stream within its first bytes: the bytes of the calls that begin
// within this many are kept, to be tried again as a raw stream.
constexpr qsizetype kRetryBytes = 64;
}  // namespace

struct ContentDecoder::Stream {
    z_stream z{};
    bool ready = false;

    bool init(int windowBits) {
        end();
        z = z_stream{};
        ready = inflateInit2(&z, windowBits) == Z_OK;
        return ready;
    }
    void end() {
        if (ready) inflateEnd(&z);
        ready = false;
    }
    ~Stream() { end(); }
};

bool ContentDecoder::isPlain(QByteArrayView contentEncoding) {
    const QByteArrayView coding = contentEncoding.trimmed();
    return coding.isEmpty() || coding.compare("identity", Qt::CaseInsensitive) == 0;
}

ContentDecoder::ContentDecoder(QByteArrayView contentEncoding) {
    const QByteArray coding = contentEncoding.trimmed().toByteArray().toLower();
    if (isPlain(coding)) {
        kind_ = Kind::Identity;
    } else if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") {
        kind_ = Kind::Inflate;
        deflate_ = coding == "deflate";
        stream_ = std::make_unique<Stream>();
        if (!stream_->init(kGzipOrZlib)) failure_ = Result::Damaged;
    } else {
        kind_ = Kind::Unsupported;
    }
}

ContentDecoder::~ContentDecoder() = default;

ContentDecoder::Result ContentDecoder::decode(QByteArrayView in, QByteArray& out, qint64 maxSize) {
    if (failure_ != Result::Ok) return failure_;
    if (maxSize >= 0 && out.size() > maxSize) return Result::TooLarge;
    if (in.isEmpty()) return Result::Ok;
    if (deflate_ && !triedRaw_ && consumed_ <= kRetryBytes) head_ += in;
    consumed_ += in.size();
    if (kind_ == Kind::Unsupported) {
        failure_ = Result::Damaged;
        return failure_;
    }
    if (kind_ == Kind::Identity) {
        if (maxSize >= 0 && out.size() + in.size() > maxSize) {
            failure_ = Result::TooLarge;
            return failure_;
        }
        out.append(in);
        return Result::Ok;
    }

    const qsizetype start = out.size();
    z_stream& z = stream_->z;
    const char* next = in.data();
    qint64 left = in.size();
    bool damaged = false;
    // inflate may take in the last input bytes and still hold output for a step that filled up: a raw
    // stream has no trailer after them to bring it back, so it is asked for until the step has room.
    bool stepFilled = false;
    while (!damaged && (left > 0 || z.avail_in > 0 || stepFilled)) {
        if (z.avail_in == 0 && left > 0) {
            const qint64 slice = std::min(left, kInputSlice);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
            z.avail_in = static_cast<uInt>(slice);
            next += slice;
            left -= slice;
        }
        if (streamEnded_) {
            if (z.avail_in == 0) break;
            // Bytes after the end: another gzip member, decoded like the first.
            damaged = inflateReset(&z) != Z_OK;
            streamEnded_ = false;
            continue;
        }
        // At most one byte past the limit: enough to know, and all the work a bomb gets.
        qint64 room = kOutputStep;
        if (maxSize >= 0) room = std::min(room, maxSize + 1 - out.size());
        const qsizetype at = out.size();
        out.resize(at + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        stepFilled = z.avail_out == 0;
        out.resize(at + room - z.avail_out);
        if (rc == Z_DATA_ERROR && deflate_ && !triedRaw_ && z.total_out == 0 && head_.size() == consumed_) {
            // "deflate" without its zlib wrapper, as some servers send it: all bytes so far, as a raw stream.
            triedRaw_ = true;
            if (!stream_->init(kRaw)) {
                damaged = true;
                continue;
            }
            const QByteArray again = std::exchange(head_, QByteArray());
            consumed_ = 0;
            return decode(again, out, maxSize);
        }
        if (rc == Z_STREAM_END) {
            streamEnded_ = true;
        } else if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0) {
            stepFilled = false;  // nothing was held back: the rest comes with the next input
        } else if (rc != Z_OK) {
            damaged = true;  // Z_BUF_ERROR cannot come while both sides have room
        }
        if (maxSize >= 0 && out.size() > maxSize) {
            out.resize(start);
            failure_ = Result::TooLarge;
            return failure_;
        }
    }
    if (damaged) {
        out.resize(start);
        failure_ = Result::Damaged;
        return failure_;
    }
    if (z.total_out > 0) head_.clear();  // the coding was right: nothing is tried again
    return Result::Ok;
}

bool ContentDecoder::isComplete() const {
    if (consumed_ == 0) return true;
    if (failure_ != Result::Ok) return false;
    return kind_ == Kind::Identity || streamEnded_;
}

}  // namespace platform::net
