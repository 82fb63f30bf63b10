#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace platform::net {

// The codings a reply read into memory may come in. A request that names them itself gets the bytes as
// they were sent: Qt decodes only the codings it asked for on its own, and then ahead of any limit, with a
// guard whose error can leave the reply unfinished. The reader decodes them with a ContentDecoder instead.
inline constexpr QByteArrayView kAcceptedEncodings = "gzip, deflate";

// Undoes a reply's Content-Encoding as its bytes come, never making more than it is allowed to: a body
// that decodes past its limit costs the limit's worth of work, however small it was on the wire.
class ContentDecoder {
public:
    enum class Result {
        Ok,
        TooLarge,  // the decoded body would pass its limit; nothing more is decoded
        Damaged,   // the bytes are not of the coding named, or the coding is not one of the accepted
    };

    // From the reply's Content-Encoding: gzip, x-gzip or deflate (zlib-wrapped or raw); empty or
    // "identity" passes the bytes as they are. Any other coding, or more than one, is not supported.
    explicit ContentDecoder(QByteArrayView contentEncoding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Whether a Content-Encoding leaves the bytes as they are (none, or "identity").
    static bool isPlain(QByteArrayView contentEncoding);

    bool isIdentity() const { return kind_ == Kind::Identity; }
    bool isSupported() const { return kind_ != Kind::Unsupported; }

    // Appends what `in` decodes to onto `out`, which holds the body so far. TooLarge as soon as `out` would
    // hold more than maxSize bytes (less than 0: no limit). After TooLarge or Damaged it stays so.
    Result decode(QByteArrayView in, QByteArray& out, qint64 maxSize);
    // Whether the body ended where its coding ends; true for a body without any bytes.
    bool isComplete() const;

private:
    enum class Kind { Identity, Inflate, Unsupported };
    struct Stream;

    Kind kind_ = Kind::Identity;
    bool deflate_ = false;  // "deflate": a raw stream is tried when the zlib wrapper is missing
    bool triedRaw_ = false;
    bool streamEnded_ = false;
    Result failure_ = Result::Ok;  // once not Ok, every later call answers it
    qint64 consumed_ = 0;          // coded bytes given so far
    QByteArray head_;              // the first of them, while a raw stream may still be tried
    std::unique_ptr<Stream> stream_;
};

}  // namespace platform::net
