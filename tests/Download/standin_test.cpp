// The stand-in installation and home-screen services, reached through the client's loader.
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

#include <atomic>

#include "Download/inst_InstallFixture.h"
#include "support/HostileCorpus.h"

namespace {

using namespace insttest;
namespace installation = platform::services::installation;
namespace homescreen = platform::services::homescreen;
namespace control = platform::services::standin_control;
using Result = platform::services::installation::Result;

const QVariantMap kUser{{QStringLiteral("ApplicationType"), QStringLiteral("User")}};

QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Every path below root, relative, sorted: a hostile package must leave the tree untouched.
QString treeOf(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out.join(QLatin1Char('\n'));
}

class StandinTest : public InstallTest {};

TEST_F(StandinTest, InstallBuildsTheDeviceTreeFromBinaryAndXmlInfoPlists) {
    ASSERT_TRUE(control::available());
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML Info.plist" : "binary Info.plist");
        AppShape shape;
        shape.bundleId = xml ? QStringLiteral("com.example.xml") : QStringLiteral("com.example.binary");
        shape.displayName = QStringLiteral("显示名");
        shape.xmlPlist = xml;
        const QString package = home() + QStringLiteral("/p.ipa");
        QFile::remove(package);
        ASSERT_TRUE(writeZip(package, appEntries(shape)));
        const QByteArray before = digest(package);

        EXPECT_EQ(installation::install(package, kUser), Result::Ok);

        // The package is read, never consumed.
        EXPECT_EQ(digest(package), before);
        const QString container = containerOf(shape.bundleId);
        ASSERT_FALSE(container.isEmpty());
        EXPECT_EQ(QFileInfo(container).path(), deviceRoot());
        for (const char* sub : {"Documents", "Library", "tmp", "Game.app"}) {
            EXPECT_TRUE(QFileInfo(container + QLatin1Char('/') + QLatin1String(sub)).isDir()) << sub;
        }
        const QFileInfo executable(container + QStringLiteral("/Game.app/Game"));
        EXPECT_TRUE(executable.isFile());
        EXPECT_FALSE(executable.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));

        const auto answer = installation::lookup(kUser);
        ASSERT_TRUE(answer);
        const QVariantMap info = answer->value(shape.bundleId).toMap();
        EXPECT_EQ(info.value(QStringLiteral("Path")).toString(), container + QStringLiteral("/Game.app"));
        EXPECT_EQ(info.value(QStringLiteral("CFBundleShortVersionString")).toString(), shape.version);
        EXPECT_EQ(homescreen::copyLocalizedApplicationName(shape.bundleId), shape.displayName);
        const QImage icon = QImage::fromData(homescreen::copyIconImagePNGData(shape.bundleId), "PNG");
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixelColor(0, 0), QColor(Qt::red));
    }
}

TEST_F(StandinTest, InstallingAgainReplacesTheBundleAndKeepsTheDataFolder) {
    AppShape shape{QStringLiteral("com.example.up"), QStringLiteral("1.0"), QStringLiteral("Up")};
    const QString container = installOutside(shape);
    ASSERT_FALSE(container.isEmpty());
    QFile save(container + QStringLiteral("/Documents/keep.dat"));
    ASSERT_TRUE(save.open(QIODevice::WriteOnly));
    save.write("kept");
    save.close();

    shape.version = QStringLiteral("2.0");
    shape.folder = QStringLiteral("Renamed");
    EXPECT_EQ(installOutside(shape), container);
    EXPECT_TRUE(QFileInfo::exists(container + QStringLiteral("/Documents/keep.dat")));
    EXPECT_FALSE(QFileInfo::exists(container + QStringLiteral("/Game.app")));
    const auto answer = installation::lookup(kUser);
    EXPECT_EQ(answer->value(shape.bundleId).toMap().value(QStringLiteral("CFBundleVersion")).toString(),
              QStringLiteral("2.0"));
}

