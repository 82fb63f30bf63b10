// The over-the-air installer against the stand-in portal: it asks before it touches the network, installs
// what the manifest names only after the user agreed, and reports what went wrong.
#include <QDir>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <optional>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/InstallationService.h"
#include "Platform/Services/Ui/OverTheAirInstaller.h"
#include "StandinTestSupport.h"
#include "support/PortalSim.h"

namespace {

using platform::services::OverTheAirInstaller;
using platform::services::OverTheAirResult;
using testsupport::waitUntil;

// A small package (2.5 MiB) keeps the test quick under the sanitizers.
constexpr int kAppId = 1092;
const QString kBundle = QStringLiteral("com.studio21.quickcalendar");

class InstallerIt : public standintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        platform::services::standin_control::reset();
        installer().reset();
        installer().attach();
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(OverTheAirInstaller::kFinishedNotification), [this](const platform::Notification& n) {
                if (const auto* r = n.objectAs<OverTheAirResult>()) result = *r;
            });
        sim.clearLog();
    }
    void TearDown() override {
        installer().reset();
        platform::services::standin_control::reset();
        WindowTest::TearDown();
    }
    static OverTheAirInstaller& installer() { return OverTheAirInstaller::shared(); }
    QUrl appLink(int id) const {
        return QUrl(QStringLiteral("itms-services://?action=download-manifest&url=%1").arg(sim.url(QStringLiteral("/api/%1--iphone.plist").arg(id)).toString()));
    }
    bool installed(const QString& bundle) const {
        const auto apps = platform::services::installation::lookup({{QStringLiteral("ApplicationType"), QStringLiteral("User")}});
        return apps && apps->contains(bundle);
    }

    testsupport::PortalSim sim;
    platform::NotificationObserver observer;
    std::optional<OverTheAirResult> result;
};

TEST_F(InstallerIt, AsksBeforeFetchingAndADeclineLeavesEverythingAlone) {
    ASSERT_TRUE(ui::Application::shared().openURL(appLink(kAppId)));
    EXPECT_EQ(installer().stage(), OverTheAirInstaller::Stage::Asking);
    ASSERT_NE(installer().prompt(), nullptr);
    EXPECT_FALSE(installer().openURL(appLink(kAppId))) << "one installation at a time";
    testsupport::spinFor(300);
    EXPECT_TRUE(sim.requestLog().isEmpty()) << "nothing is fetched before the user agreed";

    ASSERT_TRUE(tapAlertButton(installer().prompt(), 0));   // 取消
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->installed);
    EXPECT_EQ(result->failure, QStringLiteral("cancelled"));
    testsupport::spinFor(300);
    EXPECT_TRUE(sim.requestLog().isEmpty());
    EXPECT_FALSE(installed(kBundle));
    EXPECT_EQ(installer().stage(), OverTheAirInstaller::Stage::Idle);
}

TEST_F(InstallerIt, AgreedInstallationFetchesDownloadsAndInstallsThePackage) {
    ASSERT_TRUE(ui::Application::shared().openURL(appLink(kAppId)));
    ASSERT_TRUE(tapAlertButton(installer().prompt(), 1));   // 安装
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
    ASSERT_TRUE(result->installed) << result->failure.toStdString();
    EXPECT_EQ(result->bundleIdentifier, kBundle);
    EXPECT_TRUE(installed(kBundle));
    EXPECT_EQ(sim.requestsTo(QStringLiteral("%1--iphone.plist").arg(kAppId)).size(), 1);
    EXPECT_FALSE(sim.requestsTo(QStringLiteral("%1.ipa").arg(kAppId)).isEmpty());
    EXPECT_TRUE(installer().statusText().contains(QStringLiteral("已安装")));
    EXPECT_TRUE(QDir(platform::sandbox::tmpPath()).entryList({QStringLiteral("ota-*")}, QDir::Files).isEmpty())
        << "the downloaded package is not left behind";
}

TEST_F(InstallerIt, FailuresAreReportedAndInstallNothing) {
    struct Case {
        const char* what;
        QJsonObject fault;
        QString failure;
    };
    const Case cases[] = {
        {"manifest missing", QJsonObject{{QStringLiteral("path"), QStringLiteral("--iphone.plist")}, {QStringLiteral("errorStatus"), 404}},
         QStringLiteral("manifest")},
        {"manifest malformed", QJsonObject{{QStringLiteral("path"), QStringLiteral("--iphone.plist")}, {QStringLiteral("malformedBody"), true}},
         QStringLiteral("manifest")},
        {"package cut short", QJsonObject{{QStringLiteral("path"), QStringLiteral(".ipa")}, {QStringLiteral("dropAfterBytes"), 4096}},
         QStringLiteral("download")},
        {"service refuses", QJsonObject{}, QStringLiteral("install")},
    };
    for (const Case& c : cases) {
        sim.clearFaults();
        result.reset();
        platform::services::standin_control::reset();
        if (!c.fault.isEmpty()) sim.setFault(c.fault);
        if (c.failure == QLatin1String("install")) platform::services::standin_control::setFailure("install", 2);
        ASSERT_TRUE(installer().openURL(appLink(kAppId))) << c.what;
        ASSERT_TRUE(tapAlertButton(installer().prompt(), 1)) << c.what;
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000)) << c.what;
        EXPECT_FALSE(result->installed) << c.what;
        EXPECT_EQ(result->failure, c.failure) << c.what;
        EXPECT_FALSE(installed(kBundle)) << c.what;
    }
}

}  // namespace
