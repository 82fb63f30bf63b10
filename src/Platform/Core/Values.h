#pragma once

#include <QJsonValue>
#include <QString>

#include <cstdint>

// The platform's value conversions, with its exact rules.
namespace platform::values {

// Numeric value of a text: leading white space skipped, optional sign, then the longest numeric prefix;
// no prefix gives 0. intValue saturates at the 32-bit limits, integerValue at the 64-bit ones.
std::int32_t intValue(const QString& text);
std::int64_t integerValue(const QString& text);
double doubleValue(const QString& text);   // decimal prefix with fraction and exponent
float floatValue(const QString& text);

// Boolean value of a text: after white space, an optional sign and leading zeros, true when the first
// character is Y, y, T, t or a digit 1-9.
bool boolValue(const QString& text);

// Values of decoded JSON read as a number or a text property. A number is converted; a text is read
// with the rules above; true/false give 1/0; null, an array, an object or a missing value give 0.
std::int32_t jsonInt(const QJsonValue& v);
std::int64_t jsonInteger(const QJsonValue& v);
double jsonDouble(const QJsonValue& v);
float jsonFloat(const QJsonValue& v);
bool jsonBool(const QJsonValue& v);
// A text property: the string, or a null (absent) QString for anything that is not a string.
QString jsonString(const QJsonValue& v);

// The "%@" text of a decoded JSON value: a string itself; a number its shortest decimal ("12.5", "12",
// "0.1"); true/false "1"/"0"; JSON null "<null>"; a missing value "(null)"; arrays and objects their
// compact JSON.
QString describe(const QJsonValue& v);

// printf-style formatting of numbers and C strings (no "%@"); "%.0f" and friends round exact halves
// to even, as the C library does.
QString format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Length in UTF-16 code units (what the platform's text ranges count).
inline int utf16Length(const QString& s) { return static_cast<int>(s.size()); }

}  // namespace platform::values
