// The download engine against the stand-in portal: its packages, a download end to end, the resume after
// the process was killed, each fault switch, and pause, resume and cancel on a live transfer.
#include <gtest/gtest.h>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <minizip/unzip.h>

#include <cmath>
#include <cstdlib>

#include "Download/PartialFile.h"
#include "Download/TDownloadQueue.h"
#include "DownloadTestSupport.h"
#include "Platform/Core/Sandbox.h"
#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace {

using downloadtest::NotificationLog;
using downloadtest::StoringDelegate;
using testsupport::waitUntil;

constexpr int kWaitMs = 60000;
constexpr qint64 kPackageSize = 2 * 1024 * 1024;
const char* const kChildVariable = "YOQUEL_DOWNLOAD_CHILD";

// ---- a downloading process the tests can kill: this same test program, started with kChildVariable set
// to a sandbox home. It restores the queue there, adds the record given in YOQUEL_DOWNLOAD_ITEM
// ("id|bundle|version|address") and downloads until the queue is empty.

int runChild(const QString& home) {
    platform::sandbox::setHomePath(home);
    StoringDelegate delegate;
    TDownloadQueue& queue = TDownloadQueue::sharedQueue();
    queue.setDelegate(&delegate);
    queue.loadDownloadingState();
    const QStringList item = qEnvironmentVariable("YOQUEL_DOWNLOAD_ITEM").split(QLatin1Char('|'));
    if (item.size() == 4) {
        auto app = downloadtest::record(item[0].toInt(), item[1], item[2], item[3]);
        if (!queue.queryDownloadingItem(app)) queue.tryAddDownloadItem(app);
    }
    waitUntil([&] { return queue.downloadingItems().empty(); }, 10 * 60 * 1000);
    TDownloadQueueItem::waitForStatusFiles();
    return queue.downloadingItems().empty() ? 0 : 1;
}

class ChildEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsSet(kChildVariable))
            std::_Exit(runChild(qEnvironmentVariable(kChildVariable)));
    }
};

[[maybe_unused]] ::testing::Environment* const kChildEnvironment =
    ::testing::AddGlobalTestEnvironment(new ChildEnvironment);

// ---- helpers

struct Fetched {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray contentRange;
};

Fetched fetch(const QUrl& url, const QByteArray& range = {}) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!range.isEmpty()) request.setRawHeader("Range", range);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Fetched out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.contentType = reply->rawHeader("Content-Type");
    out.contentRange = reply->rawHeader("Content-Range");
    reply->deleteLater();
    return out;
}

// One header of every package request logged by the sim, in order; "(none)" where it was not sent.
QStringList packageRequestHeaders(const testsupport::PortalSim& sim, const QString& wanted);

// The Range headers of the package requests logged by the sim, in order.
QStringList packageRanges(const testsupport::PortalSim& sim) {
    return packageRequestHeaders(sim, QStringLiteral("Range"));
}

QStringList packageRequestHeaders(const testsupport::PortalSim& sim, const QString& wanted) {
    QStringList out;
    for (const QJsonValue& v : sim.requestLog()) {
        const QJsonObject entry = v.toObject();
        if (!entry.value(QLatin1String("path")).toString().startsWith(QLatin1String("/packages/"))) continue;
        QString range = QStringLiteral("(none)");
        const QJsonValue headers = entry.value(QLatin1String("headers"));
        auto take = [&range, &wanted](const QString& name, const QString& value) {
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) range = value;
        };
        if (headers.isObject()) {
            const QJsonObject h = headers.toObject();
            for (auto it = h.begin(); it != h.end(); ++it) take(it.key(), it.value().toString());
        } else {
            for (const QJsonValue& h : headers.toArray()) {
                const QJsonObject o = h.toObject();
                take(o.value(QLatin1String("name")).toString(), o.value(QLatin1String("value")).toString());
            }
        }
        out << range;
    }
    return out;
}

