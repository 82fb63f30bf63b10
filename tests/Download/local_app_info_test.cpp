// The local app record: file names that stay in their folder, status texts and mappings, identities and
// the rows it writes.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "Download/LocalAppInfo.h"
#include "DownloadTestSupport.h"
#include "Model/AppDetailInfo.h"
#include "Model/AppInfoLite.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/HttpRequest.h"
#include "Service/ApiRequests.h"
#include "support/TestSupport.h"

namespace {

using downloadtest::rows;

// One file-name case: the record's ID, English name, version and file type, and the save name
// expected from them. A null expected value means the name is refused, and a null English name
// means the record has none.
struct FileNameCase {
    int id;
    QString englishName;  // null: absent
    QString version;
    int fileType;
    QString expected;  // null: refused
};

// Lets gtest print a failing case by its ID, English name and version instead of raw bytes.
void PrintTo(const FileNameCase& c, std::ostream* os) {
    *os << c.id << " " << c.englishName.toStdString() << " " << c.version.toStdString();
}

class PackageFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(PackageFileName, StaysInsideItsFolder) {
    const FileNameCase& c = GetParam();
    auto app = LocalAppInfo::init();
    app->ID = c.id;
    app->englishName = c.englishName;
    app->version = c.version;
    app->fileType = c.fileType;
    EXPECT_EQ(app->getSaveFileName(), c.expected);
    // QString's operator== treats a null string and an empty one as equal, so this checks
    // separately that a refused name comes back null rather than empty.
    EXPECT_EQ(app->getSaveFileName().isNull(), c.expected.isNull());
    // A record fresh from init() has no bundle identifier, so it cannot be queued whatever its
    // name is.
    EXPECT_EQ(app->canBeQueued(), false) << "no bundle identifier";
    app->bundleID = QStringLiteral("com.example.app");
    // Once a bundle identifier is set, a record can be queued only if it has a save name and a
    // non-empty version; the 300-character name makes this false.
    EXPECT_EQ(app->canBeQueued(), !c.expected.isNull() && !c.version.isEmpty());
}

// The ID, name and version are joined with underscores, and the file type picks the extension: 0
// gives .ipa and 1 gives .yqsave. For example, 123, "My Game", "1.0", 0 gives
// "123_My_Game_1.0.ipa". Blanks, slashes, backslashes, tab, newline and DEL each become one
// underscore. Dots are kept, but with every separator gone "../../etc" stays one name inside the
// folder. A 300-character name is refused outright rather than cut.
INSTANTIATE_TEST_SUITE_P(
    Names, PackageFileName,
    ::testing::Values(
        FileNameCase{123, "My Game", "1.0", 0, "123_My_Game_1.0.ipa"},
        FileNameCase{7, QString(), "2.1", 0, "7____2.1.ipa"},  // "__" between the two separators
        FileNameCase{5, "Two  Blanks", "3", 1, "5_Two__Blanks_3.yqsave"},
        FileNameCase{9, "../../etc", "1.0", 0, "9_.._.._etc_1.0.ipa"},
        FileNameCase{9, "a\\b", "1/../../../x", 0, "9_a_b_1_.._.._.._x.ipa"},
        FileNameCase{9, QStringLiteral("tab\there\nnl"), QStringLiteral("1\x7f"), 0, "9_tab_here_nl_1_.ipa"},
        FileNameCase{9, QString(300, QLatin1Char('x')), "1.0", 0, QString()}));

using Status = LocalAppInfo::Status;

// Expects one text per enumerator, with a null text for None, Uninstalled and any number no
// enumerator names (17, -1). Rows from another version can hold such numbers.
TEST(LocalAppStatus, TextsOfEveryCode) {
    const QList<QPair<Status, QString>> texts = {
        {Status::None, QString()},
        {Status::Downloading, "正在下载"},
        {Status::DownloadPaused, "下载已暂停"},
        {Status::DownloadFailed, "下载失败"},
        {Status::DownloadComplete, "下载完成"},
        {Status::WaitingDownload, "等待"},
        {Status::WaitingInstall, "等待安装"},
        {Status::Installing, "正在安装"},
        {Status::Installed, "已安装"},
        {Status::Failed, "安装失败"},
        {Status::NotInstalled, "未安装"},
        {Status::WaitingUninstall, "等待卸载"},
        {Status::Uninstalling, "正在卸载"},
        {Status::UninstallFailed, "卸载失败"},
        {Status::Uninstalled, QString()},
        {Status::InstalledPackageDeleted, "已安装且安装包已删除"},
        {Status::DownloadError, "下载出错"},
        // Codes a newer or older version may have stored.
        {static_cast<Status>(17), QString()},
        {static_cast<Status>(-1), QString()},
    };
    for (const auto& [status, text] : texts) {
        // The second argument is passed as true throughout. A null text is checked apart from the
        // value because null and empty compare equal.
        EXPECT_EQ(LocalAppInfo::statusDescription(status, true), text) << status;
        EXPECT_EQ(LocalAppInfo::statusDescription(status, true).isNull(), text.isNull()) << status;
    }
}

class LocalAppRecordTest : public testsupport::SandboxTest {};

// The Installed text depends on whether the package exists on disk. It reads as
// installed-with-package-deleted until a file with the save name sits in the documents folder.
TEST_F(LocalAppRecordTest, InstalledTextFollowsThePackageFile) {
    auto app = downloadtest::record(3, "com.example.three", "1.0", QString());
    app->status = LocalAppInfo::Status::Installed;
    EXPECT_TRUE(app->getLocalFilePath().isNull());
    EXPECT_EQ(app->getStatusDescription(), "已安装且安装包已删除");

    // An empty file at documentsPath/getSaveFileName() is enough: getLocalFilePath() then returns
    // exactly that path, and the text switches to plain installed.
    QFile package(QDir(platform::sandbox::documentsPath()).filePath(app->getSaveFileName()));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.close();
    EXPECT_EQ(app->getLocalFilePath(), package.fileName());
    EXPECT_EQ(app->getStatusDescription(), "已安装");
}

TEST(LocalAppStatus, TransferStatesMapBothWays) {
    // Expected results of setDownloadState for each transfer state. Finished, Cancelled and an
    // unnamed state do not touch the record's status.
    const QList<QPair<TransferState, Status>> passed = {
        {TransferState::Waiting, Status::WaitingDownload},
        {TransferState::GettingAddress, Status::Downloading},
        {TransferState::Downloading, Status::Downloading},
        {TransferState::Paused, Status::DownloadPaused},
        {TransferState::Failed, Status::Failed},
        {TransferState::SizeError, Status::DownloadError},
        // States a transfer never passes on leave the record as it is.
        {TransferState::Finished, Status::Uninstalled},
        {TransferState::Cancelled, Status::Uninstalled},
        {static_cast<TransferState>(-1), Status::Uninstalled},
    };
    // Each record starts as Uninstalled, so a status still Uninstalled afterwards shows the
    // transfer state was ignored.
    for (const auto& [transferState, status] : passed) {
        auto app = LocalAppInfo::init();
        app->status = Status::Uninstalled;
        app->setDownloadState(transferState);
        EXPECT_EQ(app->status, status) << transferState;
    }
    // What a restart restores: failed stays failed, paused and oversized come back paused, the rest
    // (also a code no enumerator names) waits.
    const QList<QPair<Status, TransferState>> restored = {
        {Status::DownloadPaused, TransferState::Paused},   {Status::DownloadError, TransferState::Paused},
        {Status::Failed, TransferState::Failed},           {Status::None, TransferState::Waiting},
        {Status::Downloading, TransferState::Waiting},     {Status::WaitingDownload, TransferState::Waiting},
        {Status::Installed, TransferState::Waiting},       {Status::UninstallFailed, TransferState::Waiting},
        {static_cast<Status>(42), TransferState::Waiting},
    };
    // The reverse mapping used on restart. Only the paused, oversized and failed statuses come
    // back as something other than Waiting.
    for (const auto& [status, transferState] : restored) {
        auto app = LocalAppInfo::init();
        app->status = status;
        EXPECT_EQ(app->getTDownloadQueueItemCorrespondingStatus(), transferState) << status;
    }
}

// isEqualTo matches these two records despite their different IDs. isDownloadingMe tells them
// apart because both IDs are non-zero.
TEST(LocalAppIdentity, StoreAndQueueTellRecordsApartDifferently) {
    auto a = downloadtest::record(10, "com.example.same", "1.0", QString());
    auto b = downloadtest::record(11, "com.example.same", "1.0", QString());
    EXPECT_TRUE(a->isEqualTo(b.get()));
    EXPECT_FALSE(a->isDownloadingMe(b.get())) << "two catalogue IDs are two items";

    auto scanned = downloadtest::record(0, "com.example.same", "1.0", QString());
    // With ID 0 the match falls back to the bundle identifier, and the version must agree too:
    // changing it to 1.1 breaks the match.
    EXPECT_TRUE(a->isDownloadingMe(scanned.get())) << "an ID of 0 falls back to the bundle identifier";
    scanned->version = QStringLiteral("1.1");
    EXPECT_FALSE(a->isDownloadingMe(scanned.get()));
    EXPECT_FALSE(a->isEqualTo(nullptr));
    EXPECT_FALSE(a->isDownloadingMe(nullptr));
    // A plain TDownloadItem that is not a LocalAppInfo never counts as this record's download. A
    // null pointer doesn't count either.
    TDownloadItem plain;
    EXPECT_FALSE(a->isDownloadingMe(&plain));
}

TEST(LocalAppIdentity, CopyKeepsEverythingButTheFileType) {
    auto a = downloadtest::record(12, "com.example.copy", "1.0", "http://h/p.ipa");
    a->fileType = 1;
    a->status = Status::Installed;
    a->size = 5'000'000'000;
    a->versionNew = QStringLiteral("2.0");
    // copy() returns a new object. It carries the status, a size above 32 bits, versionNew and the
    // address, but resets fileType to 0.
    const auto c = a->copy();
    EXPECT_NE(c.get(), a.get());
    EXPECT_EQ(c->fileType, 0);
    EXPECT_EQ(c->status, Status::Installed);
    EXPECT_EQ(c->size, 5'000'000'000);
    EXPECT_EQ(c->versionNew, "2.0");
    EXPECT_EQ(c->ipaUrl, a->ipaUrl);
}

TEST(LocalAppConstruction, CatalogueSourcesGiveTheirFields) {
    AppInfoLite lite;
    lite.ID = 4;
    lite.BundleId = QStringLiteral("com.example.lite");
    lite.version = QStringLiteral("1.2");
    lite.size = 33;
    lite.ipaUrl = QStringLiteral("http://h/4.ipa");
    // From AppInfoLite the bundle identifier, size and package address all carry over.
    const auto fromLite = LocalAppInfo::initWithAppInfoLite(lite);
    EXPECT_EQ(fromLite->bundleID, "com.example.lite");
    EXPECT_EQ(fromLite->size, 33);
    EXPECT_EQ(fromLite->ipaUrl, "http://h/4.ipa");

    AppInfo full;
    static_cast<AppInfoLite&>(full) = lite;
    // The same fields put into an AppInfo give no package address through initWithAppInfo.
    EXPECT_TRUE(LocalAppInfo::initWithAppInfo(full)->ipaUrl.isNull());

    AppDetailInfo detail;
    detail.ID = 5;
    detail.BundleID = QStringLiteral("com.example.detail");
    detail.Size = 12.5f;
    detail.IpaUrl = QStringLiteral("http://h/5.ipa");
    // From AppDetailInfo the address carries over but a fractional Size of 12.5 does not: the size
    // comes back 0.
    const auto fromDetail = LocalAppInfo::appInfoWithAppDetailInfo(detail);
    EXPECT_EQ(fromDetail->size, 0);
    EXPECT_EQ(fromDetail->ipaUrl, "http://h/5.ipa");

    // The dictionary values are taken only when their type fits: the numeric "Version" leaves
    // version null. getDownloadId() is the ID as text, "77", and null on a record fresh from
    // init().
    const auto fromDictionary = LocalAppInfo::initWithDictionary(
        {{"ID", 77}, {"Name", "名字"}, {"BundleID", "com.example.dict"}, {"Version", 3}});
    EXPECT_EQ(fromDictionary->ID, 77);
    EXPECT_EQ(fromDictionary->name, "名字");
    EXPECT_TRUE(fromDictionary->version.isNull()) << "a number is not a version text";
    EXPECT_EQ(fromDictionary->getDownloadId(), "77");
    EXPECT_TRUE(LocalAppInfo::init()->getDownloadId().isNull());
}

TEST(LocalAppAddress, OnlyWebAddressesAreFetched) {
    auto app = LocalAppInfo::init();
    for (const char* text : {"", "   ", "ftp://h/p.ipa", "file:///etc/passwd", "not an address", "http://"}) {
        app->ipaUrl = QString::fromUtf8(text);
        EXPECT_TRUE(app->getDownloadUrl().isEmpty()) << text;
    }
    app->ipaUrl = QString();
    EXPECT_TRUE(app->getDownloadUrl().isEmpty());
    // setDownloadUrl trims surrounding whitespace, so the blank and newline around the https
    // address are dropped.
    app->setDownloadUrl(QStringLiteral(" https://cdn.example/p.ipa\n"));
    EXPECT_EQ(app->getDownloadUrl(), QUrl("https://cdn.example/p.ipa"));
}

// A delegate that ignores completion. It lets the request carry a delegate pointer that can be
// compared.
struct NoDelegate : platform::HttpRequestDelegate {
    void requestFinished(platform::HttpRequest&) override {}
};

TEST_F(LocalAppRecordTest, AddressRequestIsAnUnstartedFormPost) {
    NoDelegate d;
    platform::HttpRequestDelegate* delegate = &d;
    auto app = downloadtest::record(321, "com.example.req", "1.0", QString());
    // getPathForDownload builds the address request without starting it. The request holds the
    // given delegate and posts to the IphoneDownLoad.ashx API address.
    const auto request = app->getPathForDownload(delegate);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url(), apiUrlForName("IphoneDownLoad.ashx"));
    EXPECT_EQ(request->method(), platform::HttpRequest::Method::Post);
    EXPECT_EQ(request->delegate(), delegate);
    EXPECT_FALSE(request->isExecuting());
    // The form fields in the order they must appear, since the whole list of pairs is compared:
    // the record's ID as appid, the device identifier, a fixed partner value and type 2.
    const QList<QPair<QString, QString>> expected = {{"appid", "321"},
                                                     {"p_UniqueIdentifier", deviceUniqueIdentifier()},
                                                     {"p_Partners", "EG_WGZHQH_5351"},
                                                     {"type", "2"}};
    EXPECT_EQ(request->postValues(), expected);
    request->setDelegate(nullptr);
}

// rows() gives one "bundle|version|status" string per row.
TEST_F(LocalAppRecordTest, RowsAreOnePerPackageAndReadBack) {
    downloadtest::createDatabase();
    auto app = downloadtest::record(8, "com.example.rows", "2.0", "http://h/8.ipa");
    app->size = 6'000'000'000;  // past 32 bits
    app->status = Status::Downloading;
    app->iconUrl = QString();
    // Saving twice with a new status rewrites the one row for this bundle and version instead of
    // adding another. Only status 2 (DownloadPaused) remains.
    app->saveDownloadingState();
    app->status = Status::DownloadPaused;
    app->saveDownloadingState();
    EXPECT_EQ(rows("DownloadingCache"), QStringList{"com.example.rows|2.0|2"});

    {
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "select * from DownloadingCache");
        ASSERT_TRUE(q.executeStep());
        // Read back with select *, the row restores a size past 32 bits, the last status and the
        // address. A NULL icon address and the unset versionNew both come back null, not empty.
        const auto back = LocalAppInfo::initWithRow(q);
        EXPECT_EQ(back->ID, 8);
        EXPECT_EQ(back->size, 6'000'000'000);
        EXPECT_EQ(back->status, Status::DownloadPaused);
        EXPECT_EQ(back->ipaUrl, "http://h/8.ipa");
        EXPECT_TRUE(back->iconUrl.isNull()) << "NULL stays absent";
        EXPECT_TRUE(back->versionNew.isNull());
    }

    // downloadComplete() removes the queue row, leaving only the downloaded row.
    // removeDownloadedState() then removes that one too.
    app->saveDownloadedState();
    app->downloadComplete();
    EXPECT_TRUE(rows("DownloadingCache").isEmpty());
    EXPECT_EQ(rows("DownloadedCache").size(), 1);
    app->removeDownloadedState();
    EXPECT_TRUE(rows("DownloadedCache").isEmpty());
}

// moveToDownloadedState() is all or nothing. If the insert into DownloadedCache or the delete from
// DownloadingCache is aborted, both tables stay as they were and it returns false.
TEST_F(LocalAppRecordTest, AFinishedDownloadsRowMovesWholeOrNotAtAll) {
    struct Case {
        const char* name;
        const char* breakage;  // run before the move
        bool moved;
    };
    const Case cases[] = {
        {"both tables there", nullptr, true},
        {"downloaded table refuses the row",
         "create trigger refuse before insert on DownloadedCache begin select raise(abort, 'full'); end", false},
        {"queue table refuses the delete",
         "create trigger refuse before delete on DownloadingCache begin select raise(abort, 'full'); end", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        downloadtest::createDatabase();
        auto app = downloadtest::record(9, "com.example.move", "1.0", "http://h/9.ipa");
        app->status = Status::Downloading;
        // The queue row is written with status 1, so a failed move can be seen by that row still
        // holding 1.
        app->saveDownloadingState();
        if (c.breakage) {
            SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
            db.exec(c.breakage);
        }
        app->status = Status::NotInstalled;
        // On success the downloaded row holds the record's current status, 10 (NotInstalled), and
        // the queue row is gone.
        EXPECT_EQ(app->moveToDownloadedState(), c.moved);
        EXPECT_EQ(rows("DownloadingCache"), c.moved ? QStringList{} : QStringList{"com.example.move|1.0|1"});
        EXPECT_EQ(rows("DownloadedCache"), c.moved ? QStringList{"com.example.move|1.0|10"} : QStringList{});
        // Drops the aborting trigger so it cannot refuse the moves of later cases.
        SQLite::Database(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE)
            .exec("drop trigger if exists refuse");
    }
}

// Rows written by earlier versions hold the bare number: each reads back as its enumerator, and a number
// none names is kept as it is (no text, queued again, written back unchanged).
TEST_F(LocalAppRecordTest, StoredNumbersReadBackAsTheirStates) {
    downloadtest::createDatabase();
    // Stored numbers 0 to 16 map to the enumerators in declaration order, and 42 is kept as a raw
    // value. Both tables are checked.
    const QList<QPair<int, Status>> stored = {
        {0, Status::None},
        {1, Status::Downloading},
        {2, Status::DownloadPaused},
        {3, Status::DownloadFailed},
        {4, Status::DownloadComplete},
        {5, Status::WaitingDownload},
        {6, Status::WaitingInstall},
        {7, Status::Installing},
        {8, Status::Installed},
        {9, Status::Failed},
        {10, Status::NotInstalled},
        {11, Status::WaitingUninstall},
        {12, Status::Uninstalling},
        {13, Status::UninstallFailed},
        {14, Status::Uninstalled},
        {15, Status::InstalledPackageDeleted},
        {16, Status::DownloadError},
        {42, static_cast<Status>(42)},
    };
    for (const char* table : {"DownloadingCache", "DownloadedCache"}) {
        for (const auto& [number, status] : stored) {
            SCOPED_TRACE(testing::Message() << table << " " << number);
            {
                SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
                db.exec(std::string("delete from ") + table);
                SQLite::Statement insert(
                    db, std::string("insert into ") + table +
                            " (ID, size, newVersionSize, status, bundleID, version, fileType)"
                            " values (4, 10, 0, ?, 'com.example.old', '1.0', 0)");
                insert.bind(1, number);
                insert.exec();
            }
            std::shared_ptr<LocalAppInfo> back;
            {
                SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
                SQLite::Statement q(db, std::string("select * from ") + table);
                ASSERT_TRUE(q.executeStep());
                back = LocalAppInfo::initWithRow(q);
            }
            EXPECT_EQ(back->status, status);
            // Written back, the row holds the number it was read with.
            if (std::string_view(table) == "DownloadingCache") {
                // Saving the read record back must leave the same number in its table, including
                // 42.
                back->saveDownloadingState();
            } else {
                back->saveDownloadedState();
            }
            EXPECT_EQ(rows(table), QStringList{QStringLiteral("com.example.old|1.0|%1").arg(number)});
        }
    }
    auto unknown = LocalAppInfo::init();
    unknown->status = static_cast<Status>(42);
    // An unnamed status has no text and restores as Waiting.
    EXPECT_TRUE(unknown->getStatusDescription().isNull());
    EXPECT_EQ(unknown->getTDownloadQueueItemCorrespondingStatus(), TransferState::Waiting);
}

// A download the Wi-Fi-only rule held is stored apart from the user's pause, both with status 2, and is
// queued again after a restart; a store whose table predates the mark keeps and reads its rows (none
// held) and takes the mark once upgraded.
TEST_F(LocalAppRecordTest, TheRulesHoldIsStoredApartFromTheUsersPauseAndOldStoresStillLoad) {
    // upgraded says whether the store's DownloadingCache has the column that marks a pause made by
    // the rule.
    struct Case {
        const char* store;
        bool upgraded;  // the table has the held column
    };
    for (const Case& c : {Case{"this version", true}, Case{"written before the mark", false}}) {
        SCOPED_TRACE(c.store);
        // Each case starts from no database file, so the old store is built only from
        // schemaStatements().
        QFile::remove(appDatabasePath());
        if (c.upgraded) {
            downloadtest::createDatabase();
        } else {
            SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            for (const QString& statement : AppDatabase::schemaStatements()) db.exec(statement.toStdString());
            // A paused row (status 2) written before the mark existed. Later it must read back as
            // a user's pause.
            db.exec("insert into DownloadingCache (ID, size, newVersionSize, status, bundleID, version, fileType)"
                    " values (3, 10, 0, 2, 'com.example.old', '1.0', 0)");
        }
        // Saves a record with the given status and mark, then reads its row back by ID. It returns
        // null when the row is missing, so the ASSERT below stops before any null record is used.
        const auto saveAndReadBack = [](std::int32_t id, Status status, bool held) {
            auto app = downloadtest::record(id, QStringLiteral("com.example.held%1").arg(id), "1.0", "http://h/a");
            app->status = status;
            app->setHeldByRule(held);
            app->saveDownloadingState();
            SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
            SQLite::Statement q(db, "select * from DownloadingCache where ID = ?");
            q.bind(1, id);
            EXPECT_TRUE(q.executeStep()) << id << " was not stored";
            return q.hasRow() ? LocalAppInfo::initWithRow(q) : nullptr;
        };
        const auto heldBack = saveAndReadBack(1, Status::DownloadPaused, true);
        const auto pausedBack = saveAndReadBack(2, Status::DownloadPaused, false);
        // The mark set on a running download does not come back; only a paused record reads back
        // as held.
        const auto runningBack = saveAndReadBack(4, Status::Downloading, true);  // no longer paused
        ASSERT_TRUE(heldBack && pausedBack && runningBack);
        EXPECT_EQ(heldBack->status, Status::DownloadPaused);
        EXPECT_EQ(heldBack->isHeldByRule(), c.upgraded);
        EXPECT_EQ(pausedBack->status, Status::DownloadPaused);
        EXPECT_FALSE(pausedBack->isHeldByRule());
        EXPECT_FALSE(runningBack->isHeldByRule());
        // After a restart the held download is queued again; the user's pause stays paused.
        EXPECT_EQ(heldBack->getTDownloadQueueItemCorrespondingStatus(),
                  c.upgraded ? TransferState::Waiting : TransferState::Paused);
        EXPECT_EQ(pausedBack->getTDownloadQueueItemCorrespondingStatus(), TransferState::Paused);
        if (c.upgraded) continue;

        // The launch upgrades the kept file: its rows stay as they were, and the mark is stored from now on.
        AppDatabase::upgradeExistingSchema();
        EXPECT_EQ(rows("DownloadingCache"),
                  (QStringList{"com.example.old|1.0|2", "com.example.held1|1.0|2", "com.example.held2|1.0|2",
                               "com.example.held4|1.0|1"}));
        EXPECT_TRUE(saveAndReadBack(1, Status::DownloadPaused, true)->isHeldByRule());
        EXPECT_FALSE(saveAndReadBack(2, Status::DownloadPaused, false)->isHeldByRule());
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement old(db, "select * from DownloadingCache where ID = 3");
        ASSERT_TRUE(old.executeStep());
        // The row stored before the upgrade reads back as not held.
        EXPECT_FALSE(LocalAppInfo::initWithRow(old)->isHeldByRule()) << "a pause stored before the mark";
    }
}

TEST_F(LocalAppRecordTest, RowWithoutIdentityCanStillBeDeleted) {
    downloadtest::createDatabase();
    // A record with no bundle identifier or version still gets one row in each table.
    auto app = downloadtest::record(9, QString(), QString(), QString());
    app->saveDownloadingState();
    app->saveDownloadedState();
    ASSERT_EQ(rows("DownloadingCache").size(), 1);
    // The cancel and the removal still find and delete those rows.
    app->downloadCanceled();
    app->removeDownloadedState();
    EXPECT_TRUE(rows("DownloadingCache").isEmpty());
    EXPECT_TRUE(rows("DownloadedCache").isEmpty());
}

}  // namespace
