#include "Platform/Core/PropertyListGuard.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform::plist {

namespace {

// ---- binary ----------------------------------------------------------------------------------------

class BinaryDocument {
public:
    explicit BinaryDocument(const QByteArray& data)
        : p_(reinterpret_cast<const unsigned char*>(data.constData())),
          size_(static_cast<std::uint64_t>(data.size())) {}

    bool readTrailer() {
        if (size_ < 8 + 1 + 32 || std::memcmp(p_, "bplist", 6) != 0) return false;
        const std::uint64_t t = size_ - 32;
        offsetSize_ = p_[t + 6];
        refSize_ = p_[t + 7];
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        std::uint64_t top = 0;
        if (!readUInt(t + 8, 8, count_) || !readUInt(t + 16, 8, top) || !readUInt(t + 24, 8, tableOffset_))
            return false;
        if (count_ == 0 || top >= count_ || tableOffset_ < 8 || tableOffset_ > t) return false;
        if (count_ > (t - tableOffset_) / offsetSize_) return false;
        top_ = top;
        return true;
    }

    std::uint64_t objectCount() const { return count_; }
    std::uint64_t topObject() const { return top_; }
    unsigned refSize() const { return refSize_; }

    // Where object i starts; false when the offset table points outside the object area.
    bool objectOffset(std::uint64_t i, std::uint64_t& at) const {
        return readUInt(tableOffset_ + i * offsetSize_, offsetSize_, at) && at >= 8 && at < tableOffset_;
    }

    // The marker's type nibble and its element count, and where the elements begin.
    bool header(std::uint64_t at, unsigned& type, std::uint64_t& count, std::uint64_t& start) const {
        const unsigned marker = p_[at];
        type = marker >> 4;
        count = marker & 0x0F;
        start = at + 1;
        if (count != 0x0F) return true;
        if (start >= tableOffset_ || (p_[start] >> 4) != 0x1) return false;
        const unsigned n = 1u << (p_[start] & 0x0F);
        if (n > 8) return false;
        start += 1;
        if (!readUInt(start, n, count)) return false;
        start += n;
        return start <= tableOffset_;
    }

    // True when [start, start + count * width) lies inside the object area.
    bool fits(std::uint64_t start, std::uint64_t count, std::uint64_t width) const {
        return start <= tableOffset_ && count <= (tableOffset_ - start) / width;
    }

    bool readUInt(std::uint64_t at, unsigned n, std::uint64_t& out) const {
        if (at > size_ || n > size_ - at) return false;
        out = 0;
        for (unsigned i = 0; i < n; ++i) out = (out << 8) | p_[at + i];
        return true;
    }

    const unsigned char* bytes() const { return p_; }

private:
    const unsigned char* p_;
    std::uint64_t size_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t tableOffset_ = 0;
};

bool isContainer(unsigned type) {
    return type == 0xA || type == 0xB || type == 0xC || type == 0xD;
}

// A key that holds U+0000 makes the library assert when it is read.
bool keyIsSafe(const BinaryDocument& doc, std::uint64_t object) {
    std::uint64_t at = 0;
    unsigned type = 0;
    std::uint64_t count = 0;
    std::uint64_t start = 0;
    if (!doc.objectOffset(object, at) || !doc.header(at, type, count, start)) return false;
    const unsigned char* b = doc.bytes();
    switch (type) {
        case 0x5:
        case 0x7:
            if (!doc.fits(start, count, 1)) return false;
            return std::memchr(b + start, 0, count) == nullptr;
        case 0x6:
            if (!doc.fits(start, count, 2)) return false;
            for (std::uint64_t i = 0; i < count; ++i)
                if (b[start + 2 * i] == 0 && b[start + 2 * i + 1] == 0) return false;
            return true;
        default:
            return true;  // not a string: the library refuses it as a key
    }
}

struct Frame {
    std::uint64_t object;
    std::uint64_t refsStart;
    std::uint64_t refCount;
    std::uint64_t keyCount;  // the first keyCount references of a dictionary are its keys
    std::uint64_t next = 0;
    std::uint64_t nodes = 1;
};

}  // namespace

