#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>

#include "Platform/Core/ApplicationState.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Service/AppDatabase.h"
#include "Service/AppGlobal.h"
#include "Service/AppSetting.h"
#include "Service/ServiceHooks.h"
#include "Service/SharedFunctions.h"
#include "support/TestSupport.h"

namespace {

using Rows = std::map<QString, QString>;

class DatabaseTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        platform::ApplicationState::shared().reset();
        auto& hooks = serviceHooks();
        hooks.loadAppState = [this] { ++loadAppStateCalls; };
        hooks.resetLeading = [this] { ++resetLeadingCalls; };
        hooks.clearDownloadedCache = [this] { ++clearDownloadedCalls; };
        hooks.upgradableAppCount = [this] { return upgradable; };
    }
    void TearDown() override {
        serviceHooks() = ServiceHooks{};
        SandboxTest::TearDown();
    }

    // Same home, fresh process state: what a restart of the client sees.
    void restart() {
        platform::sandbox::setHomePath(home());
        loadAppStateCalls = resetLeadingCalls = clearDownloadedCalls = 0;
    }

    static QString doc(const QString& rel) { return QDir(platform::sandbox::documentsPath()).filePath(rel); }
    static QString cache(const QString& rel) { return QDir(platform::sandbox::cachesPath()).filePath(rel); }
    static void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    static Rows keyValueRows() {
        Rows rows;
        SQLite::Database db(appDatabasePath().toStdString());
        SQLite::Statement q(db, "SELECT Key, Value FROM KeyValue");
        while (q.executeStep()) {
            rows[QString::fromStdString(q.getColumn(0).getString())] =
                QString::fromStdString(q.getColumn(1).getString());
        }
        return rows;
    }
    static int rowCount(const char* table) {
        SQLite::Database db(appDatabasePath().toStdString());
        return db.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt();
    }
    // A database as an older client left it: its own version row, settings and data rows.
    static void seedOldDatabase(const Rows& keyValues) {
        auto db = AppDatabase::open();
        ASSERT_TRUE(db);
        AppDatabase::rebuildSchema(*db);
        db->exec("insert into DownloadedCache(ID,bundleID,version) values (1,'com.a','1.0')");
        db->exec("insert into DownloadingCache(ID,bundleID,version) values (2,'com.b','1.0')");
        db->exec("insert into SearchHistoryCache(code,name,type) values ('c','word',0)");
        db->exec("insert into AdvertActivity(ID,title) values (9,'old')");
        db.reset();
        for (const auto& [key, value] : keyValues) AppDatabase::setValueForKey(value, key);
    }

    // Files the reset removes, and files it must leave.
    void placeFiles() {
        for (const QString& p : doomed()) touch(p);
        for (const QString& p : kept()) touch(p);
        platform::Keychain::setPassword("ZARiziZuvori", "Device_UUID", "KEEP-ME");
        platform::UserDefaults::setBool("SnakeFirstTime102", true);
    }
    static QStringList doomed() {
        return {doc("game.ipa"),
                cache("old.ipa"),
                cache("part.tmp"),
                cache("list.cache"),
                cache("tempData/1.part"),
                cache("statusCache/1.plist"),
                doc("yoqnet.installapp/Payload/x")};
    }
    static QStringList kept() {
        return {doc("Attention/AttentionLocal.plist"),
                doc("Album/AlbumLocal.plist"),
                cache("DataCache/abc"),
                doc("save.zip"),
                cache("picture.png"),
                doc("notes.txt")};
    }
    void expectResetOutcome() {
        for (const QString& p : doomed()) EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
        for (const QString& p : kept()) EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
        EXPECT_TRUE(QDir(cache("tempData")).exists());
        EXPECT_EQ(platform::Keychain::password("ZARiziZuvori", "Device_UUID"), QStringLiteral("KEEP-ME"));
        EXPECT_TRUE(platform::UserDefaults::boolForKey("SnakeFirstTime102"));

        const Rows expected = {
            {AppGlobal::versionKey(), "true"},
            {"SETTING_SHUTDOWN_SCREENLOCK", "YES"},
            {"SETTING_AUTOINSTALL", "YES"},
            {"SETTING_SHARE_APP", "NO"},
            {"SETTING_KEY_DOWNLOAD_ONLY_WIFI", "YES"},
            {"SETTING_KEY_SHOW_DESKTOP_BADGE", "YES"},
        };
        EXPECT_EQ(keyValueRows(), expected);
        for (const char* table :
             {"AdvertActivity", "DownloadingCache", "DownloadedCache", "SearchHistoryCache"}) {
            EXPECT_EQ(rowCount(table), 0) << table;
        }
        AppSetting& s = AppSetting::sharedSetting();
        EXPECT_TRUE(s.getOnlyWifi());
        EXPECT_TRUE(s.getShowDesktopBadge());
        EXPECT_FALSE(s.getDesktopInstall());
        EXPECT_FALSE(s.getSaveNetworkBand());
        EXPECT_FALSE(s.getDeletePackageAfterInstall());
        EXPECT_EQ(platform::ApplicationState::shared().applicationIconBadgeNumber(), upgradable);
        EXPECT_EQ(resetLeadingCalls, 1);
        EXPECT_EQ(loadAppStateCalls, 0);
    }

    int loadAppStateCalls = 0;
    int resetLeadingCalls = 0;
    int clearDownloadedCalls = 0;
    int upgradable = 3;
};

