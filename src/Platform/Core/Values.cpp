/*
 * Converts text and JSON values to numbers, booleans and strings leniently, falling back to 0,
 * false or an empty string instead of failing. Text is read from its longest numeric prefix after
 * leading white space. Integers saturate at their type's limits, and doubles are parsed in the C
 * locale so that the process locale cannot change the decimal point. JSON numbers whose variant
 * form is an integer stay exact and apart from doubles. format() is printf into a QString under
 * the C locale.
 */
#include "Platform/Core/Values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace platform::values {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Index of the first character after leading white space.
qsizetype skipSpace(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return i;
}

// Sign and digits of the integer prefix; saturates at the limits of T.
template <class T>
T scanInteger(const QString& text) {
    // For " -12x": the space is skipped, the sign sets negative, and the value goes 0, -1, -12 and
    // stops at 'x'.
    qsizetype i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Accumulate towards the sign's side so the most negative value is reachable.
    T value = 0;
    bool saturated = false;
    for (; i < text.size() && isAsciiDigit(text.at(i)); ++i) {
        // After saturation the remaining digits are still consumed but change nothing.
        if (saturated) continue;
        const T digit = static_cast<T>(text.at(i).unicode() - '0');
        if (negative) {
            // For int32, after -214748364 the digit 8 passes ((min + 8) / 10 is -214748364) and
            // lands exactly on the minimum, while the digit 9 saturates.
            if (value < (std::numeric_limits<T>::min() + digit) / 10) {
                value = std::numeric_limits<T>::min();
                saturated = true;
            } else {
                value = value * 10 - digit;
            }
        } else {
            if (value > (std::numeric_limits<T>::max() - digit) / 10) {
                value = std::numeric_limits<T>::max();
                saturated = true;
            } else {
                value = value * 10 + digit;
            }
        }
    }
    return value;
}