bool binaryIsSafe(const QByteArray& data) {
    BinaryDocument doc(data);
    if (!doc.readTrailer()) return false;

    enum : unsigned char { Unseen, Open, Done };
    std::vector<unsigned char> state(doc.objectCount(), Unseen);
    std::vector<std::uint64_t> nodes(doc.objectCount(), 0);
    std::vector<Frame> stack;

    // Opens object i: a container becomes a frame, anything else counts as one node at once.
    auto open = [&](std::uint64_t i, std::uint64_t& leafNodes) -> int {
        std::uint64_t at = 0;
        unsigned type = 0;
        std::uint64_t count = 0;
        std::uint64_t start = 0;
        if (!doc.objectOffset(i, at) || !doc.header(at, type, count, start)) return -1;
        if (!isContainer(type)) {
            state[i] = Done;
            nodes[i] = leafNodes = 1;
            return 0;
        }
        const std::uint64_t refs = type == 0xD ? count * 2 : count;
        if ((type == 0xD && count > (UINT64_MAX / 2)) || !doc.fits(start, refs, doc.refSize())) return -1;
        if (static_cast<int>(stack.size()) >= kMaxNestingDepth) return -1;
        state[i] = Open;
        stack.push_back(Frame{i, start, refs, type == 0xD ? count : 0});
        return 1;
    };

    std::uint64_t leaf = 0;
    if (open(doc.topObject(), leaf) < 0) return false;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.refCount) {
            const Frame done = f;
            stack.pop_back();
            state[done.object] = Done;
            nodes[done.object] = done.nodes;
            if (!stack.empty()) {
                stack.back().nodes += done.nodes;
                if (stack.back().nodes > kMaxExpandedNodes) return false;
            }
            continue;
        }
        std::uint64_t child = 0;
        if (!doc.readUInt(f.refsStart + f.next * doc.refSize(), doc.refSize(), child)) return false;
        const bool isKey = f.next < f.keyCount;
        ++f.next;
        if (child >= doc.objectCount()) return false;
        if (isKey && !keyIsSafe(doc, child)) return false;
        if (state[child] == Open) return false;  // a cycle
        if (state[child] == Done) {
            f.nodes += nodes[child];
        } else {
            const int opened = open(child, leaf);  // may grow the stack: f is not used after this
            if (opened < 0) return false;
            if (opened == 0) stack.back().nodes += leaf;
            continue;
        }
        if (f.nodes > kMaxExpandedNodes) return false;
    }
    return true;
}

// ---- binary reader ---------------------------------------------------------------------------------

namespace {

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& data) : doc_(data) {}

    std::optional<QVariant> read() {
        if (!doc_.readTrailer()) return std::nullopt;
        stringSlot_.assign(doc_.objectCount(), -1);
        QVariant value;
        if (!readObject(doc_.topObject(), 0, value)) return std::nullopt;
        return value;
    }

    bool readArray(const std::function<void(const QVariant&)>& item) {
        if (!doc_.readTrailer()) return false;
        stringSlot_.assign(doc_.objectCount(), -1);
        std::uint64_t at = 0;
        unsigned type = 0;
        std::uint64_t count = 0;
        std::uint64_t start = 0;
        if (!doc_.objectOffset(doc_.topObject(), at) || !doc_.header(at, type, count, start) || type != 0xA ||
            !doc_.fits(start, count, doc_.refSize()))
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t child = 0;
            QVariant v;
            if (!readRef(start, i, child) || !readObject(child, 1, v)) return false;
            item(v);
        }
        return true;
    }