TEST_F(StandinTest, HostilePackagesAreRefusedWithoutTouchingTheTree) {
    const AppShape shape{QStringLiteral("com.example.evil")};
    const QByteArray app = "Payload/Game.app/";
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        Result result;
    };
    const std::vector<Case> cases = {
        {"dot-dot out of the bundle",
         appEntries(shape) + std::vector<ZipEntry>{{app + "../../../escape.txt", "x"}}, Result::ErrorPackage},
        {"empty component", appEntries(shape) + std::vector<ZipEntry>{{app + "a//b.txt", "x"}},
         Result::ErrorPackage},
        {"dot component", appEntries(shape) + std::vector<ZipEntry>{{app + "./b.txt", "x"}},
         Result::ErrorPackage},
        {"backslash", appEntries(shape) + std::vector<ZipEntry>{{app + "..\\b.txt", "x"}},
         Result::ErrorPackage},
        {"two bundles", appEntries(shape) + std::vector<ZipEntry>{{"Payload/Other.app/x", "x"}},
         Result::ErrorPackage},
        {"no payload", {{"Container/Documents/save.dat", "x"}}, Result::ErrorPackage},
        {"no Info.plist", {{"Payload/Game.app/Game", "x"}}, Result::ErrorInfoPlist},
        {"Info.plist without identifier",
         {{app + "Info.plist", platform::plist::toBinary(QVariantMap{})}},
         Result::ErrorInfoPlist},
        {"identifier that is a path",
         {{app + "Info.plist", platform::plist::toBinary(QVariantMap{
                                   {QStringLiteral("CFBundleIdentifier"), QStringLiteral("../x")}})}},
         Result::ErrorInfoPlist},
        {"lying length",
         appEntries(shape) + std::vector<ZipEntry>{{app + "data.bin", "0123456789", false, 4}},
         Result::ErrorPackage},
        // Both took the process down in the property-list reader.
        {"Info.plist key holding U+0000",
         {{app + "Info.plist", testsupport::hostile::read(QStringLiteral("plist-nul-utf16-key.bplist"))}},
         Result::ErrorInfoPlist},
        {"Info.plist nested 200 deep",
         {{app + "Info.plist", testsupport::hostile::read(QStringLiteral("plist-nested-200.bplist"))}},
         Result::ErrorInfoPlist},
        {"not a zip", {}, Result::ErrorPackage},
    };
    ASSERT_TRUE(QDir().mkpath(deviceRoot()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString package = home() + QStringLiteral("/hostile.ipa");
        QFile::remove(package);
        if (c.entries.empty()) {
            QFile file(package);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("PK but not really");
        } else {
            ASSERT_TRUE(writeZip(package, c.entries));
        }
        const QString before = treeOf(home());
        EXPECT_EQ(installation::install(package, kUser), c.result);
        EXPECT_EQ(treeOf(home()), before);
    }
}

// Packages of the corpus (an Info.plist whose key holds U+0000 aborted the process): refused, and the
// process lives on.
TEST_F(StandinTest, TheCorpusPackagesAreRefused) {
    ASSERT_TRUE(QDir().mkpath(deviceRoot()));
    for (const QString& name : testsupport::hostile::names(QStringLiteral("package-"))) {
        SCOPED_TRACE(name.toStdString());
        const QString before = treeOf(deviceRoot());
        EXPECT_EQ(installation::install(testsupport::hostile::path(name), kUser), Result::ErrorInfoPlist);
        EXPECT_EQ(treeOf(deviceRoot()), before);
    }
}

TEST_F(StandinTest, LinksInAPackageAreNeverMade) {
    const AppShape shape{QStringLiteral("com.example.links")};
    const QString container = installOutside(
        shape, {{"Payload/Game.app/passwd", "/etc/passwd", true}, {"Payload/Game.app/up", "../..", true}});
    ASSERT_FALSE(container.isEmpty());
    EXPECT_FALSE(QFileInfo(container + QStringLiteral("/Game.app/passwd")).exists());
    EXPECT_FALSE(QFileInfo(container + QStringLiteral("/Game.app/up")).isSymLink());
}