class DownloadSimTest : public testsupport::SandboxTest {
protected:
    static void SetUpTestSuite() {
        sim_ = new testsupport::PortalSim;
        const Fetched list = fetch(sim_->url(QStringLiteral("/api/applistbyjson.ashx?pagesize=50")));
        for (const QJsonValue& v :
             QJsonDocument::fromJson(list.body).object().value(QLatin1String("AppItems")).toArray()) {
            ids_ << v.toObject().value(QLatin1String("ID")).toInt();
        }
    }
    // A catalogue app ID; each test uses its own.
    static int appId(int n) { return ids_.value(n); }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
    }
    void SetUp() override {
        SandboxTest::SetUp();
        ASSERT_TRUE(sim_->isRunning());
        sim_->clearFaults();
        sim_->clearLog();
        downloadtest::createDatabase();
        queue().setDelegate(&delegate_);
    }
    void TearDown() override {
        TDownloadQueue::discardSharedQueue();
        waitForStatus();
        if (sim_) sim_->clearFaults();
        SandboxTest::TearDown();
    }
    static void waitForStatus() { TDownloadQueueItem::waitForStatusFiles(); }

    static testsupport::PortalSim& sim() { return *sim_; }
    static TDownloadQueue& queue() { return TDownloadQueue::sharedQueue(); }
    static QUrl packageUrl(int id, qint64 size = kPackageSize) {
        return sim().url(QStringLiteral("/packages/%1.ipa?size=%2").arg(id).arg(size));
    }
    // The catalogue app with the smallest package among the first list pages.
    static QJsonObject smallestApp() {
        QJsonObject best;
        for (int page = 1; page <= 3; ++page) {
            const Fetched list = fetch(
                sim().url(QStringLiteral("/api/applistbyjson.ashx?pagesize=50&currentpage=%1").arg(page)));
            for (const QJsonValue& v :
                 QJsonDocument::fromJson(list.body).object().value(QLatin1String("AppItems")).toArray()) {
                const QJsonObject app = v.toObject();
                if (best.isEmpty() || app.value(QLatin1String("Size")).toDouble() <
                                          best.value(QLatin1String("Size")).toDouble()) {
                    best = app;
                }
            }
        }
        return best;
    }
    std::shared_ptr<LocalAppInfo> settle(const std::shared_ptr<LocalAppInfo>& app) {
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto t = queue().queryDownloadingItem(app);
                return !t || t->status() == TransferState::Failed;
            },
            kWaitMs));
        waitForStatus();
        return app;
    }
    QString documentsFile(const std::shared_ptr<LocalAppInfo>& app) const {
        return QDir(platform::sandbox::documentsPath()).filePath(app->getSaveFileName());
    }
    QString cachesFile(const char* folder, const std::shared_ptr<LocalAppInfo>& app) const {
        return QDir(platform::sandbox::cachesPath())
            .filePath(QLatin1String(folder) + QLatin1Char('/') + app->getSaveFileName());
    }
    // Starts the download slowly and pauses it once some bytes are in the partial file: their count (0
    // when none came).
    qint64 pauseEarly(const std::shared_ptr<LocalAppInfo>& app) {
        sim().setFault({{"path", ".ipa"}, {"trickleBytesPerSec", 300000}});
        queue().tryAddDownloadItem(app);
        const auto transfer = queue().queryDownloadingItem(app);
        if (!transfer || !waitUntil([&] { return transfer->completeSize() > 0; }, kWaitMs)) return 0;
        queue().pause(app);
        TDownloadQueueItem::waitForStatusFiles();
        return QFileInfo(cachesFile("tempData", app)).size();
    }

    static testsupport::PortalSim* sim_;
    static QList<int> ids_;
    StoringDelegate delegate_;
};

testsupport::PortalSim* DownloadSimTest::sim_ = nullptr;
QList<int> DownloadSimTest::ids_;

// ---- the packages the sim serves

QByteArray zipEntry(const QString& zipPath, const QString& name) {
    unzFile zip = unzOpen64(QFile::encodeName(zipPath).constData());
    if (!zip) return {};
    QByteArray out;
    if (unzLocateFile(zip, name.toUtf8().constData(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) out.append(buffer, n);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return out;
}

QStringList zipNames(const QString& zipPath) {
    QStringList out;
    unzFile zip = unzOpen64(QFile::encodeName(zipPath).constData());
    if (!zip) return out;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            out << QString::fromUtf8(name);
    }
    unzClose(zip);
    return out;
}

TEST_F(DownloadSimTest, PackagesAreRealZipsThatAgreeWithTheCatalogue) {
    // An app with save data (every third) and its catalogue record.
    int id = 0;
    for (int n = 0; n < 50 && id == 0; ++n) {
        if (appId(n) % 3 == 0) id = appId(n);
    }
    ASSERT_NE(id, 0);
    const QJsonObject detail =
        QJsonDocument::fromJson(
            fetch(sim().url(QStringLiteral("/api/AppInfoByJson.ashx?id=%1").arg(id))).body)
            .object();
    ASSERT_EQ(detail.value(QLatin1String("ID")).toInt(), id);
    const QString ipaUrl = detail.value(QLatin1String("IpaUrl")).toString();
    ASSERT_TRUE(ipaUrl.endsWith(QStringLiteral("/packages/%1.ipa").arg(id)));
    const Fetched address = fetch(sim().url(QStringLiteral("/api/IphoneDownLoad.ashx?appid=%1").arg(id)));
    EXPECT_EQ(address.body, ipaUrl.toUtf8());

    // The catalogue's own size would be large; a smaller one keeps the same entries.
    const Fetched whole = fetch(QUrl(ipaUrl + QStringLiteral("?size=300000")));
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.contentType, "application/iphone");
    EXPECT_EQ(whole.body.size(), 300000);
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("p.ipa"));
    {
        QFile f(zipPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole.body);
    }
    const QStringList names = zipNames(zipPath);
    QString app;
    for (const QString& n : names) {
        if (n.startsWith(QLatin1String("Payload/")) && n.endsWith(QLatin1String(".app/"))) app = n;
    }
    ASSERT_FALSE(app.isEmpty()) << names.join(' ').toStdString();
    for (const char* saved : {"Container/Documents/save.dat", "Container/Library/Preferences/"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(saved))) << saved;
    }
    const QByteArray plistBytes = zipEntry(zipPath, app + QStringLiteral("Info.plist"));
    ASSERT_TRUE(plistBytes.startsWith("bplist00"));
    const QVariantMap info = platform::plist::fromData(plistBytes).value_or(QVariant()).toMap();
    EXPECT_EQ(info.value("CFBundleIdentifier").toString(),
              detail.value(QLatin1String("BundleID")).toString());
    EXPECT_EQ(info.value("CFBundleVersion").toString(), detail.value(QLatin1String("Version")).toString());
    EXPECT_EQ(info.value("CFBundleDisplayName").toString(), detail.value(QLatin1String("Name")).toString());
    EXPECT_FALSE(zipEntry(zipPath, app + info.value("CFBundleExecutable").toString()).isEmpty());
    const QString icon = info.value("CFBundleIconFiles").toList().value(0).toString();
    EXPECT_TRUE(zipEntry(zipPath, app + icon).startsWith("\x89PNG"));
    EXPECT_FALSE(zipEntry(zipPath, app + QStringLiteral("Assets.pak")).isEmpty())
        << "the filler's checksum holds";

    // Without a size it is as large as the catalogue says; ranges come from the same bytes.
    const QJsonObject small = smallestApp();
    const Fetched catalogueSize = fetch(QUrl(small.value(QLatin1String("IpaUrl")).toString()));
    EXPECT_EQ(catalogueSize.body.size(),
              std::llround(small.value(QLatin1String("Size")).toDouble() * 1048576.0));
    const Fetched tail = fetch(QUrl(ipaUrl + QStringLiteral("?size=300000")), "bytes=123456-");
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.contentRange, "bytes 123456-299999/300000");
    EXPECT_TRUE(tail.body == whole.body.mid(123456));
}