private:
    bool readObject(std::uint64_t index, int depth, QVariant& out) {
        if (depth > kMaxNestingDepth) return false;
        std::uint64_t at = 0;
        unsigned type = 0;
        std::uint64_t count = 0;
        std::uint64_t start = 0;
        if (!doc_.objectOffset(index, at)) return false;
        const unsigned char marker = doc_.bytes()[at];
        const unsigned low = marker & 0x0F;
        switch (marker >> 4) {
            case 0x0:
                if (marker != 0x08 && marker != 0x09) return false;
                out = QVariant(marker == 0x09);
                return true;
            case 0x1: {
                // 1, 2 and 4 bytes are unsigned; 8 bytes the 64-bit pattern; of 16 bytes the low 8 count.
                const unsigned size = 1u << low;
                std::uint64_t v = 0;
                if (size == 16) {
                    if (!doc_.fits(at + 1, 16, 1) || !doc_.readUInt(at + 9, 8, v)) return false;
                } else if (size > 8 || !doc_.fits(at + 1, size, 1) || !doc_.readUInt(at + 1, size, v)) {
                    return false;
                }
                out = QVariant(static_cast<qint64>(v));
                return true;
            }
            case 0x2: {
                double v = 0;
                if (!readReal(at, low, v)) return false;
                out = QVariant(v);
                return true;
            }
            case 0x3: {
                double v = 0;
                if (low != 3 || !readReal(at, low, v)) return false;
                return readDate(v, out);
            }
            case 0x4: {
                if (!doc_.header(at, type, count, start) || !doc_.fits(start, count, 1)) return false;
                out = QVariant(QByteArray(reinterpret_cast<const char*>(doc_.bytes() + start),
                                          static_cast<qsizetype>(count)));
                return true;
            }
            case 0x5:
            case 0x6: {
                QString text;
                if (!readString(index, text, false)) return false;
                out = QVariant(std::move(text));
                return true;
            }
            case 0x8: {
                const unsigned size = low + 1;
                std::uint64_t v = 0;
                if ((size != 1 && size != 2 && size != 4 && size != 8) || !doc_.fits(at + 1, size, 1) ||
                    !doc_.readUInt(at + 1, size, v))
                    return false;
                out = QVariant(static_cast<qint64>(v));
                return true;
            }
            case 0xA: {
                if (!doc_.header(at, type, count, start) || !doc_.fits(start, count, doc_.refSize()))
                    return false;
                QVariantList list;
                list.reserve(static_cast<qsizetype>(count));
                for (std::uint64_t i = 0; i < count; ++i) {
                    std::uint64_t child = 0;
                    QVariant v;
                    if (!readRef(start, i, child) || !readObject(child, depth + 1, v)) return false;
                    list.append(std::move(v));
                }
                out = QVariant(std::move(list));
                return true;
            }
            case 0xD: {
                if (!doc_.header(at, type, count, start) || count > UINT64_MAX / 2 ||
                    !doc_.fits(start, count * 2, doc_.refSize()))
                    return false;
                QVariantMap map;
                for (std::uint64_t i = 0; i < count; ++i) {
                    std::uint64_t keyRef = 0;
                    std::uint64_t valueRef = 0;
                    QString key;
                    QVariant v;
                    if (!readRef(start, i, keyRef) || !readRef(start, count + i, valueRef) ||
                        !readString(keyRef, key, true) || !readObject(valueRef, depth + 1, v))
                        return false;
                    // Written in key order, so the end is the place; a repeated key keeps its last value.
                    map.insert(map.cend(), key, std::move(v));
                }
                out = QVariant(std::move(map));
                return true;
            }
            default:
                return false;  // null, fill, sets and the unassigned markers
        }
    }

    bool readRef(std::uint64_t start, std::uint64_t i, std::uint64_t& ref) const {
        return doc_.readUInt(start + i * doc_.refSize(), doc_.refSize(), ref) && ref < doc_.objectCount();
    }

    bool readReal(std::uint64_t at, unsigned low, double& v) const {
        std::uint64_t bits = 0;
        if (low == 2) {
            if (!doc_.fits(at + 1, 4, 1) || !doc_.readUInt(at + 1, 4, bits)) return false;
            const auto b32 = static_cast<std::uint32_t>(bits);
            float f = 0;
            std::memcpy(&f, &b32, sizeof f);
            v = f;
            return true;
        }
        if (low != 3 || !doc_.fits(at + 1, 8, 1) || !doc_.readUInt(at + 1, 8, bits)) return false;
        std::memcpy(&v, &bits, sizeof v);
        return true;
    }

    // Seconds since 2001-01-01 UTC, to the millisecond, as whole seconds and microseconds each taken
    // toward zero.
    static bool readDate(double seconds, QVariant& out) {
        if (!std::isfinite(seconds) || seconds <= -2147483649.0 || seconds >= 2147483648.0) return false;
        const auto sec = static_cast<std::int32_t>(seconds);
        const auto usec = static_cast<std::int32_t>((seconds - static_cast<double>(sec)) * 1000000.0);
        static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        out = QVariant(reference.addMSecs(static_cast<qint64>(sec) * 1000 + usec / 1000));
        return true;
    }

    // A text object (a key must be one). Keys and short texts are decoded the first time they are met and
    // shared after; a long text (a path, an identifier) is rarely met twice and is decoded where it is.
    bool readString(std::uint64_t index, QString& out, bool isKey) {
        const std::int32_t slot = stringSlot_[index];
        if (slot >= 0) {
            out = strings_[slot];
            return true;
        }
        std::uint64_t at = 0;
        unsigned type = 0;
        std::uint64_t count = 0;
        std::uint64_t start = 0;
        if (!doc_.objectOffset(index, at) || !doc_.header(at, type, count, start)) return false;
        const unsigned char* b = doc_.bytes() + start;
        if (type == 0x5) {
            if (!doc_.fits(start, count, 1)) return false;
            out = QString::fromUtf8(reinterpret_cast<const char*>(b), static_cast<qsizetype>(count));
        } else if (type == 0x6) {
            if (!doc_.fits(start, count, 2)) return false;
            out = QString(static_cast<qsizetype>(count), Qt::Uninitialized);
            QChar* d = out.data();
            for (std::uint64_t i = 0; i < count; ++i)
                d[i] = QChar(static_cast<char16_t>((b[2 * i] << 8) | b[2 * i + 1]));
        } else {
            return false;
        }
        if ((isKey || count <= kSharedTextLength) && strings_.size() < INT32_MAX) {
            stringSlot_[index] = static_cast<std::int32_t>(strings_.size());
            strings_.append(out);
        }
        return true;
    }

    static constexpr std::uint64_t kSharedTextLength = 16;

    BinaryDocument doc_;
    std::vector<std::int32_t> stringSlot_;  // per object: its place in strings_, or -1
    QList<QString> strings_;
};

}  // namespace

