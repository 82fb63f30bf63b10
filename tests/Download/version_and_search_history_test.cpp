// Version comparison of the upgrade check and the search history.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Download/TApplicationManager.h"
#include "Download/VersionCompare.h"
#include "Service/AppDatabase.h"
#include "Service/SharedFunctions.h"
#include "support/HostileCorpus.h"
#include "support/TestSupport.h"

namespace {

TEST(VersionCompareTest, ComparesPartByPartAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.2.0.0.0", "1.2", 0},  // longer than four parts, still equal
        {"1.2", "1.2.0.0.1", -1},
        {"1.10", "1.9", 1},
        {"2.0.1", "2.0", 1},
        {"1.02", "1.2", 0},
        {"1.2.", "1.2", 0},
        {"10", "9.9.9", 1},
        {"1.0b2", "1.0b10", -1},
        {"1.0b", "1.0a", 1},
        {"123456789012345678901", "123456789012345678900", 1},  // beyond 64 bits
        {"", "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order);
        EXPECT_EQ(compareVersion(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.order);
    }
}

class SearchHistoryTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        auto db = AppDatabase::open();
        ASSERT_TRUE(db);
        AppDatabase::rebuildSchema(*db);
    }

    static QStringList names() {
        QStringList out;
        for (const QVariantMap& row : TApplicationManager::searchArray())
            out << row.value(QStringLiteral("name")).toString();
        return out;
    }
};

TEST_F(SearchHistoryTest, KeepsOrderReplacesAndRemoves) {
    TApplicationManager::addSearchHistoryToArray(QStringLiteral(""), QStringLiteral("三国"), 0);
    TApplicationManager::addSearchHistoryToArray(QStringLiteral("17"), QStringLiteral("Tencent"), 2);
    TApplicationManager::addSearchHistoryToArray(QStringLiteral(""), QStringLiteral("捕鱼"), 0);
    EXPECT_EQ(names(), (QStringList{"三国", "Tencent", "捕鱼"}));

    // Searching a word again moves it to the end with its new code and type.
    TApplicationManager::addSearchHistoryToArray(QStringLiteral("5"), QStringLiteral("三国"), 1);
    EXPECT_EQ(names(), (QStringList{"Tencent", "捕鱼", "三国"}));
    const QVariantMap last = TApplicationManager::searchArray().last();
    EXPECT_EQ(last.value(QStringLiteral("code")).toString(), QStringLiteral("5"));
    EXPECT_EQ(last.value(QStringLiteral("type")).toString(), QStringLiteral("1"));

    TApplicationManager::removeSigleHistory(QStringLiteral("捕鱼"));
    TApplicationManager::removeSigleHistory(QStringLiteral("never searched"));
    EXPECT_EQ(names(), (QStringList{"Tencent", "三国"}));
}

TEST_F(SearchHistoryTest, RowsWithoutANameAreLeftOutAndAMissingTableIsEmpty) {
    {
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("insert into SearchHistoryCache(code,name,type) values('1',NULL,3)");
        db.exec("insert into SearchHistoryCache(code,name,type) values(NULL,'word',NULL)");
    }
    const auto rows = TApplicationManager::searchArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("name")).toString(), QStringLiteral("word"));
    EXPECT_FALSE(rows.first().contains(QStringLiteral("code")));
    EXPECT_EQ(rows.first().value(QStringLiteral("type")).toString(), QStringLiteral("0"));

    {
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("drop table SearchHistoryCache");
    }
    EXPECT_TRUE(TApplicationManager::searchArray().isEmpty());
    TApplicationManager::addSearchHistoryToArray(QStringLiteral(""), QStringLiteral("x"), 0);
    EXPECT_TRUE(TApplicationManager::searchArray().isEmpty());
}

// Words the portal can put in the history through a picked suggestion: control characters and line
// breaks never reach a row, every row reads back as stored, and a word longer than the bound is not kept.
TEST_F(SearchHistoryTest, PickedSuggestionsKeepOnlyWhatARowCanShowAndRemove) {
    const QJsonArray words =
        QJsonDocument::fromJson(testsupport::hostile::read(QStringLiteral("json-suggestions-hostile.json"))).array();
    ASSERT_EQ(words.size(), 8);
    for (const QJsonValue& w : words) {
        const QJsonObject o = w.toObject();
        TApplicationManager::addSearchHistoryToArray(o.value(QStringLiteral("Category")).toString(),
                                                     o.value(QStringLiteral("LinkageKey")).toString(),
                                                     o.value(QStringLiteral("Type")).toString().toInt());
    }
    TApplicationManager::addSearchHistoryToArray(QString(), QString(1000000, QLatin1Char('m')), 0);

    const QStringList kept = names();
    EXPECT_EQ(kept, (QStringList{"abone", "abtwo", "tabhere", "linesep", QStringLiteral("?lone"),
                                 QString(TApplicationManager::kMaxHistoryWordLength, QLatin1Char('y'))}));
    const QVariantMap developer = TApplicationManager::searchArray().value(2);
    EXPECT_EQ(developer.value(QStringLiteral("code")).toString(), QStringLiteral("devcode"));
    EXPECT_EQ(developer.value(QStringLiteral("type")).toString(), QStringLiteral("1"));

    // Every row shown can be removed by the name it shows.
    for (const QString& name : kept) TApplicationManager::removeSigleHistory(name);
    EXPECT_TRUE(names().isEmpty());
}

// Rows an older version stored with a NUL inside read back whole, so the two stay apart and each one
// shown is the one removed.
TEST_F(SearchHistoryTest, RowsHoldingANulReadBackWholeAndCanBeRemoved) {
    const std::string one("ab\0one", 6);
    const std::string two("ab\0two", 6);
    {
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement insert(db, "insert into SearchHistoryCache(code,name,type) values(?,?,0)");
        for (const std::string& word : {one, two}) {
            insert.bind(1, word);
            insert.bind(2, word);
            insert.exec();
            insert.reset();
        }
    }
    const QList<QVariantMap> rows = TApplicationManager::searchArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).value(QStringLiteral("name")).toString(), QString::fromStdString(one));
    EXPECT_EQ(rows.at(0).value(QStringLiteral("code")).toString(), QString::fromStdString(one));
    EXPECT_EQ(rows.at(1).value(QStringLiteral("name")).toString(), QString::fromStdString(two));

    TApplicationManager::removeSigleHistory(rows.at(0).value(QStringLiteral("name")).toString());
    EXPECT_EQ(names(), QStringList{QString::fromStdString(two)});
    TApplicationManager::removeSigleHistory(names().first());
    EXPECT_TRUE(names().isEmpty());
}

}  // namespace