TEST_F(DownloadSimTest, PackagesPast4GiBUseZip64) {
    // Only the head and the tail travel; a sparse file stands for the filler in between.
    const qint64 size = 5LL * 1024 * 1024 * 1024 + 12345;
    const QUrl url = packageUrl(appId(1), size);
    const Fetched head = fetch(url, "bytes=0-65535");
    const Fetched tail = fetch(url, "bytes=" + QByteArray::number(size - 65536) + "-");
    ASSERT_EQ(head.status, 206);
    ASSERT_EQ(tail.contentRange, "bytes " + QByteArray::number(size - 65536) + "-" +
                                     QByteArray::number(size - 1) + "/" + QByteArray::number(size));
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("big.ipa"));
    QFile f(zipPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head.body);
    ASSERT_TRUE(f.resize(size));
    ASSERT_TRUE(f.seek(size - 65536));
    f.write(tail.body);
    f.close();
    const QStringList names = zipNames(zipPath);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_TRUE(names.last().endsWith(QLatin1String("Assets.pak")));
    EXPECT_TRUE(zipEntry(zipPath, names.at(2)).startsWith("bplist00")) << "the small entries read as before";

    // The filler's central record carries its 64-bit size in a ZIP64 extra field, and the ZIP64 end
    // record's directory offset lies right after the filler's data.
    auto u16 = [](const QByteArray& b, qsizetype at) {
        return qFromLittleEndian<quint16>(b.constData() + at);
    };
    auto u32 = [](const QByteArray& b, qsizetype at) {
        return qFromLittleEndian<quint32>(b.constData() + at);
    };
    auto u64 = [](const QByteArray& b, qsizetype at) {
        return qFromLittleEndian<quint64>(b.constData() + at);
    };
    const QByteArray& t = tail.body;
    const qsizetype central = t.lastIndexOf(QByteArray("PK\x01\x02", 4));
    const qsizetype end64 = t.lastIndexOf(QByteArray("PK\x06\x06", 4));
    ASSERT_GE(central, 0);
    ASSERT_GE(end64, 0);
    EXPECT_EQ(u32(t, central + 20), 0xFFFFFFFFu);
    const quint16 nameLength = u16(t, central + 28);
    const qsizetype extra = central + 46 + nameLength;
    ASSERT_EQ(u16(t, extra), 0x0001);
    const quint64 fillerSize = u64(t, extra + 4);
    EXPECT_GT(fillerSize, 0xFFFFFFFFull);
    const quint64 dataStart = u32(t, central + 42) + 30 + nameLength + 20;
    EXPECT_EQ(dataStart + fillerSize, u64(t, end64 + 48));
}

// ---- the engine

