#include "Model/SafeObjectForKey.h"

#include <QJsonValue>
#include <QMetaType>
#include <QVariant>

#include "Platform/Core/Values.h"

namespace {
QString emptyText() {
    return QStringLiteral("");
}
QString nonNull(const QString& text) {
    return text.isNull() ? emptyText() : text;
}
}  // namespace

QString safeObjectForKey(const QJsonObject& dictionary, const QString& key) {
    const QJsonValue value = dictionary.value(key);
    switch (value.type()) {
        case QJsonValue::String:
            return nonNull(value.toString());
        case QJsonValue::Double:
        case QJsonValue::Bool:
            return platform::values::describe(value);
        default:
            return emptyText();
    }
}

QString safeObjectForKey(const QVariantMap& dictionary, const QString& key) {
    const auto found = dictionary.constFind(key);
    if (found == dictionary.constEnd() || found->isNull()) return emptyText();
    const QVariant& value = *found;
    switch (value.typeId()) {
        case QMetaType::QString:
            return nonNull(value.toString());
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return value.toString();
        case QMetaType::Double:
        case QMetaType::Float:
            return platform::values::describe(QJsonValue(value.toDouble()));
        default:
            return emptyText();
    }
}