std::optional<QVariant> readBinary(const QByteArray& data) {
    return BinaryReader(data).read();
}

bool readBinaryArray(const QByteArray& data, const std::function<void(const QVariant&)>& item) {
    return BinaryReader(data).readArray(item);
}

// ---- XML -------------------------------------------------------------------------------------------

namespace {

// Skips the way the library's own reader does, so both see the same tags.
class XmlScanner {
public:
    explicit XmlScanner(const QByteArray& data) : s_(data.constData(), static_cast<size_t>(data.size())) {}

    bool safe() {
        if (s_.find('\0') != std::string_view::npos) return false;
        int depth = 0;
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size()) return true;
            if (s_[pos_] != '<') return false;
            if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<!DOCTYPE")) {
                const size_t gt = s_.find('>', pos_);
                const size_t bracket = s_.find('[', pos_);
                if (gt == std::string_view::npos) return false;
                if (bracket < gt) {
                    if (!skipPast("]>")) return false;
                } else {
                    pos_ = gt + 1;
                }
            } else if (startsWith("<!")) {
                return false;
            } else {
                const size_t nameStart = pos_ + 1;
                size_t nameEnd = nameStart;
                while (nameEnd < s_.size() && !std::strchr(" \r\n\t<>", s_[nameEnd])) ++nameEnd;
                const size_t gt = s_.find_first_of("<>", nameEnd);
                if (gt == std::string_view::npos || s_[gt] != '>') return false;
                const bool empty = s_[gt - 1] == '/';
                std::string_view name = s_.substr(nameStart, nameEnd - nameStart);
                if (empty && !name.empty() && name.back() == '/') name.remove_suffix(1);
                pos_ = gt + 1;
                if (!name.empty() && name.front() == '/') {
                    --depth;
                } else if (!empty) {
                    if (isText(name)) {
                        if (!skipText(name)) return false;
                    } else if (++depth > kMaxNestingDepth) {
                        return false;
                    }
                }
            }
        }
    }

private:
    static bool isText(std::string_view name) {
        static constexpr std::string_view kText[] = {"key",  "string", "integer", "real",
                                                     "date", "data",   "true",    "false"};
        return std::find(std::begin(kText), std::end(kText), name) != std::end(kText);
    }

    // Text up to the element's closing tag; comments and CDATA inside it are skipped whole.
    bool skipText(std::string_view name) {
        for (;;) {
            const size_t lt = s_.find('<', pos_);
            if (lt == std::string_view::npos) return false;
            pos_ = lt;
            if (startsWith("<![CDATA[")) {
                if (!skipPast("]]>")) return false;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("</") && s_.substr(pos_ + 2).substr(0, name.size()) == name) {
                const size_t gt = s_.find('>', pos_);
                if (gt == std::string_view::npos) return false;
                pos_ = gt + 1;
                return true;
            } else {
                return false;
            }
        }
    }

    void skipSpace() {
        while (pos_ < s_.size() && std::strchr(" \t\r\n", s_[pos_])) ++pos_;
    }
    bool startsWith(std::string_view what) const { return s_.substr(pos_, what.size()) == what; }
    bool skipPast(std::string_view what) {
        const size_t at = s_.find(what, pos_ + 1);
        if (at == std::string_view::npos) return false;
        pos_ = at + what.size();
        return true;
    }

    std::string_view s_;
    size_t pos_ = 0;
};

}  // namespace

bool xmlIsSafe(const QByteArray& data) {
    return XmlScanner(data).safe();
}

}  // namespace platform::plist