TEST_F(DownloadSimTest, CatalogueAppDownloadsEndToEnd) {
    const QJsonObject small = smallestApp();
    const QByteArray expected = fetch(QUrl(small.value(QLatin1String("IpaUrl")).toString())).body;
    ASSERT_FALSE(expected.isEmpty());
    sim().clearLog();

    auto app = LocalAppInfo::init();
    app->ID = small.value(QLatin1String("ID")).toInt();
    app->bundleID = small.value(QLatin1String("BundleID")).toString();
    app->version = small.value(QLatin1String("Version")).toString();
    app->name = small.value(QLatin1String("Name")).toString();
    app->englishName = small.value(QLatin1String("EnglishName")).toString();
    const QString bundle = app->bundleID;
    NotificationLog log;
    queue().tryAddDownloadItem(app);
    settle(app);

    ASSERT_EQ(delegate_.completed.size(), 1u);
    EXPECT_TRUE(downloadtest::fileBytes(documentsFile(app)) == expected) << "byte-identical";
    EXPECT_FALSE(QFileInfo::exists(cachesFile("tempData", app)));
    EXPECT_FALSE(QFileInfo::exists(cachesFile("statusCache", app)));
    EXPECT_EQ(app->size, expected.size());
    EXPECT_EQ(app->ipaUrl, small.value(QLatin1String("IpaUrl")).toString());

    const QJsonArray asked = sim().requestsTo(QStringLiteral("IphoneDownLoad.ashx"));
    ASSERT_EQ(asked.size(), 1);
    const QJsonObject request = asked.first().toObject();
    EXPECT_EQ(testsupport::PortalSim::fieldNames(request),
              (QStringList{"appid", "p_UniqueIdentifier", "p_Partners", "type"}));
    EXPECT_EQ(testsupport::PortalSim::fieldValue(request, "appid"), QString::number(app->ID));
    EXPECT_EQ(testsupport::PortalSim::fieldValue(request, "type"), "2");
    EXPECT_EQ(packageRanges(sim()), QStringList{"bytes=0-"});

    EXPECT_TRUE(downloadtest::rows("DownloadingCache").isEmpty());
    EXPECT_EQ(downloadtest::rows("DownloadedCache"), QStringList{bundle + "|" + app->version + "|10"});
    QStringList withObject;
    for (const QString& e : log.entries()) {
        if (e.contains('|')) withObject << e;
    }
    EXPECT_EQ(withObject, (QStringList{"com.yoqnet.download.QueueAdded|" + bundle,
                                       "com.yoqnet.download.StatusChanged|" + bundle,
                                       "com.yoqnet.Download.QueueComplete|" + bundle}));
    EXPECT_TRUE(queue().downloadingItems().empty());
}

