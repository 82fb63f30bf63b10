#include "Platform/Core/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <plist/plist.h>

#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/PropertyListGuard.h"

namespace platform::plist {

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
const QDateTime& referenceDate() {
    static const QDateTime ref(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return ref;
}

struct PlistDeleter {
    void operator()(void* node) const {
        if (node) plist_free(static_cast<plist_t>(node));
    }
};
using Node = std::unique_ptr<void, PlistDeleter>;

// Invalid beyond the nesting limit, so a tree that slipped past the guard cannot exhaust the stack.
QVariant toVariant(plist_t node, int depth = 0) {
    if (depth > kMaxNestingDepth) return QVariant();
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return QVariant(b != 0);
        }
        case PLIST_UINT: {
            // Stored as 64 bits; negative integers come back through the two's-complement cast.
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            return QVariant(static_cast<qint64>(v));
        }
        case PLIST_UID: {
            uint64_t v = 0;
            plist_get_uid_val(node, &v);
            return QVariant(static_cast<qint64>(v));
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return QVariant(v);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            uint64_t len = 0;
            const char* s = plist_get_string_ptr(node, &len);
            return QVariant(s ? QString::fromUtf8(s, static_cast<qsizetype>(len)) : QStringLiteral(""));
        }
        case PLIST_DATA: {
            uint64_t len = 0;
            const char* p = plist_get_data_ptr(node, &len);
            return QVariant(p ? QByteArray(p, static_cast<qsizetype>(len)) : QByteArray(""));
        }
        case PLIST_DATE: {
            int32_t sec = 0;
            int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            const qint64 ms = static_cast<qint64>(sec) * 1000 + usec / 1000;
            return QVariant(referenceDate().addMSecs(ms));
        }
        case PLIST_ARRAY: {
            QVariantList list;
            list.reserve(static_cast<qsizetype>(plist_array_get_size(node)));
            // Iterated, not indexed: a parsed array has no index, so item i would be found by walking i
            // nodes.
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            for (;;) {
                plist_t item = nullptr;
                plist_array_next_item(node, it, &item);
                if (!item) break;
                QVariant v = toVariant(item, depth + 1);
                if (!v.isValid()) {
                    free(it);
                    return QVariant();
                }
                list.append(std::move(v));
            }
            free(it);
            return QVariant(list);
        }
        case PLIST_DICT: {
            QVariantMap map;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (!value) {
                    free(key);
                    break;
                }
                QVariant v = toVariant(value, depth + 1);
                const QString name = QString::fromUtf8(key ? key : "");
                free(key);
                if (!v.isValid()) {
                    free(it);
                    return QVariant();
                }
                map.insert(name, std::move(v));
            }
            free(it);
            return QVariant(map);
        }
        case PLIST_NONE:
            break;
    }
    return QVariant();
}

// Null when the value (or something inside it) has no property-list form.
plist_t fromVariant(const QVariant& value, int depth = 0) {
    if (depth > kMaxNestingDepth) return nullptr;
    switch (value.typeId()) {
        case QMetaType::Bool:
            return plist_new_bool(value.toBool() ? 1 : 0);
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Char:
            return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return plist_new_uint(static_cast<uint64_t>(value.toULongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return plist_new_real(value.toDouble());
        case QMetaType::QString: {
            const QByteArray utf8 = value.toString().toUtf8();
            return plist_new_string(utf8.constData());
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid()) return nullptr;
            const qint64 ms = referenceDate().msecsTo(dt);
            const qint64 sec = static_cast<qint64>(std::floor(static_cast<double>(ms) / 1000.0));
            if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
                return nullptr;
            return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((ms - sec * 1000) * 1000));
        }
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            Node dict(plist_new_dict());
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                plist_t item = fromVariant(it.value(), depth + 1);
                if (!item) return nullptr;
                plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), item);
            }
            return dict.release();
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            Node array(plist_new_array());
            const QVariantList list = value.toList();
            for (const QVariant& v : list) {
                plist_t item = fromVariant(v, depth + 1);
                if (!item) return nullptr;
                plist_array_append_item(array.get(), item);
            }
            return array.release();
        }
        default:
            break;
    }
    return nullptr;
}