TEST_F(StandinTest, LookupHonoursTheFilterAndTheApplicationType) {
    for (const char* id : {"com.example.c", "com.example.a", "com.example.b"}) {
        installOutside({QString::fromLatin1(id), QStringLiteral("1.0"), QStringLiteral("N")});
    }
    const auto all = installation::lookup(kUser);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->keys(), (QStringList{"com.example.a", "com.example.b", "com.example.c"}));

    QVariantMap limited = kUser;
    limited.insert(QStringLiteral("BundleIDs"),
                   QVariantList{QStringLiteral("com.example.b"), QStringLiteral("nope")});
    EXPECT_EQ(installation::lookup(limited)->keys(), QStringList{QStringLiteral("com.example.b")});

    const auto system = installation::lookup({{QStringLiteral("ApplicationType"), QStringLiteral("System")}});
    ASSERT_TRUE(system);
    EXPECT_TRUE(system->isEmpty());
}

TEST_F(StandinTest, AppsAddedAndRemovedByHandAreSeen) {
    const QString container =
        installOutside({QStringLiteral("com.example.hand"), QStringLiteral("1.0"), QStringLiteral("H")});
    ASSERT_FALSE(container.isEmpty());
    EXPECT_EQ(homescreen::copyLocalizedApplicationName(QStringLiteral("com.example.hand")),
              QStringLiteral("H"));

    // Copied in by hand under another container name, with a new identifier and name.
    const QString copy = deviceRoot() + QStringLiteral("/HANDMADE");
    ASSERT_TRUE(QDir().mkpath(copy + QStringLiteral("/Game.app")));
    AppShape other{QStringLiteral("com.example.copy"), QStringLiteral("3"), QStringLiteral("Copy")};
    QFile plist(copy + QStringLiteral("/Game.app/Info.plist"));
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write(infoPlist(other));
    plist.close();
    EXPECT_EQ(homescreen::copyLocalizedApplicationName(other.bundleId), QStringLiteral("Copy"));

    ASSERT_TRUE(QDir(container).removeRecursively());
    EXPECT_TRUE(homescreen::copyLocalizedApplicationName(QStringLiteral("com.example.hand")).isNull());
    EXPECT_EQ(installation::lookup(kUser)->keys(), QStringList{other.bundleId});
}

// Between lookups the device keeps its index and re-reads only what changed on disk; each kind of change
// shows in the next answer.
TEST_F(StandinTest, EveryChangeByHandShowsInTheNextLookup) {
    const auto versionOf = [](const QString& id) {
        return installation::lookup(kUser)
            .value_or(QVariantMap())
            .value(id)
            .toMap()
            .value(QStringLiteral("CFBundleShortVersionString"))
            .toString();
    };
    const auto pathOf = [](const QString& id) {
        return installation::lookup(kUser)
            .value_or(QVariantMap())
            .value(id)
            .toMap()
            .value(QStringLiteral("Path"));
    };
    const auto writeApp = [this](const QString& container, const AppShape& shape) {
        EXPECT_TRUE(QDir().mkpath(container + QStringLiteral("/Game.app")));
        QFile plist(container + QStringLiteral("/Game.app/Info.plist"));
        EXPECT_TRUE(plist.open(QIODevice::WriteOnly | QIODevice::Truncate));
        plist.write(infoPlist(shape));
    };
    const QString id = QStringLiteral("com.example.twice");
    const QString later = deviceRoot() + QStringLiteral("/BBBB");
    const QString earlier = deviceRoot() + QStringLiteral("/AAAA");
    writeApp(later, {id, QStringLiteral("1.0"), QStringLiteral("T")});
    EXPECT_EQ(versionOf(id), QStringLiteral("1.0"));

    // The Info.plist rewritten: the new version, from the same container.
    writeApp(later, {id, QStringLiteral("2.0.1"), QStringLiteral("T")});
    EXPECT_EQ(versionOf(id), QStringLiteral("2.0.1"));

    // A second container with the same identifier: the one whose name sorts first answers, and after it is
    // uninstalled the other one does again.
    writeApp(earlier, {id, QStringLiteral("3.0"), QStringLiteral("T")});
    EXPECT_EQ(pathOf(id).toString(), earlier + QStringLiteral("/Game.app"));
    EXPECT_EQ(installation::uninstall(id, kUser), Result::Ok);
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_EQ(pathOf(id).toString(), later + QStringLiteral("/Game.app"));
    EXPECT_EQ(versionOf(id), QStringLiteral("2.0.1"));

    // A container whose Info.plist goes away, and one removed whole.
    ASSERT_TRUE(QFile::remove(later + QStringLiteral("/Game.app/Info.plist")));
    EXPECT_FALSE(pathOf(id).isValid());
    writeApp(later, {id, QStringLiteral("4.0"), QStringLiteral("T")});
    EXPECT_EQ(versionOf(id), QStringLiteral("4.0"));
    ASSERT_TRUE(QDir(later).removeRecursively());
    EXPECT_TRUE(installation::lookup(kUser).value_or(QVariantMap{{id, 1}}).isEmpty());
}