TEST_F(DownloadSimTest, KilledDownloadResumesFromItsStatusFileAndEndsByteIdentical) {
    const int id = appId(2);
    const QUrl url = packageUrl(id);
    const QByteArray expected = fetch(url).body;
    ASSERT_EQ(expected.size(), kPackageSize);
    sim().clearLog();
    sim().setFault({{"path", ".ipa"}, {"trickleBytesPerSec", 400000}});
    auto app = downloadtest::record(id, "com.example.killed", "1.0", url.toString());

    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral(
        "--gtest_filter=DownloadSimTest.KilledDownloadResumesFromItsStatusFileAndEndsByteIdentical")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), home());
    env.insert(QStringLiteral("YOQUEL_DOWNLOAD_ITEM"),
               QStringLiteral("%1|com.example.killed|1.0|%2").arg(id).arg(url.toString()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    const QString status = cachesFile("statusCache", app);
    ASSERT_TRUE(
        waitUntil([&] { return downloadtest::statusFile(status).second >= kPackageSize * 4 / 10; }, kWaitMs));
    child.kill();  // SIGKILL: no chance to save anything
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const qint64 claimed = downloadtest::statusFile(status).second;
    EXPECT_LT(claimed, kPackageSize);
    EXPECT_GE(QFileInfo(cachesFile("tempData", app)).size(), claimed)
        << "the status never claims more than the file";
    sim().clearFaults();
    sim().clearLog();

    // The restart: the row the child stored brings the download back.
    queue().loadDownloadingState();
    ASSERT_EQ(queue().downloadingItems().size(), 1u);
    const auto restored = std::static_pointer_cast<LocalAppInfo>(queue().downloadingItems().front());
    settle(restored);
    ASSERT_EQ(delegate_.completed.size(), 1u);
    EXPECT_EQ(packageRanges(sim()), QStringList{"bytes=" + QString::number(claimed) + "-"});
    EXPECT_TRUE(downloadtest::fileBytes(documentsFile(restored)) == expected) << "byte-identical";
    EXPECT_TRUE(downloadtest::rows("DownloadingCache").isEmpty());
    EXPECT_EQ(downloadtest::rows("DownloadedCache"), QStringList{"com.example.killed|1.0|10"});
}

// ---- fault switches

enum class Start { Fresh, Resumed };
enum class End { Complete, Failed, SizeError };

struct FaultCase {
    const char* name;
    QJsonObject fault;
    Start start;
    End end;
    QStringList ranges;               // "{resume}" and "{last}" stand for the resume offset and the last byte
    // Why the last failed attempt failed (None: none did).
    TransferFailure failure = TransferFailure::None;
    bool anyRangeAfterFirst = false;  // a dropped connection resumes from wherever the flush got to
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultTest : public DownloadSimTest, public ::testing::WithParamInterface<FaultCase> {};

constexpr qint64 kResumeAt = 800000;

TEST_P(FaultTest, EndsInTheStateItCallsFor) {
    const FaultCase& c = GetParam();
    const QUrl url = packageUrl(appId(3));
    const QByteArray expected = fetch(url).body;
    ASSERT_EQ(expected.size(), kPackageSize);
    auto app = downloadtest::record(appId(3), "com.example.fault", "1.0", url.toString());
    const QString partial = cachesFile("tempData", app);
    const QString status = cachesFile("statusCache", app);
    if (c.start == Start::Resumed) {
        QDir().mkpath(QFileInfo(partial).path());
        QDir().mkpath(QFileInfo(status).path());
        QFile f(partial);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(expected.left(kResumeAt));
        f.close();
        ASSERT_TRUE(platform::plist::writeXmlFileAtomically(
            status, QVariantMap{{"FileLength", kPackageSize}, {"Completed", kResumeAt}}));
    }
    sim().clearLog();
    QJsonObject fault = c.fault;
    fault.insert(QStringLiteral("path"), QStringLiteral(".ipa"));
    fault.insert(QStringLiteral("count"), 1);
    sim().setFault(fault);

    queue().tryAddDownloadItem(app);
    // Kept past its completion, which takes it off the queue.
    const auto started = queue().queryDownloadingItem(app);
    ASSERT_TRUE(started);
    settle(app);
    EXPECT_EQ(started->failure(), c.failure);

    QStringList ranges;
    for (QString r : c.ranges) {
        ranges << r.replace(QLatin1String("{resume}"), QString::number(kResumeAt))
                      .replace(QLatin1String("{last}"), QString::number(kPackageSize - 1));
    }
    const QStringList asked = packageRanges(sim());
    if (c.anyRangeAfterFirst) {
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked.first(), ranges.first());
        const qint64 from = asked.last().mid(6).chopped(1).toLongLong();
        EXPECT_GT(from, 0);
        EXPECT_LE(from, c.fault.value(QLatin1String("dropAfterBytes")).toInteger());
    } else {
        EXPECT_EQ(asked, ranges);
    }
    const auto transfer = queue().queryDownloadingItem(app);
    switch (c.end) {
        case End::Complete:
            EXPECT_FALSE(transfer);
            EXPECT_TRUE(downloadtest::fileBytes(documentsFile(app)) == expected) << "byte-identical";
            EXPECT_EQ(downloadtest::rows("DownloadedCache"), QStringList{"com.example.fault|1.0|10"});
            break;
        case End::Failed:
        case End::SizeError:
            ASSERT_TRUE(transfer) << "a failed transfer stays in the list";
            EXPECT_EQ(transfer->status(), TransferState::Failed);
            EXPECT_EQ(app->status,
                      c.end == End::Failed ? LocalAppInfo::Status::Failed : LocalAppInfo::Status::DownloadError);
            EXPECT_FALSE(QFileInfo::exists(documentsFile(app)));
            if (c.end == End::SizeError) {
                EXPECT_FALSE(QFileInfo::exists(partial));
                EXPECT_FALSE(QFileInfo::exists(status));
            }
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, FaultTest,
    ::testing::Values(
        FaultCase{"DropAfterBytesResumesWhereTheBytesStopped",
                  {{"dropAfterBytes", 700000}},
                  Start::Fresh,
                  End::Complete,
                  {"bytes=0-"},
                  TransferFailure::ConnectionLost,
                  true},
        FaultCase{"NoLengthTakesTheLengthFromContentRange",
                  {{"noLength", true}},
                  Start::Fresh,
                  End::Complete,
                  {"bytes=0-"}},
        FaultCase{"NoLengthNorRangeCountsAsTooLong",
                  {{"noLength", true}, {"ignoreRange", true}},
                  Start::Fresh,
                  End::SizeError,
                  {"bytes=0-"},
                  TransferFailure::SizeMismatch},
        FaultCase{"IgnoredRangeStartsTheFileAgainFromZero",
                  {{"ignoreRange", true}},
                  Start::Resumed,
                  End::Complete,
                  {"bytes={resume}-"}},
        FaultCase{"OneByteShortIsFetchedByARetry",
                  {{"lengthDelta", -1}},
                  Start::Fresh,
                  End::Complete,
                  {"bytes=0-", "bytes={last}-"},
                  TransferFailure::ShortPackage},
        FaultCase{"OneByteLongIsASizeError",
                  {{"lengthDelta", 1}},
                  Start::Fresh,
                  End::SizeError,
                  {"bytes=0-"},
                  TransferFailure::SizeMismatch},
        FaultCase{"OneByteLongOnAResumeIsASizeError",
                  {{"lengthDelta", 1}},
                  Start::Resumed,
                  End::SizeError,
                  {"bytes={resume}-"},
                  TransferFailure::SizeMismatch},
        FaultCase{"ErrorPageFailsWithoutRetry",
                  {{"errorStatus", 500}},
                  Start::Fresh,
                  End::Failed,
                  {"bytes=0-"},
                  TransferFailure::WrongContentType}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadSimTest, WrongContentTypeClearsTheAddressSoTheNextStartAsksThePortal) {
    const QJsonObject small = smallestApp();
    const QByteArray expected = fetch(QUrl(small.value(QLatin1String("IpaUrl")).toString())).body;
    auto app = LocalAppInfo::init();
    app->ID = small.value(QLatin1String("ID")).toInt();
    app->bundleID = small.value(QLatin1String("BundleID")).toString();
    app->version = small.value(QLatin1String("Version")).toString();
    app->ipaUrl = small.value(QLatin1String("IpaUrl")).toString();
    sim().clearLog();
    sim().setFault({{"path", ".ipa"}, {"count", 1}, {"contentType", "text/html; charset=utf-8"}});

    queue().tryAddDownloadItem(app);
    const auto transfer = queue().queryDownloadingItem(app);
    ASSERT_TRUE(transfer);
    settle(app);
    EXPECT_EQ(transfer->status(), TransferState::Failed);
    EXPECT_EQ(transfer->failure(), TransferFailure::WrongContentType);
    EXPECT_EQ(app->status, LocalAppInfo::Status::Failed);
    EXPECT_EQ(app->lastError, 1);
    EXPECT_TRUE(app->ipaUrl.isNull());
    EXPECT_EQ(packageRanges(sim()).size(), 1) << "no retry";
    EXPECT_TRUE(sim().requestsTo(QStringLiteral("IphoneDownLoad.ashx")).isEmpty());

    queue().resume(app);
    settle(app);
    EXPECT_EQ(transfer->failure(), TransferFailure::None) << "a new start forgets the old reason";
    EXPECT_EQ(sim().requestsTo(QStringLiteral("IphoneDownLoad.ashx")).size(), 1);
    EXPECT_TRUE(downloadtest::fileBytes(documentsFile(app)) == expected);
}

// ---- pause, resume, cancel

TEST_F(DownloadSimTest, PauseKeepsWhatArrivedResumeAsksForTheRestCancelDeletesBothFiles) {
    const QUrl url = packageUrl(appId(4));
    const QByteArray expected = fetch(url).body;
    sim().clearLog();
    sim().setFault({{"path", ".ipa"}, {"trickleBytesPerSec", 300000}});
    auto a = downloadtest::record(appId(4), "com.example.pause", "1.0", url.toString());
    auto b = downloadtest::record(appId(5), "com.example.cancel", "1.0", packageUrl(appId(5)).toString());
    queue().tryAddDownloadItem(a);
    queue().tryAddDownloadItem(b);
    const auto ta = queue().queryDownloadingItem(a);
    const auto tb = queue().queryDownloadingItem(b);
    ASSERT_TRUE(waitUntil([&] { return ta->completeSize() > 0 && tb->completeSize() > 0; }, kWaitMs))
        << "the tick writes what arrived";

    queue().pause(a);
    EXPECT_EQ(ta->status(), TransferState::Paused);
    EXPECT_EQ(a->status, LocalAppInfo::Status::DownloadPaused);
    TDownloadQueueItem::waitForStatusFiles();
    const qint64 kept = QFileInfo(cachesFile("tempData", a)).size();
    EXPECT_GT(kept, 0);
    EXPECT_EQ(downloadtest::statusFile(cachesFile("statusCache", a)), std::make_pair(kPackageSize, kept));
    EXPECT_EQ(ta->completeSize(), kept);

    NotificationLog log;
    queue().cancel(b);
    EXPECT_FALSE(QFileInfo::exists(cachesFile("tempData", b)));
    EXPECT_FALSE(QFileInfo::exists(cachesFile("statusCache", b)));
    queue().saveDownloadingState();
    EXPECT_EQ(downloadtest::rows("DownloadingCache"), QStringList{"com.example.pause|1.0|2"})
        << "a pause reaches the table at the next save";
    EXPECT_TRUE(log.entries().contains("com.yoqnet.Download.QueueRemoved|com.example.cancel"));

    sim().clearFaults();
    sim().clearLog();
    queue().resume(a);
    settle(a);
    EXPECT_EQ(packageRanges(sim()), QStringList{"bytes=" + QString::number(kept) + "-"});
    EXPECT_TRUE(downloadtest::fileBytes(documentsFile(a)) == expected);
    EXPECT_TRUE(queue().downloadingItems().empty());
}

// The portal replaced the package (same size, other bytes) while the download was paused: the resume
// names the first answer's ETag in If-Range, the portal answers with the whole new package, and the file
// ends as the new package, never as the old head with the new tail.
TEST_F(DownloadSimTest, PackageReplacedDuringAPauseIsFetchedWholeAgain) {
    struct RevisionBack {
        ~RevisionBack() { sim().setState({{"packageRevision", 0}}); }
    } revisionBack;
    const QUrl url = packageUrl(appId(6));
    const QByteArray before = fetch(url).body;
    sim().setState({{"packageRevision", 1}});
    const QByteArray after = fetch(url).body;
    sim().setState({{"packageRevision", 0}});
    ASSERT_EQ(after.size(), before.size());
    ASSERT_NE(after, before);
    sim().clearLog();
    auto app = downloadtest::record(appId(6), "com.example.replaced", "1.0", url.toString());
    const qint64 kept = pauseEarly(app);
    ASSERT_GT(kept, 0);
    const QString firstTag = packageRequestHeaders(sim(), QStringLiteral("If-Range")).value(0);
    EXPECT_EQ(firstTag, QStringLiteral("(none)")) << "a fresh download names no validator";

    sim().clearFaults();
    sim().clearLog();
    sim().setState({{"packageRevision", 1}});
    queue().resume(app);
    settle(app);
    EXPECT_EQ(packageRanges(sim()), QStringList{"bytes=" + QString::number(kept) + "-"});
    const QStringList ifRange = packageRequestHeaders(sim(), QStringLiteral("If-Range"));
    ASSERT_EQ(ifRange.size(), 1);
    EXPECT_TRUE(ifRange.first().startsWith(QLatin1Char('"'))) << ifRange.first().toStdString();
    const QByteArray saved = downloadtest::fileBytes(documentsFile(app));
    EXPECT_TRUE(saved == after) << "the new package, byte-identical";
    EXPECT_FALSE(saved.left(kept) == before.left(kept) && saved.mid(kept) == after.mid(kept)) << "spliced";
}

// The same with a portal that ignores If-Range and answers 206 with the new package's ETag: the client
// sees the other tag and starts again from byte 0.
TEST_F(DownloadSimTest, PortalIgnoringIfRangeIsCaughtByItsETag) {
    struct RevisionBack {
        ~RevisionBack() { sim().setState({{"packageRevision", 0}}); }
    } revisionBack;
    const QUrl url = packageUrl(appId(7));
    sim().setState({{"packageRevision", 1}});
    const QByteArray after = fetch(url).body;
    sim().setState({{"packageRevision", 0}});
    auto app = downloadtest::record(appId(7), "com.example.ignoring", "1.0", url.toString());
    const qint64 kept = pauseEarly(app);
    ASSERT_GT(kept, 0);

    sim().clearFaults();
    sim().clearLog();
    sim().setState({{"packageRevision", 1}});
    sim().setFault({{"path", ".ipa"}, {"ignoreIfRange", true}});
    queue().resume(app);
    settle(app);
    EXPECT_EQ(packageRanges(sim()), (QStringList{"bytes=" + QString::number(kept) + "-", "bytes=0-"}));
    EXPECT_TRUE(downloadtest::fileBytes(documentsFile(app)) == after) << "the new package, byte-identical";
}

// A portal that sends no validator at all: the resume cannot name the first answer, the replaced package's
// tail arrives after the old head, and the whole file fails its check, so it is fetched again from byte 0.
TEST_F(DownloadSimTest, PackageReplacedUnderAResumeWithoutValidatorsIsCheckedAndFetchedAgain) {
    struct RevisionBack {
        ~RevisionBack() { sim().setState({{"packageRevision", 0}}); }
    } revisionBack;
    const QUrl url = packageUrl(appId(9));
    const QByteArray before = fetch(url).body;
    sim().setState({{"packageRevision", 1}});
    const QByteArray after = fetch(url).body;
    sim().setState({{"packageRevision", 0}});
    ASSERT_EQ(after.size(), before.size());
    sim().clearLog();
    sim().setFault({{"path", ".ipa"}, {"noValidators", true}});
    auto app = downloadtest::record(appId(9), "com.example.untagged", "1.0", url.toString());
    const qint64 kept = pauseEarly(app);
    ASSERT_GT(kept, 0);

    sim().clearFaults();
    sim().clearLog();
    sim().setFault({{"path", ".ipa"}, {"noValidators", true}});
    sim().setState({{"packageRevision", 1}});
    queue().resume(app);
    settle(app);
    EXPECT_EQ(packageRanges(sim()), (QStringList{"bytes=" + QString::number(kept) + "-", "bytes=0-"}));
    EXPECT_EQ(packageRequestHeaders(sim(), QStringLiteral("If-Range")), (QStringList{"(none)", "(none)"}));
    EXPECT_TRUE(downloadtest::fileBytes(documentsFile(app)) == after) << "the new package, byte-identical";
}

// The portal's packages, with and without save data, small and large, pass the check a resume without a
// validator ends with.
TEST_F(DownloadSimTest, ThePortalsPackagesPassTheWholePackageCheck) {
    QTemporaryDir dir;
    int checked[2] = {0, 0};  // without save data, with
    for (int n = 10; n < 50 && appId(n) > 0 && (checked[0] < 2 || checked[1] < 2); ++n) {
        int& count = checked[appId(n) % 3 == 0 ? 1 : 0];  // the portal gives every third app save data
        if (count == 2) continue;
        const qint64 size = count++ == 0 ? kPackageSize : 24 * 1024 * 1024;
        SCOPED_TRACE(QStringLiteral("app %1, %2 bytes").arg(appId(n)).arg(size).toStdString());
        const Fetched package = fetch(packageUrl(appId(n), size));
        ASSERT_EQ(package.status, 200);
        ASSERT_EQ(package.body.size(), size);
        const QString path = dir.filePath(QStringLiteral("%1.ipa").arg(appId(n)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(package.body), package.body.size());
        file.close();
        EXPECT_TRUE(download::isWholePackage(path));
    }
    EXPECT_EQ(checked[0], 2);
    EXPECT_EQ(checked[1], 2);
}

TEST_F(DownloadSimTest, OffsetsPast4GiBTravelWhole) {
    // A download stopped at 4.5 GiB of a 5 GiB package (a sparse partial file) resumes from there.
    const qint64 size = 5LL * 1024 * 1024 * 1024;
    const qint64 at = size - 512LL * 1024 * 1024;
    auto app =
        downloadtest::record(appId(6), "com.example.huge", "1.0", packageUrl(appId(6), size).toString());
    const QString partial = cachesFile("tempData", app);
    const QString status = cachesFile("statusCache", app);
    QDir().mkpath(QFileInfo(partial).path());
    QDir().mkpath(QFileInfo(status).path());
    QFile f(partial);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(at));
    f.close();
    ASSERT_TRUE(platform::plist::writeXmlFileAtomically(
        status, QVariantMap{{"FileLength", size}, {"Completed", at}}));
    app->status = LocalAppInfo::Status::DownloadPaused;
    app->saveDownloadingState();

    queue().loadDownloadingState();
    const auto t = queue().queryDownloadingItem(app);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->completeSize(), at);
    EXPECT_EQ(t->getTotalSize(), size);
    EXPECT_FLOAT_EQ(t->completePercent(), 90.0f);
    sim().clearLog();
    sim().setFault({{"path", ".ipa"}, {"trickleBytesPerSec", 100000}});
    queue().resume(t->targetDownloadItem());
    ASSERT_TRUE(waitUntil([&] { return packageRanges(sim()).size() == 1; }, kWaitMs));
    EXPECT_EQ(packageRanges(sim()), QStringList{"bytes=" + QString::number(at) + "-"});
    ASSERT_TRUE(waitUntil([&] { return t->completeSize() > at; }, kWaitMs)) << "the 206 from there was taken";
    queue().pause(t->targetDownloadItem());
    EXPECT_EQ(std::static_pointer_cast<LocalAppInfo>(t->targetDownloadItem())->size, size);
}

}  // namespace

namespace {

// ---- how much of a crashed transfer comes back

TEST_F(DownloadSimTest, WrittenBytesAreRecordedAsTheyAreWrittenNotOnlyAtTheTick) {
    useManualClock();  // the tick never comes
    const qint64 size = 12 * 1024 * 1024;
    auto app = downloadtest::record(appId(7), "com.example.early", "1.0", packageUrl(appId(7), size).toString());
    sim().setFault({{"path", ".ipa"}, {"trickleBytesPerSec", 8000000}});
    queue().tryAddDownloadItem(app);
    const QString partial = cachesFile("tempData", app);
    const QString status = cachesFile("statusCache", app);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(partial).size() >= 6 * 1024 * 1024; }, kWaitMs));
    // A crash now would lose at most the bytes since the last record, not everything since the start.
    EXPECT_TRUE(waitUntil([&] { return downloadtest::statusFile(status).second >= 2 * 1024 * 1024; }, kWaitMs));
    EXPECT_LE(downloadtest::statusFile(status).second, QFileInfo(partial).size())
        << "the status never claims more than the file";
    queue().pause(app);
}

