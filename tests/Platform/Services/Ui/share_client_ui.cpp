// The sharing client stand-in: authorisation only after consent, kept in the keychain until cancelled.
#include <gtest/gtest.h>

#include <optional>

#include "Platform/Services/Ui/ShareClient.h"
#include "StandinTestSupport.h"

namespace {

using platform::services::ShareClient;
using testsupport::waitUntil;

class ShareClientTest : public standintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        client().reset();
        client().registerApp(QStringLiteral("0123456789a"));
        client().connectSinaWeibo(QStringLiteral("1234567890"), QStringLiteral("secret"), QStringLiteral("http://h/sina"));
        client().connectTencentWeibo(QStringLiteral("123456789"), QStringLiteral("secret"), QStringLiteral("http://h/qq"));
    }
    void TearDown() override {
        client().reset();
        WindowTest::TearDown();
    }
    static ShareClient& client() { return ShareClient::shared(); }

    // Authorises a service, answering the consent panel with button `button` (-1: no panel expected).
    std::optional<int> authorize(int service, int button) {
        std::optional<int> state;
        client().authorize(service, [&](int s) { state = s; });
        if (button >= 0 && !tapAlertButton(client().consentPanel(), button)) return std::nullopt;
        waitUntil([&] { return state.has_value(); });
        return state;
    }
};

TEST_F(ShareClientTest, ConsentAuthorisesUntilCancelled) {
    EXPECT_FALSE(client().hasAuthorized(ShareClient::SinaWeibo));
    EXPECT_EQ(authorize(ShareClient::SinaWeibo, 1), ShareClient::AuthorizeSuccess);
    EXPECT_TRUE(client().hasAuthorized(ShareClient::SinaWeibo));
    EXPECT_FALSE(client().hasAuthorized(ShareClient::TencentWeibo)) << "each service on its own";

    client().cancelAuthorize(ShareClient::SinaWeibo);
    EXPECT_FALSE(client().hasAuthorized(ShareClient::SinaWeibo));
}

TEST_F(ShareClientTest, DecliningOrAnUnconnectedServiceAuthorisesNothing) {
    EXPECT_EQ(authorize(ShareClient::TencentWeibo, 0), ShareClient::AuthorizeCancelled);
    EXPECT_FALSE(client().hasAuthorized(ShareClient::TencentWeibo));

    client().reset();   // no registration, no connectors
    EXPECT_EQ(authorize(ShareClient::SinaWeibo, -1), ShareClient::AuthorizeFail);
    EXPECT_EQ(client().consentPanel(), nullptr);
    EXPECT_EQ(authorize(7, -1), ShareClient::AuthorizeFail);
    EXPECT_FALSE(client().hasAuthorized(ShareClient::SinaWeibo));
}

}  // namespace
