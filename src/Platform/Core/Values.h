#pragma once

#include <QJsonValue>
#include <QString>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

// The platform's value conversions, with its exact rules.
namespace platform::values {

// Numeric value of a text: leading white space skipped, optional sign, then the longest numeric prefix;
// no prefix gives 0. intValue saturates at the 32-bit limits, integerValue at the 64-bit ones.
std::int32_t intValue(const QString& text);
std::int64_t integerValue(const QString& text);
double doubleValue(const QString& text);   // decimal prefix with fraction and exponent
float floatValue(const QString& text);

// What becomes of a fraction when a number is made an integer.
enum class Fraction {
    Drop,    // cut toward zero: 2.9 gives 2, -2.9 gives -2
    Refuse,  // only a whole number converts
};

// The one conversion of a number from a reply (or from a file that stored one) to an integer: absent for
// NaN, an infinity, or a value T cannot hold, where a plain cast would be undefined (2^63 as an int gave
// INT_MIN, so a list paged for ever).
template <std::integral T>
std::optional<T> toIntegral(double d, Fraction fraction = Fraction::Drop) {
    if (!std::isfinite(d)) return std::nullopt;
    const double whole = std::trunc(d);
    if (fraction == Fraction::Refuse && whole != d) return std::nullopt;
    // Both limits are powers of two, exact in a double: [-2^digits, 2^digits) or [0, 2^digits).
    const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double lower = std::numeric_limits<T>::is_signed ? -upper : 0.0;
    if (whole >= upper || whole < lower) return std::nullopt;
    return static_cast<T>(whole);
}

// The same with the caller's value for a number that does not convert.
template <std::integral T>
T toIntegral(double d, T fallback, Fraction fraction = Fraction::Drop) {
    return toIntegral<T>(d, fraction).value_or(fallback);
}

// A size or a count from a reply: absent when negative, infinite or not a number; minus zero reads as zero.
inline std::optional<double> sizeOrCount(double d) {
    if (!(d >= 0.0) || std::isinf(d)) return std::nullopt;
    return d + 0.0;
}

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