// Binary documents are written here rather than through the library's node tree: its writer looks every
// object up in a fixed-size table, which grows worse than linearly with the number of objects (a
// thousands-of-apps lookup answer), and the tree itself costs an allocation per value. Texts are stored
// once and shared by reference, as the library does.
class BinaryWriter {
public:
    // Empty when the value (or something inside it) has no property-list form.
    QByteArray write(const QVariant& value) {
        out_.append("bplist00", 8);
        quint64 top = 0;
        if (!add(value, 0, top)) return QByteArray();
        const unsigned refSize = bytesFor(offsets_.size());
        for (const Container& c : containers_) {
            offsets_[c.index] = static_cast<quint64>(out_.size());
            appendMarker(c.type, c.count);
            const quint64 refs = c.type == 0xD ? c.count * 2 : c.count;
            for (quint64 i = 0; i < refs; ++i) appendUInt(refs_[c.refStart + i], refSize);
        }
        const quint64 tableOffset = static_cast<quint64>(out_.size());
        const unsigned offsetSize = bytesFor(tableOffset);
        for (const quint64 offset : offsets_) appendUInt(offset, offsetSize);
        out_.append(QByteArray(6, '\0'));
        out_.append(static_cast<char>(offsetSize));
        out_.append(static_cast<char>(refSize));
        appendUInt(offsets_.size(), 8);
        appendUInt(top, 8);
        appendUInt(tableOffset, 8);
        return std::move(out_);
    }

private:
    static constexpr qsizetype kSharedTextLength = 16;

    struct Container {
        quint64 index;
        unsigned type;  // 0xA array, 0xD dictionary
        quint64 count;
        size_t refStart;
    };

    static unsigned bytesFor(quint64 v) {
        if (v <= 0xFF) return 1;
        if (v <= 0xFFFF) return 2;
        if (v <= 0xFFFFFFFFull) return 4;
        return 8;
    }

    void appendUInt(quint64 v, unsigned size) {
        char b[8];
        for (unsigned i = 0; i < size; ++i) b[i] = static_cast<char>(v >> (8 * (size - 1 - i)));
        out_.append(b, size);
    }

    // 1, 2 and 4 bytes read back unsigned, 8 bytes as the 64-bit pattern (negative numbers included).
    void appendInt(quint64 v) {
        const unsigned size = bytesFor(v);
        out_.append(static_cast<char>(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
        appendUInt(v, size);
    }

    void appendMarker(unsigned type, quint64 count) {
        if (count < 15) {
            out_.append(static_cast<char>((type << 4) | count));
        } else {
            out_.append(static_cast<char>((type << 4) | 0xF));
            appendInt(count);
        }
    }

    void appendDouble(unsigned char marker, double v) {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        out_.append(static_cast<char>(marker));
        appendUInt(bits, 8);
    }

    // A new scalar object starting here.
    quint64 begin() {
        offsets_.push_back(static_cast<quint64>(out_.size()));
        return offsets_.size() - 1;
    }

    // Text ends at its first U+0000, as it always has here: a key holding one makes a document unreadable.
    // Keys and short texts (versions, names, file names) are stored once however often they occur; a long
    // text (a path, an identifier) rarely repeats and is written where it occurs. The tables point into
    // the texts of the value being written, which outlives the writer's work.
    quint64 addString(const QString& original, bool isKey) {
        // A key's storage met before (every dictionary of an answer shares its keys): found without
        // reading the text.
        const Storage storage{original.constData(), original.size()};
        if (isKey) {
            const auto seen = keyStorage_.constFind(storage);
            if (seen != keyStorage_.constEnd()) return *seen;
        }
        QStringView text(original);
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0) text = text.first(nul);
        const bool shared = isKey || text.size() <= kSharedTextLength;
        if (shared) {
            const auto known = strings_.constFind(text);
            if (known != strings_.constEnd()) {
                if (isKey) keyStorage_.insert(storage, *known);
                return *known;
            }
        }
        const quint64 index = begin();
        const char16_t* u = text.utf16();
        const qsizetype n = text.size();
        bool ascii = true;
        for (qsizetype i = 0; i < n && ascii; ++i) ascii = u[i] < 0x80;
        if (ascii) {
            appendMarker(0x5, static_cast<quint64>(n));
            const qsizetype at = out_.size();
            out_.resize(at + n);
            char* d = out_.data() + at;
            for (qsizetype i = 0; i < n; ++i) d[i] = static_cast<char>(u[i]);
        } else {
            appendMarker(0x6, static_cast<quint64>(n));
            const qsizetype at = out_.size();
            out_.resize(at + 2 * n);
            char* d = out_.data() + at;
            for (qsizetype i = 0; i < n; ++i) {
                d[2 * i] = static_cast<char>(u[i] >> 8);
                d[2 * i + 1] = static_cast<char>(u[i] & 0xFF);
            }
        }
        if (shared) strings_.insert(text, index);
        if (isKey) keyStorage_.insert(storage, index);
        return index;
    }

    bool add(const QVariant& value, int depth, quint64& index) {
        if (depth > kMaxNestingDepth) return false;
        switch (value.typeId()) {
            case QMetaType::Bool:
                index = begin();
                out_.append(static_cast<char>(value.toBool() ? 0x09 : 0x08));
                return true;
            case QMetaType::Int:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::SChar:
            case QMetaType::Char:
                index = begin();
                appendInt(static_cast<quint64>(value.toLongLong()));
                return true;
            case QMetaType::UInt:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
            case QMetaType::UShort:
            case QMetaType::UChar:
                index = begin();
                appendInt(static_cast<quint64>(value.toULongLong()));
                return true;
            case QMetaType::Double:
            case QMetaType::Float:
                index = begin();
                appendDouble(0x23, value.toDouble());
                return true;
            case QMetaType::QString:
                index = addString(*static_cast<const QString*>(value.constData()), false);
                return true;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                index = begin();
                appendMarker(0x4, static_cast<quint64>(bytes.size()));
                out_.append(bytes);
                return true;
            }
            case QMetaType::QDateTime: {
                const QDateTime dt = value.toDateTime();
                if (!dt.isValid()) return false;
                const qint64 ms = referenceDate().msecsTo(dt);
                const qint64 sec = static_cast<qint64>(std::floor(static_cast<double>(ms) / 1000.0));
                if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
                    return false;
                index = begin();
                // Seconds and microseconds added as the library adds them, so a date reads back the same.
                appendDouble(0x33, static_cast<double>(sec) +
                                       static_cast<double>((ms - sec * 1000) * 1000) / 1000000.0);
                return true;
            }
            case QMetaType::QVariantMap:
            case QMetaType::QVariantHash: {
                const QVariantMap map = value.toMap();
                const quint64 n = static_cast<quint64>(map.size());
                const size_t refStart = reserve(0xD, n, index);
                size_t slot = refStart;
                for (auto it = map.cbegin(); it != map.cend(); ++it, ++slot) {
                    refs_[slot] = addString(it.key(), true);
                    quint64 child = 0;
                    if (!add(it.value(), depth + 1, child)) return false;
                    refs_[slot + n] = child;
                }
                return true;
            }
            case QMetaType::QVariantList:
            case QMetaType::QStringList: {
                const QVariantList list = value.toList();
                const size_t refStart = reserve(0xA, static_cast<quint64>(list.size()), index);
                size_t slot = refStart;
                for (const QVariant& v : list) {
                    quint64 child = 0;
                    if (!add(v, depth + 1, child)) return false;
                    refs_[slot++] = child;
                }
                return true;
            }
            default:
                break;
        }
        return false;
    }