TEST_F(DatabaseTest, FirstStartCreatesTheSchemaAndDefaults) {
    placeFiles();
    AppGlobal::initAppEnvironment();
    expectResetOutcome();
    EXPECT_EQ(clearDownloadedCalls, 0);  // there was no old database to clear up after

    SQLite::Database db(appDatabasePath().toStdString());
    for (const char* index :
         {"IDX_DownloadingCache", "IDX_DownloadedCache", "IDX_SearchHistoryCache", "IDX_KeyValue"}) {
        SQLite::Statement q(db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND name=?");
        q.bind(1, index);
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getInt(), 1) << index;
    }
}

TEST_F(DatabaseTest, ANewVersionResetsWhateverTheSettingsHoldInMemory) {
    seedOldDatabase({{"UPDATE__0.9", "true"},
                     {"SETTING_KEY_DOWNLOAD_ONLY_WIFI", "YES"},
                     {"SETTING_KEY_SHOW_DESKTOP_BADGE", "YES"},
                     {"SETTING_KEY_DESKTOP_INSTALL", "YES"},
                     {"SETTING_KEY_SAVE_NETWORK_BAND", "YES"},
                     {"LeadingViewShowed_2", "true"},
                     {"HasNewsActivity", "YES"}});
    // Something read the settings before the launch set-up (as a request builder does): the object holds
    // the old values, which equal the new defaults for Wi-Fi only and the badge.
    ASSERT_TRUE(AppSetting::sharedSetting().getOnlyWifi());
    placeFiles();

    AppGlobal::initAppEnvironment();
    expectResetOutcome();
    EXPECT_EQ(clearDownloadedCalls, 1);

    // A restart of the same version reads the defaults back and deletes nothing.
    restart();
    placeFiles();
    AppGlobal::initAppEnvironment();
    EXPECT_EQ(loadAppStateCalls, 1);
    EXPECT_EQ(resetLeadingCalls, 0);
    EXPECT_EQ(clearDownloadedCalls, 0);
    for (const QString& p : doomed() + kept()) EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    EXPECT_TRUE(AppSetting::sharedSetting().getOnlyWifi());
    EXPECT_TRUE(AppSetting::sharedSetting().getShowDesktopBadge());
    EXPECT_FALSE(AppSetting::sharedSetting().getDesktopInstall());
}

