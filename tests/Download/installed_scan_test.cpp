// The installed-app list and its background scan.
#include <gtest/gtest.h>
#include <QFileInfo>

#include "Download/inst_InstallFixture.h"
#include "Platform/Core/BuildSettings.h"

namespace {

using namespace insttest;
namespace control = platform::services::standin_control;

QStringList bundlesOf(const LocalAppList& list) {
    QStringList out;
    for (const auto& app : list) out << app->bundleID;
    return out;
}

class ScanTest : public InstallTest {
protected:
    TApplicationManager& apps() { return TApplicationManager::sharedManager(); }
    LocalAppList listed() { return apps().installedApps().value_or(LocalAppList()); }
};

// The stand-in's answer order for one test; "" leaves the service's own (by identifier).
class LookupOrder {
public:
    explicit LookupOrder(const char* order) {
        if (*order) qputenv("YOQUEL_INSTALLATION_LOOKUP_ORDER", order);
    }
    ~LookupOrder() { qunsetenv("YOQUEL_INSTALLATION_LOOKUP_ORDER"); }
    LookupOrder(const LookupOrder&) = delete;
    LookupOrder& operator=(const LookupOrder&) = delete;
};

// The identifiers of the service's answer to a lookup of every app, in the order it gave them.
QStringList answerOrder() {
    QStringList ids;
    platform::services::installation::lookupEach(
        {{QStringLiteral("ApplicationType"), QStringLiteral("User")}},
        [&](const QVariantMap& info) { ids << info.value(QStringLiteral("CFBundleIdentifier")).toString(); });
    return ids;
}

class ScanOrderTest : public ScanTest, public ::testing::WithParamInterface<const char*> {};

TEST_F(ScanTest, FollowsAppsAddedAndRemovedOutsideTheClient) {
    installOutside({QStringLiteral("com.example.b"), QStringLiteral("1.0"), QStringLiteral("乙")});
    const QString gone =
        installOutside({QStringLiteral("com.example.a"), QStringLiteral("1.0"), QStringLiteral("甲")});
    // The program's own app is never listed; an app with neither name is not listed either.
    installOutside({platform::build::bundleIdentifier(), QStringLiteral("1.0"), QStringLiteral("Self")});

    EXPECT_FALSE(apps().installedApps());
    int status = -1;
    ASSERT_TRUE(waitForScan(apps(), false, &status));
    EXPECT_EQ(status, 1);
    ASSERT_EQ(bundlesOf(listed()), (QStringList{"com.example.a", "com.example.b"}));
    EXPECT_EQ(listed().at(0)->name, QStringLiteral("甲"));
    EXPECT_FALSE(listed().at(0)->icon.isNull());
    EXPECT_EQ(listed().at(0)->appPathOnDevice, gone + QStringLiteral("/Game.app"));

    // Asked again without a rescan: nothing starts.
    apps().installedApplications(false, &status);
    EXPECT_EQ(status, 0);

    // The catalogue knows b; then, outside the client, a goes, b is upgraded and c arrives.
    apps().updateInstalledApp(QStringLiteral("com.example.b"), 77, QStringLiteral("http://h/b.ipa"),
                              QStringLiteral("http://h/b.png"));
    const auto b = listed().at(1);
    ASSERT_EQ(platform::services::installation::uninstall(QStringLiteral("com.example.a"), {}),
              platform::services::installation::Result::Ok);
    installOutside({QStringLiteral("com.example.b"), QStringLiteral("2.0"), QStringLiteral("乙")});
    installOutside({QStringLiteral("com.example.0c"), QStringLiteral("1.0"), QStringLiteral("丙")});
    const long iconsBefore = control::callCount("icon");

    ASSERT_TRUE(waitForScan(apps(), true));
    // The listed entry stays the same record with its catalogue data; the new app goes to the end.
    ASSERT_EQ(bundlesOf(listed()), (QStringList{"com.example.b", "com.example.0c"}));
    EXPECT_EQ(listed().at(0), b);
    EXPECT_EQ(b->version, QStringLiteral("2.0"));
    EXPECT_EQ(b->ID, 77);
    EXPECT_EQ(b->ipaUrl, QStringLiteral("http://h/b.ipa"));
    // Only the new app's icon was asked for.
    EXPECT_EQ(control::callCount("icon") - iconsBefore, 1);
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(ScanTest, AFailedLookupKeepsTheList) {
    installOutside({QStringLiteral("com.example.kept"), QStringLiteral("1.0"), QStringLiteral("K")});
    ASSERT_TRUE(waitForScan(apps(), false));
    ASSERT_EQ(listed().size(), 1);
    apps().updateInstalledApp(QStringLiteral("com.example.kept"), 5, QString(), QString());

    control::setFailure("lookup", 1);
    ASSERT_TRUE(waitForScan(apps(), true));
    ASSERT_EQ(listed().size(), 1);
    EXPECT_EQ(listed().first()->ID, 5);
    EXPECT_FALSE(TApplicationManager::IPAInstalled(std::nullopt));
}

TEST_F(ScanTest, LookupRecordsReadTheInfoDictionaries) {
    // Written by hand: no short version, a numeric bundle version, and one app with no name at all.
    const auto put = [this](const QString& folder, const QVariantMap& info) {
        const QString app = deviceRoot() + QLatin1Char('/') + folder + QStringLiteral("/X.app");
        ASSERT_TRUE(QDir().mkpath(app));
        QFile file(app + QStringLiteral("/Info.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(platform::plist::toXml(info));
    };
    put(QStringLiteral("ONE"), {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.v")},
                                {QStringLiteral("CFBundleName"), QStringLiteral("V")},
                                {QStringLiteral("CFBundleVersion"), qint64(12)}});
    put(QStringLiteral("TWO"),
        {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.nameless")},
         {QStringLiteral("CFBundleVersion"), QStringLiteral("1")}});
    const auto found = TApplicationManager::IPAInstalled(std::nullopt);
    ASSERT_TRUE(found);
    ASSERT_EQ(bundlesOf(*found), QStringList{QStringLiteral("com.example.v")});
    EXPECT_EQ(found->first()->version, QStringLiteral("12"));
    EXPECT_EQ(found->first()->name, QStringLiteral("V"));
    EXPECT_TRUE(found->first()->icon.isNull());

    const auto limited = TApplicationManager::IPAInstalled(QStringList{QStringLiteral("com.example.other")});
    ASSERT_TRUE(limited);
    EXPECT_TRUE(limited->isEmpty());
}

TEST_F(ScanTest, RefreshMergesOneAppWithItsCatalogueIdentity) {
    installOutside({QStringLiteral("com.example.r"), QStringLiteral("1.0"), QStringLiteral("R")});
    auto record = LocalAppInfo::init();
    record->bundleID = QStringLiteral("com.example.r");
    record->ID = 9;
    record->ipaUrl = QStringLiteral("http://h/r.ipa");

    // No list yet: nothing to merge into.
    apps().refreshInstalledApp(record->bundleID, record);
    EXPECT_FALSE(apps().installedApps());

    ASSERT_TRUE(waitForScan(apps(), false));
    apps().refreshInstalledApp(record->bundleID, record);
    ASSERT_EQ(listed().size(), 1);
    EXPECT_EQ(listed().first()->ID, 9);
    EXPECT_EQ(listed().first()->ipaUrl, record->ipaUrl);
    record->version = QStringLiteral("1.0");
    EXPECT_TRUE(apps().isAppInstalled(record));
    record->version = QStringLiteral("1.1");
    EXPECT_FALSE(apps().isAppInstalled(record));
}

// A service may answer in any order, and name an app twice: the list is the one an answer by identifier
// makes, each app once with its first answer, and rescans merge into it as they do from an ordered answer.
TEST_P(ScanOrderTest, AnyAnswerOrderMakesTheListOfTheOrderedAnswer) {
    const LookupOrder order(GetParam());
    const QStringList ids{"com.example.d", "com.example.a", "com.example.e", "com.example.c", "com.example.b"};
    for (const QString& id : ids) installOutside({id, QStringLiteral("1.0"), id.right(1).toUpper()});
    installOutside({platform::build::bundleIdentifier(), QStringLiteral("1.0"), QStringLiteral("Self")});
    const QStringList answered = answerOrder();
    QStringList sorted = answered;
    sorted.sort();
    EXPECT_EQ(answered == sorted, !*GetParam()) << answered.join(' ').toStdString();

    ASSERT_TRUE(waitForScan(apps(), false));
    const QStringList byId{"com.example.a", "com.example.b", "com.example.c", "com.example.d", "com.example.e"};
    ASSERT_EQ(bundlesOf(listed()), byId);
    for (const auto& app : listed()) {
        EXPECT_EQ(app->version, QStringLiteral("1.0")) << app->bundleID.toStdString();
        EXPECT_EQ(app->name, app->bundleID.right(1).toUpper());
    }
    const auto looked = TApplicationManager::IPAInstalled(std::nullopt);
    ASSERT_TRUE(looked);
    EXPECT_EQ(bundlesOf(*looked), byId);

    // The catalogue knows c; outside the client b goes, d is upgraded and 0f arrives.
    apps().updateInstalledApp(QStringLiteral("com.example.c"), 31, QStringLiteral("http://h/c.ipa"), QString());
    ASSERT_EQ(platform::services::installation::uninstall(QStringLiteral("com.example.b"), {}),
              platform::services::installation::Result::Ok);
    installOutside({QStringLiteral("com.example.d"), QStringLiteral("2.0"), QStringLiteral("D")});
    installOutside({QStringLiteral("com.example.0f"), QStringLiteral("1.0"), QStringLiteral("F")});
    ASSERT_TRUE(waitForScan(apps(), true));
    ASSERT_EQ(bundlesOf(listed()),
              (QStringList{"com.example.a", "com.example.c", "com.example.d", "com.example.e", "com.example.0f"}));
    EXPECT_EQ(listed().at(1)->ID, 31);
    EXPECT_EQ(listed().at(1)->ipaUrl, QStringLiteral("http://h/c.ipa"));
    EXPECT_EQ(listed().at(2)->version, QStringLiteral("2.0"));
    EXPECT_EQ(listed().at(4)->version, QStringLiteral("1.0"));
    EXPECT_EQ(listed().at(4)->name, QStringLiteral("F"));
}

INSTANTIATE_TEST_SUITE_P(Orders, ScanOrderTest, ::testing::Values("", "reversed", "rotated", "repeated"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? info.param : "byIdentifier");
                         });

}  // namespace
