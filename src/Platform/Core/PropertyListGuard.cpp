#include "Platform/Core/PropertyListGuard.h"

#include <algorithm>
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