// The download rows say whether the Wi-Fi-only rule held a transfer, in a column the first stored format
// lacks: a new database has it, and a kept one written before it gains it at the launch with its rows.
TEST_F(DatabaseTest, TheDownloadRowsGainTheHeldColumnAndKeptRowsStay) {
    const auto heldColumns = [] {
        SQLite::Database db(appDatabasePath().toStdString());
        return db.execAndGet("SELECT count(*) FROM pragma_table_info('DownloadingCache') WHERE name = 'heldByRule'")
            .getInt();
    };
    AppGlobal::initAppEnvironment();
    EXPECT_EQ(heldColumns(), 1) << "a new database";

    QFile::remove(appDatabasePath());
    {
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const QString& statement : AppDatabase::schemaStatements()) db.exec(statement.toStdString());
        db.exec("insert into DownloadingCache(ID,status,bundleID,version) values (2,2,'com.b','1.0')");
    }
    AppDatabase::setValueForKey(QStringLiteral("true"), AppGlobal::versionKey());
    restart();
    AppGlobal::initAppEnvironment();
    EXPECT_EQ(loadAppStateCalls, 1) << "kept, not reset";
    EXPECT_EQ(heldColumns(), 1) << "a database written before the column";
    {
        SQLite::Database db(appDatabasePath().toStdString());
        EXPECT_EQ(db.execAndGet("SELECT status FROM DownloadingCache WHERE bundleID = 'com.b'").getInt(), 2);
        EXPECT_EQ(db.execAndGet("SELECT ifnull(heldByRule, 0) FROM DownloadingCache").getInt(), 0);
    }

    restart();
    AppGlobal::initAppEnvironment();  // a second launch finds the column there
    EXPECT_EQ(heldColumns(), 1);
    EXPECT_EQ(rowCount("DownloadingCache"), 1);
}

TEST_F(DatabaseTest, AnInterruptedResetRunsAgain) {
    // The version row is written last: a database holding everything else but it is reset again.
    seedOldDatabase({{"SETTING_AUTOINSTALL", "YES"}, {"SETTING_KEY_DOWNLOAD_ONLY_WIFI", "YES"}});
    placeFiles();
    AppGlobal::initAppEnvironment();
    expectResetOutcome();
}

