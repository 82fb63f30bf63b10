// Counts of a category reply that no int holds read as 0, so a list whose TotalCount is 2^63 ends its
// paging instead of taking INT_MIN for a count it never reaches.
#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

#include "UI/Category/CategoryCommon.h"
#include "support/HostileCorpus.h"

namespace {

TEST(CategoryReplyNumbers, CountsNoIntHoldsReadAsZero) {
    const QJsonObject reply =
        QJsonDocument::fromJson(testsupport::hostile::read(QStringLiteral("json-numbers-out-of-range.json"))).object();
    ASSERT_FALSE(reply.isEmpty());
    for (const char* key : {"TotalCount", "TotalPage", "ErrorCode", "AppCount"})
        EXPECT_EQ(category::intValue(reply.value(QLatin1String(key))), 0) << key;
    EXPECT_EQ(category::intValue(reply.value(QStringLiteral("Half"))), 2);
    EXPECT_EQ(category::intValue(QJsonValue(-2147483648.0)), -2147483648);
    EXPECT_EQ(category::intValue(QJsonValue(QStringLiteral(" 12 "))), 12);
}

}  // namespace
