#include <QJsonArray>

#include <limits>

#include "Model/AppInfoLite.h"
#include "Model/AppInfoParser.h"
#include "ModelTestSupport.h"
#include "support/HostileCorpus.h"

using modeltest::json;

namespace {

struct SizeCase {
    QString megabytes;
    QString expected;
};

TEST(AppInfoLiteTexts, SizeTextInMegabytesOrGigabytes) {
    const SizeCase cases[] = {
        {QString(), QString()},
        {QStringLiteral(""), QString()},
        {QStringLiteral("0"), QStringLiteral("0.0MB")},
        {QStringLiteral("12.5"), QStringLiteral("12.5MB")},
        {QStringLiteral("1024"), QStringLiteral("1024.0MB")},
        {QStringLiteral("1024.5"), QStringLiteral("1.00GB")},
        {QStringLiteral("1025"), QStringLiteral("1.00GB")},
        {QStringLiteral("3584"), QStringLiteral("3.50GB")},
        {QStringLiteral("(null)"), QStringLiteral("0.0MB")},
    };
    for (const SizeCase& c : cases) {
        const QString text = AppInfoLite::sizeFormat(c.megabytes);
        EXPECT_EQ(text, c.expected) << c.megabytes.toStdString();
        EXPECT_EQ(text.isNull(), c.expected.isNull()) << c.megabytes.toStdString();
    }
}

TEST(AppInfoLiteTexts, CountTextSwitchesToTenThousandsAbove10000) {
    const std::pair<int, QString> cases[] = {
        {0, QStringLiteral("0次下载")},
        {9999, QStringLiteral("9999次下载")},
        {10000, QStringLiteral("10000次下载")},
        {10001, QStringLiteral("1.00万次下载")},
        {123456, QStringLiteral("12.35万次下载")},
        {-3, QString()},  // no count, not "-3次下载"
    };
    for (const auto& [count, expected] : cases) EXPECT_EQ(AppInfoLite::countFormat(count), expected) << count;
}

TEST(AppInfoLiteTexts, StarLevelRoundsHalvesToEvenAndCapsAtTen) {
    const std::pair<float, int> cases[] = {
        {0.0f, 0},  {0.25f, 0}, {0.75f, 2}, {2.5f, 5},  {3.25f, 6},
        {3.75f, 8}, {4.3f, 9},  {5.0f, 10}, {7.0f, 10}, {-1.0f, -2},
    };
    for (const auto& [stars, level] : cases) {
        AppInfoLite app;
        app.appStar = stars;
        EXPECT_EQ(app.appStarFormat(), level) << stars;
    }
}

TEST(AppInfoLiteFromDictionary, ReadsEveryKeyOfAListEntry) {
    const auto app = AppInfoParser::appInfoLiteFromDictionary(json(R"({
        "ID": 1024, "BundleID": "com.yoqnet.snake", "Name": "贪吃蛇", "EnglishName": "Snake",
        "Version": "2.1", "IconUrl": "http://img/1.png", "IpaUrl": "http://dl/1.ipa", "Size": 12.5,
        "CategoryName": "益智", "DownloadCount": 123456, "AppStar": 3.5, "IntStar": 4})"));
    ASSERT_TRUE(app);
    EXPECT_EQ(app->ID, 1024);
    EXPECT_EQ(app->BundleId, QStringLiteral("com.yoqnet.snake"));
    EXPECT_EQ(app->name, QStringLiteral("贪吃蛇"));
    EXPECT_EQ(app->englishName, QStringLiteral("Snake"));
    EXPECT_EQ(app->version, QStringLiteral("2.1"));
    EXPECT_EQ(app->iconUrl, QStringLiteral("http://img/1.png"));
    EXPECT_EQ(app->ipaUrl, QStringLiteral("http://dl/1.ipa"));
    EXPECT_EQ(app->categoryName, QStringLiteral("益智"));
    // The whole-megabyte size drops the fraction; the text keeps it.
    EXPECT_EQ(app->size, 12);
    EXPECT_EQ(app->strSize, QStringLiteral("12.5MB"));
    EXPECT_EQ(app->downloadCount, 123456);
    EXPECT_EQ(app->strDownloadCount, QStringLiteral("12.35万次下载"));
    EXPECT_FLOAT_EQ(app->appStar, 4.0f);
    // Only the XML form fills these.
    EXPECT_TRUE(app->appStoreID.isNull());
    EXPECT_TRUE(app->modifyTime.isNull());
    EXPECT_TRUE(app->tags.isNull());
    EXPECT_EQ(app->hotValue, 0);
}

TEST(AppInfoLiteFromDictionary, IntStarReplacesAppStarOnlyWhenItHoldsAValue) {
    const std::pair<const char*, float> cases[] = {
        {R"({"AppStar": 3.5})", 3.5f},
        {R"({"AppStar": 3.5, "IntStar": ""})", 3.5f},
        {R"({"AppStar": 3.5, "IntStar": 4})", 4.0f},
        {R"({"AppStar": 3.5, "IntStar": "4.5"})", 4.5f},
        {R"({"AppStar": 3.5, "IntStar": 0})", 0.0f},
        {R"({"AppStar": 3.5, "IntStar": null})", 3.5f},
        {R"({"AppStar": 3.5, "IntStar": [4]})", 3.5f},
        {R"({"AppStar": "2.5"})", 2.5f},
        {R"({"IntStar": {"v": 4}})", 0.0f},
    };
    for (const auto& [text, stars] : cases)
        EXPECT_FLOAT_EQ(AppInfoParser::appInfoLiteFromDictionary(json(text))->appStar, stars) << text;
}

TEST(AppInfoLiteFromDictionary, MissingKeysLeaveDefaultsAndZeroTexts) {
    const auto app = AppInfoParser::appInfoLiteFromDictionary(json(R"({"Name": "只有名字"})"));
    EXPECT_EQ(app->name, QStringLiteral("只有名字"));
    EXPECT_EQ(app->ID, 0);
    EXPECT_TRUE(app->BundleId.isNull());
    EXPECT_TRUE(app->version.isNull());
    EXPECT_TRUE(app->ipaUrl.isNull());
    EXPECT_EQ(app->size, 0);
    // The text form of a missing value does not read as a number.
    EXPECT_EQ(app->strSize, QStringLiteral("0.0MB"));
    EXPECT_EQ(app->strDownloadCount, QStringLiteral("0次下载"));
    EXPECT_FLOAT_EQ(app->appStar, 0.0f);
}

struct WrongTypeCase {
    const char* json;
    std::int32_t id;
    std::int64_t size;
    QString strSize;
    std::int32_t downloadCount;
};

TEST(AppInfoLiteFromDictionary, ValuesOfTheWrongTypeGiveDefaults) {
    const WrongTypeCase cases[] = {
        {R"({"ID": null, "Size": null, "DownloadCount": null})", 0, 0, QStringLiteral("0.0MB"), 0},
        {R"({"ID": [1], "Size": [12], "DownloadCount": {"n": 5}})", 0, 0, QStringLiteral("0.0MB"), 0},
        {R"({"ID": {}, "Size": {}, "DownloadCount": []})", 0, 0, QStringLiteral("0.0MB"), 0},
        // Numbers written as text are read as numbers.
        {R"({"ID": "17", "Size": "3.5", "DownloadCount": "20000"})", 17, 3, QStringLiteral("3.5MB"), 20000},
        {R"({"ID": 1e12, "Size": -2, "DownloadCount": 2.9})", 2147483647, -2, QString(), 2},  // no "-2.0MB"
    };
    for (const WrongTypeCase& c : cases) {
        const auto app = AppInfoParser::appInfoLiteFromDictionary(json(c.json));
        EXPECT_EQ(app->ID, c.id) << c.json;
        EXPECT_EQ(app->size, c.size) << c.json;
        EXPECT_EQ(app->strSize, c.strSize) << c.json;
        EXPECT_EQ(app->downloadCount, c.downloadCount) << c.json;
    }
    // Texts of another type are absent rather than a number or array pretending to be text.
    const auto app = AppInfoParser::appInfoLiteFromDictionary(
        json(R"({"Name": 5, "BundleID": ["x"], "Version": null, "IconUrl": {"u": 1}, "IpaUrl": true})"));
    EXPECT_TRUE(app->name.isNull());
    EXPECT_TRUE(app->BundleId.isNull());
    EXPECT_TRUE(app->version.isNull());
    EXPECT_TRUE(app->iconUrl.isNull());
    EXPECT_TRUE(app->ipaUrl.isNull());
}

// A reply's size or count that is negative, infinite or not a number is no size: the text is absent,
// never "-1.0MB", "infGB" or "-1次下载".
TEST(AppInfoLiteTexts, SizesAndCountsOutOfRangeHaveNoText) {
    for (const char* megabytes : {"-1", "-0.1", "-12.5", "1e39", "1e+300", "-1e300"}) {
        const QString text = AppInfoLite::sizeFormat(QString::fromLatin1(megabytes));
        EXPECT_TRUE(text.isNull()) << megabytes << " gave " << text.toStdString();
    }
    EXPECT_EQ(AppInfoLite::sizeFormat(QStringLiteral("-0")), QStringLiteral("0.0MB"));
    for (const int count : {-1, -20, std::numeric_limits<int>::min()})
        EXPECT_TRUE(AppInfoLite::countFormat(count).isNull()) << count;
    EXPECT_EQ(AppInfoLite::countFormat(std::numeric_limits<int>::max()), QStringLiteral("214748.36万次下载"));
}

// The corpus's list entries with such sizes and counts: no entry shows a negative or infinite text.
TEST(AppInfoLiteFromDictionary, HostileSizesAndCountsShowNoText) {
    const QJsonObject reply =
        QJsonDocument::fromJson(testsupport::hostile::read(QStringLiteral("json-apps-hostile-sizes.json"))).object();
    const QJsonArray items = reply.value(QStringLiteral("AppItems")).toArray();
    ASSERT_EQ(items.size(), 5);
    QStringList sizes;
    QStringList counts;
    for (const QJsonValue& item : items) {
        const auto app = AppInfoParser::appInfoLiteFromDictionary(item.toObject());
        sizes << (app->strSize.isNull() ? QStringLiteral("(absent)") : app->strSize);
        counts << (app->strDownloadCount.isNull() ? QStringLiteral("(absent)") : app->strDownloadCount);
    }
    EXPECT_EQ(sizes, (QStringList{"(absent)", "(absent)", "(absent)", "0.0MB", "(absent)"}));
    // A count past 32 bits reads as the largest one (the readers clamp); a negative one has no text.
    EXPECT_EQ(counts, (QStringList{"(absent)", "214748.36万次下载", "(absent)", "214748.36万次下载", "(absent)"}));
}

}  // namespace
