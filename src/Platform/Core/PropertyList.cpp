#include "Platform/Core/PropertyList.h"

#include <QDateTime>
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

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
            // Iterated, not indexed: a parsed array has no index, so item i would be found by walking i nodes.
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

}  // namespace

std::optional<QVariant> fromData(const QByteArray& data) {
    if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max()) return std::nullopt;
    const auto len = static_cast<uint32_t>(data.size());
    plist_t root = nullptr;
    if (plist_is_binary(data.constData(), len)) {
        if (!binaryIsSafe(data)) return std::nullopt;
        plist_from_bin(data.constData(), len, &root);
    } else {
        if (!xmlIsSafe(data)) return std::nullopt;
        plist_from_xml(data.constData(), len, &root);
    }
    if (!root) return std::nullopt;
    Node owner(root);
    QVariant v = toVariant(root);
    if (!v.isValid()) return std::nullopt;
    return v;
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
    Node root(fromVariant(value));
    if (!root) return QByteArray();
    char* buf = nullptr;
    uint32_t len = 0;
    plist_to_bin(root.get(), &buf, &len);
    QByteArray out(buf, static_cast<qsizetype>(len));
    plist_to_bin_free(buf);
    return out;
}

bool writeXmlFileAtomically(const QString& path, const QVariant& value) {
    const QByteArray xml = toXml(value);
    if (xml.isEmpty()) return false;
    return files::writeAtomically(path, xml, 0644);
}

}  // namespace platform::plist
