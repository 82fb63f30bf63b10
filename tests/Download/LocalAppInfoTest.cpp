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

struct FileNameCase {
    int id;
    QString englishName;  // null: absent
    QString version;
    int fileType;
    QString expected;  // null: refused
};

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
    EXPECT_EQ(app->getSaveFileName().isNull(), c.expected.isNull());
    EXPECT_EQ(app->canBeQueued(), false) << "no bundle identifier";
    app->bundleID = QStringLiteral("com.example.app");
    EXPECT_EQ(app->canBeQueued(), !c.expected.isNull() && !c.version.isEmpty());
}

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

TEST(LocalAppStatus, TextsOfEveryCode) {
    const QStringList texts = {QString(),  "正在下载", "下载已暂停", "下载失败",
                               "下载完成", "等待",     "等待安装",   "正在安装",
                               "已安装",   "安装失败", "未安装",     "等待卸载",
                               "正在卸载", "卸载失败", QString(),    "已安装且安装包已删除",
                               "下载出错"};
    for (int code = 0; code < texts.size(); ++code) {
        const bool exists = true;
        EXPECT_EQ(LocalAppInfo::statusDescription(code, exists), texts[code]) << code;
        EXPECT_EQ(LocalAppInfo::statusDescription(code, exists).isNull(), texts[code].isNull()) << code;
    }
    EXPECT_TRUE(LocalAppInfo::statusDescription(17, true).isNull());
    EXPECT_TRUE(LocalAppInfo::statusDescription(-1, true).isNull());
}

class LocalAppRecordTest : public testsupport::SandboxTest {};

TEST_F(LocalAppRecordTest, InstalledTextFollowsThePackageFile) {
    auto app = downloadtest::record(3, "com.example.three", "1.0", QString());
    app->status = LocalAppInfo::StatusInstalled;
    EXPECT_TRUE(app->getLocalFilePath().isNull());
    EXPECT_EQ(app->getStatusDescription(), "已安装且安装包已删除");

    QFile package(QDir(platform::sandbox::documentsPath()).filePath(app->getSaveFileName()));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.close();
    EXPECT_EQ(app->getLocalFilePath(), package.fileName());
    EXPECT_EQ(app->getStatusDescription(), "已安装");
}

TEST(LocalAppStatus, TransferStatesMapBothWays) {
    struct Case {
        int transferState;
        int status;
    };
    for (const Case c : {Case{0, 5}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 9}, Case{7, 16}}) {
        auto app = LocalAppInfo::init();
        app->status = 14;
        app->setDownloadState(c.transferState);
        EXPECT_EQ(app->status, c.status) << c.transferState;
    }
    for (int unchanged : {5, 6, 8, -1}) {
        auto app = LocalAppInfo::init();
        app->status = 14;
        app->setDownloadState(unchanged);
        EXPECT_EQ(app->status, 14) << unchanged;
    }
    // What a restart restores: failed stays failed, paused and oversized come back paused, the rest waits.
    for (int status = 0; status <= 16; ++status) {
        auto app = LocalAppInfo::init();
        app->status = status;
        const int expected = (status == 2 || status == 16) ? 3 : status == 9 ? 4 : 0;
        EXPECT_EQ(app->getTDownloadQueueItemCorrespondingStatus(), expected) << status;
    }
}

TEST(LocalAppIdentity, StoreAndQueueTellRecordsApartDifferently) {
    auto a = downloadtest::record(10, "com.example.same", "1.0", QString());
    auto b = downloadtest::record(11, "com.example.same", "1.0", QString());
    EXPECT_TRUE(a->isEqualTo(b.get()));
    EXPECT_FALSE(a->isDownloadingMe(b.get())) << "two catalogue IDs are two items";

    auto scanned = downloadtest::record(0, "com.example.same", "1.0", QString());
    EXPECT_TRUE(a->isDownloadingMe(scanned.get())) << "an ID of 0 falls back to the bundle identifier";
    scanned->version = QStringLiteral("1.1");
    EXPECT_FALSE(a->isDownloadingMe(scanned.get()));
    EXPECT_FALSE(a->isEqualTo(nullptr));
    EXPECT_FALSE(a->isDownloadingMe(nullptr));
    TDownloadItem plain;
    EXPECT_FALSE(a->isDownloadingMe(&plain));
}