struct ClaimCase {
    const char* name;
    bool sameBoot;
    qint64 resumeAt;
};

TEST_F(DownloadSimTest, AfterACrashTheWrittenClaimCountsOnlyOnTheSameBoot) {
    constexpr qint64 kDurable = 500000;
    constexpr qint64 kWritten = 1200000;
    const ClaimCase cases[] = {
        {"the process died, the machine kept its cache", true, kWritten},
        {"the machine restarted: only synced bytes count", false, kDurable},
    };
    const QUrl url = packageUrl(appId(8));
    const QByteArray expected = fetch(url).body;
    ASSERT_EQ(expected.size(), kPackageSize);
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = downloadtest::record(appId(8), "com.example.claims", "1.0", url.toString());
        const QString partial = cachesFile("tempData", app);
        const QString status = cachesFile("statusCache", app);
        QDir().mkpath(QFileInfo(partial).path());
        QDir().mkpath(QFileInfo(status).path());
        QFile f(partial);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(expected.left(kWritten));
        f.close();
        ASSERT_TRUE(platform::plist::writeXmlFileAtomically(
            status, QVariantMap{{"FileLength", kPackageSize},
                                {"Completed", kDurable},
                                {"Written", kWritten},
                                {"BootID", c.sameBoot ? download::currentBootId() : QStringLiteral("another-boot")}}));
        sim().clearLog();
        queue().tryAddDownloadItem(app);
        settle(app);
        EXPECT_EQ(packageRanges(sim()), QStringList{"bytes=" + QString::number(c.resumeAt) + "-"});
        EXPECT_TRUE(downloadtest::fileBytes(documentsFile(app)) == expected) << "byte-identical";
        QFile::remove(documentsFile(app));
        TDownloadQueue::discardSharedQueue();
        queue().setDelegate(&delegate_);
    }
}

}  // namespace