TEST_F(DatabaseTest, AnUnreadableDatabaseDeletesNothing) {
    {
        QFile f(appDatabasePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
    }
    placeFiles();
    AppGlobal::initAppEnvironment();
    for (const QString& p : doomed() + kept()) EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    EXPECT_EQ(QFileInfo(appDatabasePath()).size(), 4096);
    EXPECT_EQ(clearDownloadedCalls, 0);
    EXPECT_EQ(resetLeadingCalls, 0);
    EXPECT_EQ(loadAppStateCalls, 1);
}

TEST_F(DatabaseTest, KeyValueRows) {
    EXPECT_TRUE(AppGlobal::settingValueWithKey("HasNewsActivity").isNull());
    EXPECT_FALSE(QFileInfo::exists(appDatabasePath()));  // asking creates no file
    AppGlobal::initAppEnvironment();
    EXPECT_TRUE(AppGlobal::settingValueWithKey("never stored").isNull());
    AppGlobal::updateSettingValueWithKey("YES", "HasNewsActivity");
    EXPECT_EQ(AppGlobal::settingValueWithKey("HasNewsActivity"), QStringLiteral("YES"));
    AppGlobal::updateSettingValueWithKey("NO", "HasNewsActivity");
    EXPECT_EQ(AppGlobal::settingValueWithKey("HasNewsActivity"), QStringLiteral("NO"));
    // Values are bound, never spliced into the statement.
    const QString tricky = QStringLiteral("it's'); DROP TABLE KeyValue; --");
    AppGlobal::updateSettingValueWithKey(tricky, tricky);
    EXPECT_EQ(AppGlobal::settingValueWithKey(tricky), tricky);
    EXPECT_EQ(AppGlobal::settingValueWithKey("HasNewsActivity"), QStringLiteral("NO"));
}

// Several keys in one transaction: one statement to set and one to remove, each reused for many rows.
TEST_F(DatabaseTest, SeveralValuesAreSetAndRemovedInOneGo) {
    AppGlobal::initAppEnvironment();
    AppGlobal::updateSettingValueWithKey("YES", "gone");
    AppGlobal::updateSettingValueWithKey("YES", "also gone");
    const QString tricky = QStringLiteral("it's'); DROP TABLE KeyValue; --");
    ASSERT_TRUE(AppDatabase::setValuesForKeys({{"a", "1"},
                                               {"gone", QString()},
                                               {tricky, "x"},
                                               {"also gone", QString()},
                                               {"a", "2"}}));
    EXPECT_EQ(AppGlobal::settingValueWithKey("a"), QStringLiteral("2")) << "the later value wins";
    EXPECT_TRUE(AppGlobal::settingValueWithKey("gone").isNull());
    EXPECT_TRUE(AppGlobal::settingValueWithKey("also gone").isNull());
    EXPECT_EQ(AppGlobal::settingValueWithKey(tricky), QStringLiteral("x"));
}

struct SettingCase {
    const char* key;
    bool (AppSetting::*get)() const;
    void (AppSetting::*set)(bool);
};

TEST_F(DatabaseTest, EachSettingIsStoredAsYesOrNoAndReadBackAfterARestart) {
    const SettingCase cases[] = {
        {"SETTING_KEY_DESKTOP_INSTALL", &AppSetting::getDesktopInstall, &AppSetting::setDesktopInstall},
        {"SETTING_KEY_SAVE_NETWORK_BAND", &AppSetting::getSaveNetworkBand, &AppSetting::setSaveNetworkBand},
        {"SETTING_KEY_SHOW_DESKTOP_BADGE", &AppSetting::getShowDesktopBadge,
         &AppSetting::setShowDesktopBadge},
        {"SETTING_KEY_DOWNLOAD_ONLY_WIFI", &AppSetting::getOnlyWifi, &AppSetting::setOnlyWifi},
        {"SETTING_KEY_DELETE_AFTER_INSTALL", &AppSetting::getDeletePackageAfterInstall,
         &AppSetting::setDeletePackageAfterInstall},
    };
    AppGlobal::initAppEnvironment();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        for (const bool value : {true, false, true}) {
            (AppSetting::sharedSetting().*c.set)(value);
            EXPECT_EQ(AppGlobal::settingValueWithKey(c.key),
                      value ? QStringLiteral("YES") : QStringLiteral("NO"));
            restart();
            EXPECT_EQ((AppSetting::sharedSetting().*c.get)(), value);
        }
        // The value it already has is not written again.
        AppDatabase::removeValueForKey(c.key);
        (AppSetting::sharedSetting().*c.set)(true);
        EXPECT_TRUE(AppGlobal::settingValueWithKey(c.key).isNull());
    }
}

TEST_F(DatabaseTest, TheBadgeFollowsTheSettingAndIsRefreshedEvenWhenUnchanged) {
    AppGlobal::initAppEnvironment();
    auto& app = platform::ApplicationState::shared();
    EXPECT_EQ(app.applicationIconBadgeNumber(), 3);
    upgradable = 5;
    AppSetting::sharedSetting().setShowDesktopBadge(true);  // unchanged
    EXPECT_EQ(app.applicationIconBadgeNumber(), 5);
    AppSetting::sharedSetting().setShowDesktopBadge(false);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    serviceHooks().upgradableAppCount = nullptr;  // no Download layer: nothing to upgrade
    AppSetting::sharedSetting().setShowDesktopBadge(true);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
}

TEST_F(DatabaseTest, FileClearingHelpers) {
    AppGlobal::deleteFileInDir(doc("absent"), "ipa");  // nothing happens
    touch(doc("dir/a.ipa"));
    touch(doc("dir/b.txt"));
    touch(doc("dir/sub.ipa/inner"));
    touch(doc("dir/keep/inner"));
    AppGlobal::deleteFileInDir(doc("dir"), "ipa");
    EXPECT_EQ(QDir(doc("dir")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"b.txt", "keep"}));
    AppGlobal::deleteFileInDirExclude(doc("dir"), "keep");
    EXPECT_EQ(QDir(doc("dir")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep"});
    AppGlobal::deleteFileInDir(doc("dir"), QString());
    EXPECT_TRUE(QDir(doc("dir")).isEmpty());
}

}  // namespace