// The C locale, so a process locale with a decimal comma cannot change how numbers read.
locale_t cLocale() {
    // Created once and reused, so each call avoids building a new locale object.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Clamped conversion of a double to an integer type, truncating toward zero; NaN gives 0.
template <class T>
T truncateDouble(double d) {
    if (const std::optional<T> v = toIntegral<T>(d)) return *v;
    if (std::isnan(d)) return 0;
    // For example, -1e300 gives the minimum of T and +infinity gives the maximum.
    return d < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

template <class T>
T clampInteger(qint64 v) {
    if (v < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
    if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// A JSON number keeps integers apart from doubles (an integer above 2^53 stays exact).
bool jsonIntegerOf(const QJsonValue& v, qint64* out) {
    const QVariant var = v.toVariant();
    if (var.typeId() == QMetaType::LongLong || var.typeId() == QMetaType::Int) {
        *out = var.toLongLong();
        return true;
    }
    return false;
}

template <class T>
T jsonIntegral(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Double: {
            qint64 i = 0;
            if (jsonIntegerOf(v, &i)) return clampInteger<T>(i);
            return truncateDouble<T>(v.toDouble());
        }
        case QJsonValue::String:
            return scanInteger<T>(v.toString());
        case QJsonValue::Bool:
            // true reads as 1 and false as 0, for both integer widths.
            return v.toBool() ? 1 : 0;
        default:
            return 0;
    }
}

QString describeDouble(double d) {
    // Fixed notation of the largest finite double needs just over 300 characters, so 400 leaves
    // room for the sign.
    char buf[400];
    std::to_chars_result r;
    // Integral values read as whole numbers, never with an exponent.
    if (std::isfinite(d) && std::trunc(d) == d)
        r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    else
        r = std::to_chars(buf, buf + sizeof buf, d);
    if (r.ec != std::errc()) return QString();
    return QString::fromLatin1(buf, r.ptr - buf);
}

}  // namespace

std::int32_t intValue(const QString& text) { return scanInteger<std::int32_t>(text); }

std::int64_t integerValue(const QString& text) { return scanInteger<std::int64_t>(text); }

double doubleValue(const QString& text) {
    // Find the longest prefix of the form [sign] digits [. digits] [e [sign] digits].
    const qsizetype start = skipSpace(text);
    qsizetype i = start;
    // Returns a null QChar past the end, so the scans below need no separate bounds checks.
    const auto at = [&](qsizetype k) { return k < text.size() ? text.at(k) : QChar(); };
    if (at(i) == QLatin1Char('+') || at(i) == QLatin1Char('-')) ++i;
    qsizetype mantissaDigits = 0;
    while (isAsciiDigit(at(i))) ++i, ++mantissaDigits;
    if (at(i) == QLatin1Char('.')) {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (isAsciiDigit(at(j))) ++j, ++fraction;
        // A dot counts only beside at least one digit: "5." and ".5" keep it, while a lone "."
        // does not.
        if (mantissaDigits + fraction > 0) {
            i = j;
            mantissaDigits += fraction;
        }
    }
    // Text such as "abc" or "-." has no mantissa and reads as 0.
    if (mantissaDigits == 0) return 0.0;
    if (at(i) == QLatin1Char('e') || at(i) == QLatin1Char('E')) {
        qsizetype j = i + 1;
        if (at(j) == QLatin1Char('+') || at(j) == QLatin1Char('-')) ++j;
        // The exponent is taken only when digits follow it, so "2e" and "2e+" both read as 2.
        if (isAsciiDigit(at(j))) {
            while (isAsciiDigit(at(j))) ++j;
            i = j;
        }
    }
    // strtod_l sees only the validated ASCII prefix, so trailing text cannot extend what it
    // parses.
    const std::string prefix = text.mid(start, i - start).toStdString();
    return strtod_l(prefix.c_str(), nullptr, cLocale());
}

float floatValue(const QString& text) { return static_cast<float>(doubleValue(text)); }

bool boolValue(const QString& text) {
    qsizetype i = skipSpace(text);
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) ++i;
    while (i < text.size() && text.at(i) == QLatin1Char('0')) ++i;
    if (i >= text.size()) return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t') ||
           (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

std::int32_t jsonInt(const QJsonValue& v) { return jsonIntegral<std::int32_t>(v); }

std::int64_t jsonInteger(const QJsonValue& v) { return jsonIntegral<std::int64_t>(v); }

double jsonDouble(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Double:
            return v.toDouble();
        case QJsonValue::String:
            return doubleValue(v.toString());
        case QJsonValue::Bool:
            return v.toBool() ? 1.0 : 0.0;
        default:
            return 0.0;
    }
}

float jsonFloat(const QJsonValue& v) { return static_cast<float>(jsonDouble(v)); }

bool jsonBool(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Double: {
            qint64 i = 0;
            // Integer numbers are compared exactly, without a round trip through double.
            if (jsonIntegerOf(v, &i)) return i != 0;
            return v.toDouble() != 0.0;
        }
        case QJsonValue::String:
            return boolValue(v.toString());
        case QJsonValue::Bool:
            return v.toBool();
        default:
            return false;
    }
}

QString jsonString(const QJsonValue& v) { return v.isString() ? v.toString() : QString(); }

QString describe(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double: {
            qint64 i = 0;
            if (jsonIntegerOf(v, &i)) return QString::number(i);
            return describeDouble(v.toDouble());
        }
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QJsonValue::Null:
            return QStringLiteral("<null>");
        case QJsonValue::Array:
            // Arrays and objects are rendered as compact JSON text.
            return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        case QJsonValue::Undefined:
            break;
    }
    // Undefined gives "(null)", which stays distinct from the "<null>" of a JSON null.
    return QStringLiteral("(null)");
}

QString format(const char* fmt, ...) {
    if (!fmt) return QString();
    char stackBuf[256];
    // The C locale's decimal point, whatever the process locale says.
    const locale_t previous = uselocale(cLocale());
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The first vsnprintf consumes args, so the second pass for a long result needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(stackBuf, sizeof stackBuf, fmt, args);
    va_end(args);
    QString result;
    if (n < 0) {
        result = QString();
    } else if (static_cast<size_t>(n) < sizeof stackBuf) {
        result = QString::fromUtf8(stackBuf, n);
    } else {
        // n excludes the terminator, so the buffer holds n + 1 bytes; for a 300-byte result, the
        // stack pass reports 300 and the second pass writes into 301.
        QByteArray big(n + 1, Qt::Uninitialized);
        std::vsnprintf(big.data(), big.size(), fmt, again);
        result = QString::fromUtf8(big.constData(), n);
    }
    va_end(again);
    uselocale(previous);
    return result;
}

}  // namespace platform::values