TEST(LocalAppIdentity, CopyKeepsEverythingButTheFileType) {
    auto a = downloadtest::record(12, "com.example.copy", "1.0", "http://h/p.ipa");
    a->fileType = 1;
    a->status = 8;
    a->size = 5'000'000'000;
    a->versionNew = QStringLiteral("2.0");
    const auto c = a->copy();
    EXPECT_NE(c.get(), a.get());
    EXPECT_EQ(c->fileType, 0);
    EXPECT_EQ(c->status, 8);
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
    const auto fromLite = LocalAppInfo::initWithAppInfoLite(lite);
    EXPECT_EQ(fromLite->bundleID, "com.example.lite");
    EXPECT_EQ(fromLite->size, 33);
    EXPECT_EQ(fromLite->ipaUrl, "http://h/4.ipa");

    AppInfo full;
    static_cast<AppInfoLite&>(full) = lite;
    EXPECT_TRUE(LocalAppInfo::initWithAppInfo(full)->ipaUrl.isNull());

    AppDetailInfo detail;
    detail.ID = 5;
    detail.BundleID = QStringLiteral("com.example.detail");
    detail.Size = 12.5f;
    detail.IpaUrl = QStringLiteral("http://h/5.ipa");
    const auto fromDetail = LocalAppInfo::appInfoWithAppDetailInfo(detail);
    EXPECT_EQ(fromDetail->size, 0);
    EXPECT_EQ(fromDetail->ipaUrl, "http://h/5.ipa");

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
    app->setDownloadUrl(QStringLiteral(" https://cdn.example/p.ipa\n"));
    EXPECT_EQ(app->getDownloadUrl(), QUrl("https://cdn.example/p.ipa"));
}

struct NoDelegate : platform::HttpRequestDelegate {
    void requestFinished(platform::HttpRequest&) override {}
};

TEST_F(LocalAppRecordTest, AddressRequestIsAnUnstartedFormPost) {
    NoDelegate d;
    platform::HttpRequestDelegate* delegate = &d;
    auto app = downloadtest::record(321, "com.example.req", "1.0", QString());
    const auto request = app->getPathForDownload(delegate);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url(), apiUrlForName("IphoneDownLoad.ashx"));
    EXPECT_EQ(request->method(), platform::HttpRequest::Method::Post);
    EXPECT_EQ(request->delegate(), delegate);
    EXPECT_FALSE(request->isExecuting());
    const QList<QPair<QString, QString>> expected = {{"appid", "321"},
                                                     {"p_UniqueIdentifier", deviceUniqueIdentifier()},
                                                     {"p_Partners", "EG_WGZHQH_5351"},
                                                     {"type", "2"}};
    EXPECT_EQ(request->postValues(), expected);
    request->setDelegate(nullptr);
}

TEST_F(LocalAppRecordTest, RowsAreOnePerPackageAndReadBack) {
    downloadtest::createDatabase();
    auto app = downloadtest::record(8, "com.example.rows", "2.0", "http://h/8.ipa");
    app->size = 6'000'000'000;  // past 32 bits
    app->status = 1;
    app->iconUrl = QString();
    app->saveDownloadingState();
    app->status = 2;
    app->saveDownloadingState();
    EXPECT_EQ(rows("DownloadingCache"), QStringList{"com.example.rows|2.0|2"});

    {
        SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "select * from DownloadingCache");
        ASSERT_TRUE(q.executeStep());
        const auto back = LocalAppInfo::initWithRow(q);
        EXPECT_EQ(back->ID, 8);
        EXPECT_EQ(back->size, 6'000'000'000);
        EXPECT_EQ(back->status, 2);
        EXPECT_EQ(back->ipaUrl, "http://h/8.ipa");
        EXPECT_TRUE(back->iconUrl.isNull()) << "NULL stays absent";
        EXPECT_TRUE(back->versionNew.isNull());
    }

    app->saveDownloadedState();
    app->downloadComplete();
    EXPECT_TRUE(rows("DownloadingCache").isEmpty());
    EXPECT_EQ(rows("DownloadedCache").size(), 1);
    app->removeDownloadedState();
    EXPECT_TRUE(rows("DownloadedCache").isEmpty());
}

TEST_F(LocalAppRecordTest, RowWithoutIdentityCanStillBeDeleted) {
    downloadtest::createDatabase();
    auto app = downloadtest::record(9, QString(), QString(), QString());
    app->saveDownloadingState();
    app->saveDownloadedState();
    ASSERT_EQ(rows("DownloadingCache").size(), 1);
    app->downloadCanceled();
    app->removeDownloadedState();
    EXPECT_TRUE(rows("DownloadingCache").isEmpty());
    EXPECT_TRUE(rows("DownloadedCache").isEmpty());
}

}  // namespace