    // A container's index and its reference slots; it is written after everything else, once the
    // reference size is known.
    size_t reserve(unsigned type, quint64 count, quint64& index) {
        offsets_.push_back(0);
        index = offsets_.size() - 1;
        const size_t refStart = refs_.size();
        refs_.resize(refStart + (type == 0xD ? count * 2 : count));
        containers_.push_back(Container{index, type, count, refStart});
        return refStart;
    }

    QByteArray out_;
    std::vector<quint64> offsets_;
    std::vector<quint64> refs_;
    std::vector<Container> containers_;
    QHash<QStringView, quint64> strings_;  // text -> object
    struct Storage {
        const QChar* data;
        qsizetype size;
        bool operator==(const Storage& other) const { return data == other.data && size == other.size; }
    };
    friend size_t qHash(const Storage& s, size_t seed) { return qHashMulti(seed, s.data, s.size); }
    QHash<Storage, quint64> keyStorage_;  // a key's storage -> object
};

}  // namespace

std::optional<QVariant> fromData(const QByteArray& data) {
    if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max()) return std::nullopt;
    const auto len = static_cast<uint32_t>(data.size());
    if (plist_is_binary(data.constData(), len)) {
        if (!binaryIsSafe(data)) return std::nullopt;
        return readBinary(data);
    }
    if (!xmlIsSafe(data)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_xml(data.constData(), len, &root);
    if (!root) return std::nullopt;
    Node owner(root);
    QVariant v = toVariant(root);
    if (!v.isValid()) return std::nullopt;
    return v;
}

bool forEachArrayItem(const QByteArray& data, const std::function<void(const QVariant&)>& item) {
    if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max()) return false;
    if (plist_is_binary(data.constData(), static_cast<uint32_t>(data.size())))
        return binaryIsSafe(data) && readBinaryArray(data, item);
    const std::optional<QVariant> value = fromData(data);
    if (!value || value->typeId() != QMetaType::QVariantList) return false;
    for (const QVariant& v : value->toList()) item(v);
    return true;
}

std::optional<QVariant> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return fromData(file.readAll());
}

QByteArray toXml(const QVariant& value) {
    Node root(fromVariant(value));
    if (!root) return QByteArray();
    char* buf = nullptr;
    uint32_t len = 0;
    plist_to_xml(root.get(), &buf, &len);
    QByteArray out(buf, static_cast<qsizetype>(len));
    plist_to_xml_free(buf);
    return out;
}

QByteArray toBinary(const QVariant& value) {
    return BinaryWriter().write(value);
}

bool writeXmlFileAtomically(const QString& path, const QVariant& value) {
    const QByteArray xml = toXml(value);
    if (xml.isEmpty()) return false;
    return files::writeAtomically(path, xml, 0644);
}

}  // namespace platform::plist
