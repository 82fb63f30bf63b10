#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "App/LeadingHelper.h"
#include "Download/TApplicationManager.h"
#include "Service/AppDatabase.h"
#include "Service/AppGlobal.h"
#include "Service/AppSetting.h"
#include "Service/SharedFunctions.h"
#include "support/DatabaseLock.h"
#include "support/TestSupport.h"

// Another connection (the downloads' row writer, another tool) holds a lock on the database for a
// moment: what the user switched, marked or searched in that moment is still stored, and a read in it
// still answers what is stored.
namespace {

using Clock = testsupport::DatabaseLock::Clock;

using Hold = testsupport::DatabaseLock::Hold;

struct LockedCase {
    const char* name;
    const char* lock;                  // what the other connection holds
    std::function<void()> before;      // stored before the lock is taken
    std::function<void()> act;         // what the user does while it is held
    std::function<void()> expectKept;  // read back once it is released
    Hold hold = Hold::Moment;          // past the wait: what was done could not be stored

    friend void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.name; }
};

// A database as the launch leaves it.
class LockedFixture : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        AppGlobal::initAppEnvironment();
    }
};

class LockedDatabaseTest : public LockedFixture, public ::testing::WithParamInterface<LockedCase> {};
class DatabaseLockTest : public LockedFixture {};

TEST_P(LockedDatabaseTest, WaitsForTheLockAndKeepsWhatWasDone) {
    const LockedCase& c = GetParam();
    if (c.before) c.before();
    Clock::time_point started;
    Clock::time_point done;
    Clock::time_point released;
    {
        testsupport::DatabaseLock lock(c.lock, c.hold);
        ASSERT_TRUE(lock.isHeld());
        started = Clock::now();
        done = lock.actWhileHeld(c.act);
        released = lock.released();
    }
    if (c.hold == Hold::Moment) {
        EXPECT_GE(done, released) << "it met the lock and waited for it";
    } else {
        EXPECT_GE(done - started, std::chrono::milliseconds(AppDatabase::kLockWaitMs)) << "it gave up before the wait";
    }
    c.expectKept();
}

// The lock of the test's other connection waits for another lock as the client's connections do: a row
// write committing as it begins delays it instead of failing it.
TEST_F(DatabaseLockTest, TheOtherConnectionWaitsForALockHeldAsItBegins) {
    testsupport::DatabaseLock first("BEGIN IMMEDIATE");
    const Clock::time_point done = first.actWhileHeld([] {
        testsupport::DatabaseLock second("BEGIN IMMEDIATE");
        EXPECT_TRUE(second.isHeld());
    });
    EXPECT_GE(done, first.released()) << "the second lock was taken while the first was held";
}

void expectSaveNetworkBandOn() {
    EXPECT_EQ(AppDatabase::valueForKey(QString::fromLatin1(AppSetting::kSaveNetworkBandKey)),
              QStringLiteral("YES"));
    AppSetting::sharedSetting().reload();
    EXPECT_TRUE(AppSetting::sharedSetting().getSaveNetworkBand());
}

INSTANTIATE_TEST_SUITE_P(
    Locked, LockedDatabaseTest,
    ::testing::Values(LockedCase{"SettingWrite", "BEGIN IMMEDIATE", nullptr,
                                 [] { AppSetting::sharedSetting().setSaveNetworkBand(true); },
                                 expectSaveNetworkBandOn},
                      LockedCase{"GuideMark", "BEGIN IMMEDIATE", nullptr,
                                 [] { LeadingHelper::sharedHelper().saveLeadingShowed(2); },
                                 [] {
                                     EXPECT_EQ(AppDatabase::valueForKey(LeadingHelper::settingKey(2)),
                                               QStringLiteral("true"));
                                     LeadingHelper::sharedHelper().loadAppState();
                                     EXPECT_TRUE(LeadingHelper::sharedHelper().isLeadingShowed(2));
                                 }},
                      LockedCase{"SearchHistoryWrite", "BEGIN IMMEDIATE", nullptr,
                                 [] {
                                     TApplicationManager::addSearchHistoryToArray(QStringLiteral("c1"),
                                                                                  QStringLiteral("传说"), 0);
                                 },
                                 [] {
                                     const auto rows = TApplicationManager::searchArray();
                                     ASSERT_EQ(rows.size(), 1);
                                     EXPECT_EQ(rows.front().value(QStringLiteral("name")).toString(),
                                               QStringLiteral("传说"));
                                 }},
                      // Held past the wait: neither write is stored, and neither the setting nor the mark
                      // reads otherwise, now or at the next start.
                      LockedCase{"SettingAndGuideMarkPastTheWait", "BEGIN IMMEDIATE", nullptr,
                                 [] {
                                     AppSetting::sharedSetting().setSaveNetworkBand(true);
                                     LeadingHelper::sharedHelper().saveLeadingShowed(2);
                                 },
                                 [] {
                                     EXPECT_FALSE(AppSetting::sharedSetting().getSaveNetworkBand());
                                     EXPECT_FALSE(LeadingHelper::sharedHelper().isLeadingShowed(2));
                                     EXPECT_TRUE(AppDatabase::valueForKey(
                                                     QString::fromLatin1(AppSetting::kSaveNetworkBandKey))
                                                     .isNull());
                                     EXPECT_NE(AppDatabase::valueForKey(LeadingHelper::settingKey(2)),
                                               QStringLiteral("true"));
                                     AppSetting::sharedSetting().reload();
                                     EXPECT_FALSE(AppSetting::sharedSetting().getSaveNetworkBand());
                                     LeadingHelper::sharedHelper().loadAppState();
                                     EXPECT_FALSE(LeadingHelper::sharedHelper().isLeadingShowed(2));
                                 },
                                 Hold::PastTheWait},
                      // A writer about to commit shuts readers out altogether.
                      LockedCase{"SettingsRead", "BEGIN EXCLUSIVE",
                                 [] { AppSetting::sharedSetting().setSaveNetworkBand(true); },
                                 [] { AppSetting::sharedSetting().reload(); },
                                 [] { EXPECT_TRUE(AppSetting::sharedSetting().getSaveNetworkBand()); }}),
    [](const ::testing::TestParamInfo<LockedCase>& info) { return std::string(info.param.name); });

}  // namespace
