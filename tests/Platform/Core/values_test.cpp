#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "Platform/Core/Values.h"
#include "support/HostileCorpus.h"

using namespace platform::values;

namespace {

struct IntCase {
    const char* text;
    std::int64_t expected;
};

TEST(ValuesTest, IntValueReadsTheLeadingIntegerAndSaturatesAt32Bits) {
    const IntCase cases[] = {
        {"12abc", 12},
        {"  -3.5e2x", -3},
        {"abc", 0},
        {"", 0},
        {"+7", 7},
        {"\n\t 42", 42},
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-2147483649", std::numeric_limits<std::int32_t>::min()},
        {"99999999999999999999999", std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(intValue(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ValuesTest, IntegerValueSaturatesAt64Bits) {
    const IntCase cases[] = {
        {"4294967296", 4294967296LL},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-9223372036854775809", std::numeric_limits<std::int64_t>::min()},
        {" 17 apples", 17},
    };
    for (const auto& c : cases) EXPECT_EQ(integerValue(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ValuesTest, DoubleValueReadsTheLongestDecimalPrefix) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"12abc", 12.0},      {"  -3.5e2x", -350.0}, {"abc", 0.0},   {".5", 0.5},     {"1e", 1.0},
        {"1e+", 1.0},         {"-.5e1", -5.0},       {".", 0.0},     {"-", 0.0},      {"5.", 5.0},
        {"1.5E-3", 0.0015},   {"0x10", 0.0},         {"inf", 0.0},   {"nan", 0.0},    {"+2.25", 2.25},
        {"0.1", 0.1},         {"1,5", 1.0},
    };
    for (const auto& c : cases) EXPECT_EQ(doubleValue(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_TRUE(std::isinf(doubleValue(QStringLiteral("1e400"))));
    EXPECT_EQ(floatValue(QStringLiteral("0.1")), 0.1f);
}

TEST(ValuesTest, BoolValueLooksAtTheFirstCharacterAfterZeros) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"YES", true}, {"yes", true}, {"true", true}, {"T", true},   {"1", true},  {"007", true},
        {"-1", true},  {" +9", true}, {"0", false},   {"000", false}, {"no", false}, {"", false},
        {"NO", false}, {"0.5", false}, {"false", false}, {"  x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(boolValue(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ValuesTest, JsonReadsNumbersTextsAndBooleans) {
    const QJsonArray array{1, 2};
    const QJsonObject object{{QStringLiteral("k"), 1}};

    EXPECT_EQ(jsonInt(QJsonValue(3.9)), 3);
    EXPECT_EQ(jsonInt(QJsonValue(-3.9)), -3);
    EXPECT_EQ(jsonInt(QJsonValue(1e12)), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(jsonInt(QJsonValue(QStringLiteral("12abc"))), 12);
    EXPECT_EQ(jsonInt(QJsonValue(true)), 1);
    EXPECT_EQ(jsonInt(QJsonValue(false)), 0);
    for (const QJsonValue& v : {QJsonValue(), QJsonValue(QJsonValue::Undefined), QJsonValue(array), QJsonValue(object)}) {
        EXPECT_EQ(jsonInt(v), 0);
        EXPECT_EQ(jsonInteger(v), 0);
        EXPECT_EQ(jsonDouble(v), 0.0);
        EXPECT_FALSE(jsonBool(v));
        EXPECT_TRUE(jsonString(v).isNull());
    }

    // Integers beyond 2^53 stay exact when they arrive as JSON integers.
    const QJsonDocument doc = QJsonDocument::fromJson("[9007199254740993, \"  -3.5e2x\", 0.5, 0]");
    EXPECT_EQ(jsonInteger(doc.array().at(0)), 9007199254740993LL);
    EXPECT_EQ(jsonDouble(doc.array().at(1)), -350.0);
    EXPECT_TRUE(jsonBool(doc.array().at(2)));
    EXPECT_FALSE(jsonBool(doc.array().at(3)));
    EXPECT_TRUE(jsonBool(QJsonValue(QStringLiteral("YES"))));
    EXPECT_EQ(jsonFloat(QJsonValue(QStringLiteral("2.5"))), 2.5f);

    EXPECT_EQ(jsonString(QJsonValue(QStringLiteral("下载"))), QStringLiteral("下载"));
    const QString empty = jsonString(QJsonValue(QString()));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(jsonString(QJsonValue(12)).isNull());
}

TEST(ValuesTest, DescribeGivesThePlatformsTextOfEachKind) {
    struct Case {
        QJsonValue value;
        const char* expected;
    };
    const QJsonDocument parsed = QJsonDocument::fromJson("[12.0, 1e20, 7]");
    const Case cases[] = {
        {QJsonValue(QStringLiteral("文本")), "文本"},
        {QJsonValue(12.0), "12"},
        {parsed.array().at(0), "12"},
        {QJsonValue(12.5), "12.5"},
        {QJsonValue(0.1), "0.1"},
        {QJsonValue(-0.25), "-0.25"},
        {QJsonValue(1.0 / 3.0), "0.3333333333333333"},
        {QJsonValue(1e20), "100000000000000000000"},
        {parsed.array().at(1), "100000000000000000000"},
        {parsed.array().at(2), "7"},
        {QJsonValue(qint64(9007199254740993LL)), "9007199254740993"},
        {QJsonValue(true), "1"},
        {QJsonValue(false), "0"},
        {QJsonValue(QJsonValue::Null), "<null>"},
        {QJsonValue(QJsonValue::Undefined), "(null)"},
        {QJsonValue(QJsonArray{1, QStringLiteral("a"), QJsonValue()}), "[1,\"a\",null]"},
        {QJsonValue(QJsonObject{{QStringLiteral("k"), 1.5}}), "{\"k\":1.5}"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.value), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(ValuesTest, FormatRoundsLikeTheCLibrary) {
    struct Case {
        const char* fmt;
        double value;
        const char* expected;
    };
    // Exact halves go to even; 2.675 is stored just below its decimal text.
    const Case cases[] = {
        {"%.0f", 6.5, "6"},   {"%.0f", 7.5, "8"},      {"%.0f", 0.5, "0"},       {"%.0f", -2.5, "-2"},
        {"%.2f", 2.675, "2.67"}, {"%.2f", 1.125, "1.12"}, {"%.1f", 0.25, "0.2"}, {"%.2f MB", 1536.0 / 1024.0, "1.50 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(format(c.fmt, c.value), QString::fromUtf8(c.expected)) << c.fmt << " " << c.value;

    EXPECT_EQ(format("%ld_%s_%s.ipa", 42L, "游戏", "1.0"), QStringLiteral("42_游戏_1.0.ipa"));
    const QString wide = format("%300d|", 7);
    EXPECT_EQ(wide.size(), 301);
    EXPECT_TRUE(wide.endsWith(QStringLiteral("7|")));
}

// ---- numbers from replies made integers

struct IntegralCase {
    const char* name;
    double value;
    std::optional<std::int32_t> int32;
    std::optional<std::int64_t> int64;
    std::optional<std::uint32_t> uint32;
};

TEST(ValuesTest, ToIntegralIsAbsentForWhatTheTypeCannotHold) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr auto none = std::nullopt;
    const IntegralCase cases[] = {
        {"NaN", nan, none, none, none},
        {"+inf", inf, none, none, none},
        {"-inf", -inf, none, none, none},
        {"2.9 drops its fraction", 2.9, 2, 2, 2u},
        {"-2.9 toward zero", -2.9, -2, -2, none},
        {"-0.5 is zero", -0.5, 0, 0, 0u},
        {"2^31", 2147483648.0, none, 2147483648LL, 2147483648u},
        {"2^31 - 0.5", 2147483647.5, 2147483647, 2147483647LL, 2147483647u},
        {"-2^31", -2147483648.0, std::numeric_limits<std::int32_t>::min(), -2147483648LL, none},
        {"-2^31 - 1", -2147483649.0, none, -2147483649LL, none},
        {"2^32", 4294967296.0, none, 4294967296LL, none},
        {"2^63", 9223372036854775808.0, none, none, none},
        {"-2^63", -9223372036854775808.0, none, std::numeric_limits<std::int64_t>::min(), none},
        {"1e300", 1e300, none, none, none},
    };
    for (const IntegralCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toIntegral<std::int32_t>(c.value), c.int32);
        EXPECT_EQ(toIntegral<std::int64_t>(c.value), c.int64);
        EXPECT_EQ(toIntegral<std::uint32_t>(c.value), c.uint32);
    }
}

TEST(ValuesTest, ToIntegralRefusesAFractionWhenAskedAndTakesTheCallersDefault) {
    EXPECT_EQ(toIntegral<int>(2.0, Fraction::Refuse), 2);
    EXPECT_EQ(toIntegral<int>(2.5, Fraction::Refuse), std::nullopt);
    EXPECT_EQ(toIntegral<qint64>(-1e19, Fraction::Refuse), std::nullopt);
    EXPECT_EQ(toIntegral<int>(std::nan(""), 7), 7);
    EXPECT_EQ(toIntegral<int>(9223372036854775808.0, -1), -1);
    EXPECT_EQ(toIntegral<int>(-3.75, 0), -3);
}

// The corpus's reply numbers: the JSON readers clamp them, never wrap (2^63 was INT_MIN as an int).
TEST(ValuesTest, ReplyNumbersOutOfRangeNeitherWrapNorConvert) {
    const QJsonObject reply =
        QJsonDocument::fromJson(testsupport::hostile::read(QStringLiteral("json-numbers-out-of-range.json"))).object();
    ASSERT_FALSE(reply.isEmpty());
    const QJsonValue total = reply.value(QStringLiteral("TotalCount"));
    EXPECT_EQ(jsonInt(total), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(jsonInteger(total), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(toIntegral<int>(total.toDouble()), std::nullopt);
    EXPECT_EQ(jsonInt(reply.value(QStringLiteral("TotalPage"))), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(jsonInteger(reply.value(QStringLiteral("ErrorCode"))), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(jsonInt(reply.value(QStringLiteral("AppCount"))), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(jsonInt(reply.value(QStringLiteral("Half"))), 2);
}

TEST(ValuesTest, SizeOrCountIsAbsentWhenNegativeInfiniteOrNotANumber) {
    EXPECT_EQ(sizeOrCount(12.5), 12.5);
    EXPECT_EQ(sizeOrCount(0.0), 0.0);
    const std::optional<double> minusZero = sizeOrCount(-0.0);
    ASSERT_TRUE(minusZero.has_value());
    EXPECT_FALSE(std::signbit(*minusZero));
    EXPECT_EQ(sizeOrCount(-1.0), std::nullopt);
    EXPECT_EQ(sizeOrCount(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(sizeOrCount(std::nan("")), std::nullopt);
}

}  // namespace