TEST_F(StandinTest, UninstallRemovesTheContainer) {
    const QString container =
        installOutside({QStringLiteral("com.example.gone"), QStringLiteral("1.0"), QStringLiteral("G")});
    ASSERT_FALSE(container.isEmpty());
    EXPECT_EQ(installation::uninstall(QStringLiteral("com.example.gone"), kUser), Result::Ok);
    EXPECT_FALSE(QFileInfo::exists(container));
    EXPECT_EQ(installation::uninstall(QStringLiteral("com.example.gone"), kUser), Result::ErrorNotInstalled);
    EXPECT_TRUE(homescreen::copyIconImagePNGData(QStringLiteral("com.example.gone")).isEmpty());
    EXPECT_EQ(installation::archive(QStringLiteral("com.example.gone"), {}), Result::Ok);
}

TEST_F(StandinTest, FailuresCanBeAskedFor) {
    const QString package = home() + QStringLiteral("/p.ipa");
    ASSERT_TRUE(writeZip(package, appEntries({QStringLiteral("com.example.f")})));
    control::setFailure("install", 6);
    control::setFailure("lookup", 1);
    EXPECT_EQ(installation::install(package, kUser), Result::ErrorInjected);
    EXPECT_FALSE(installation::lookup(kUser));
    EXPECT_EQ(control::callCount("install"), 1);
    control::reset();
    EXPECT_EQ(installation::install(package, kUser), Result::Ok);

    qputenv("YOQUEL_INSTALLATION_FAIL", "uninstall,name");
    EXPECT_EQ(installation::uninstall(QStringLiteral("com.example.f"), kUser), Result::ErrorInjected);
    EXPECT_TRUE(homescreen::copyLocalizedApplicationName(QStringLiteral("com.example.f")).isNull());
    qunsetenv("YOQUEL_INSTALLATION_FAIL");
    EXPECT_EQ(installation::uninstall(QStringLiteral("com.example.f"), kUser), Result::Ok);
}

