#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace platform::plist {

// Property lists as QVariant: dict = QVariantMap, array = QVariantList, string = QString,
// integer = qint64, real = double, boolean = bool, data = QByteArray, date = QDateTime (UTC).

// Parses XML or binary property-list bytes; absent when they are neither.
std::optional<QVariant> fromData(const QByteArray& data);
std::optional<QVariant> readFile(const QString& path);
// The items of array bytes one at a time, in order. Binary bytes are read item by item, each released
// before the next is read, so a large answer is never held whole. False when the bytes are not an array
// (after handing over the items read before the fault).
bool forEachArrayItem(const QByteArray& data, const std::function<void(const QVariant&)>& item);

QByteArray toXml(const QVariant& value);
QByteArray toBinary(const QVariant& value);

// Writes XML to a temporary file beside path, flushes it and renames it into place.
bool writeXmlFileAtomically(const QString& path, const QVariant& value);

}  // namespace platform::plist
