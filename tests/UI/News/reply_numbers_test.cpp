// Numbers of an article reply that no integer holds: shown as the number they are, never cast blindly.
#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

#include "UI/News/ArticleTemplate.h"
#include "support/HostileCorpus.h"

namespace {

TEST(ArticleReplyNumbers, FieldsOutOfTheIntegerRangeKeepTheirValue) {
    const QJsonObject reply =
        QJsonDocument::fromJson(testsupport::hostile::read(QStringLiteral("json-numbers-out-of-range.json"))).object();
    ASSERT_FALSE(reply.isEmpty());
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"TotalCount", "9.22337203685478e+18"},
        {"TotalPage", "1e+300"},
        {"ErrorCode", "-1e+19"},
        {"AppCount", "4294967296"},
        {"Half", "2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(article::fieldText(reply.value(QLatin1String(c.key))), QString::fromLatin1(c.text)) << c.key;
    EXPECT_EQ(article::fieldText(QJsonValue(-9223372036854775808.0)), QStringLiteral("-9223372036854775808"));
}

}  // namespace