// The switches that give the orders a slower or another service brings: a held or slowed scan, and
// answers out of identifier order.
TEST_F(StandinTest, TheScanCanBeHeldOrSlowedAndItsAnswerReordered) {
    for (const char* id : {"com.example.c", "com.example.a", "com.example.d", "com.example.b"}) {
        installOutside({QString::fromLatin1(id), QStringLiteral("1.0"), QStringLiteral("N")});
    }
    const auto answered = [] {
        QStringList out;
        installation::lookupEach(kUser, [&](const QVariantMap& info) {
            out << info.value(QStringLiteral("CFBundleIdentifier")).toString() + QLatin1Char('@') +
                       info.value(QStringLiteral("CFBundleShortVersionString")).toString();
        });
        return out;
    };
    struct Case {
        const char* order;
        QStringList expected;
    };
    const QList<Case> cases{
        {"", {"com.example.a@1.0", "com.example.b@1.0", "com.example.c@1.0", "com.example.d@1.0"}},
        {"reversed", {"com.example.d@1.0", "com.example.c@1.0", "com.example.b@1.0", "com.example.a@1.0"}},
        {"rotated", {"com.example.c@1.0", "com.example.d@1.0", "com.example.a@1.0", "com.example.b@1.0"}},
        {"repeated",
         {"com.example.d@1.0", "com.example.c@1.0", "com.example.b@1.0", "com.example.a@1.0",
          "com.example.d@0.0.0.0", "com.example.c@0.0.0.0", "com.example.b@0.0.0.0", "com.example.a@0.0.0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        qputenv("YOQUEL_INSTALLATION_LOOKUP_ORDER", c.order);
        EXPECT_EQ(answered(), c.expected);
        // The client's dictionary reads each app once, its first answer standing.
        const auto all = installation::lookup(kUser);
        ASSERT_TRUE(all);
        EXPECT_EQ(all->keys(), (QStringList{"com.example.a", "com.example.b", "com.example.c", "com.example.d"}));
        EXPECT_EQ(all->value(QStringLiteral("com.example.d")).toMap().value(QStringLiteral("CFBundleShortVersionString")),
                  QStringLiteral("1.0"));
    }
    qunsetenv("YOQUEL_INSTALLATION_LOOKUP_ORDER");

    // A held scan waits; the one-app lookups of an installation go on meanwhile.
    control::reset();
    control::hold("scan", true);
    std::atomic<bool> scanned{false};
    platform::SerialQueue queue(QStringLiteral("held-scan"));
    // Released before the queue goes, however the test ends.
    struct Release {
        ~Release() { control::hold("scan", false); }
    } release;
    queue.async([&] {
        installation::lookup(kUser);
        scanned = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([] { return control::callCount("scan") == 1; }));
    QVariantMap one = kUser;
    one.insert(QStringLiteral("BundleIDs"), QVariantList{QStringLiteral("com.example.b")});
    EXPECT_EQ(installation::lookup(one)->keys(), QStringList{QStringLiteral("com.example.b")});
    EXPECT_EQ(control::callCount("scan"), 1) << "a limited lookup is no scan";
    EXPECT_EQ(control::callCount("lookup"), 2);
    EXPECT_FALSE(scanned.load());
    control::hold("scan", false);
    EXPECT_TRUE(testsupport::waitUntil([&] { return scanned.load(); }));

    // Slowed: the scan answers no sooner than asked.
    qputenv("YOQUEL_INSTALLATION_DELAY_MS", "install=0,scan=150");
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(installation::lookup(kUser));
    EXPECT_GE(timer.elapsed(), 150);
    qunsetenv("YOQUEL_INSTALLATION_DELAY_MS");
}

TEST_F(StandinTest, AMissingLibraryAnswersNothing) {
    qputenv("YOQUEL_INSTALLATION_LIBRARY", QFile::encodeName(home() + QStringLiteral("/missing.so")));
    const QString package = home() + QStringLiteral("/p.ipa");
    ASSERT_TRUE(writeZip(package, appEntries({QStringLiteral("com.example.m")})));
    EXPECT_FALSE(installation::install(package, kUser));
    EXPECT_FALSE(installation::uninstall(QStringLiteral("com.example.m"), kUser));
    EXPECT_FALSE(installation::archive(QStringLiteral("com.example.m"), {}));
    EXPECT_FALSE(installation::lookup(kUser));
    EXPECT_TRUE(homescreen::copyLocalizedApplicationName(QStringLiteral("com.example.m")).isNull());
    EXPECT_TRUE(homescreen::copyIconImagePNGData(QStringLiteral("com.example.m")).isEmpty());
    qunsetenv("YOQUEL_INSTALLATION_LIBRARY");
}

}  // namespace
