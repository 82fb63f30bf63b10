#pragma once

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QNetworkAccessManager>

#include <memory>

#include "Platform/Net/NetworkAccess.h"
#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace nettest {

// One portal-sim for the suite; each test starts with an empty log and no fault switches.
class SimTest : public testsupport::SandboxTest {
protected:
    static void SetUpTestSuite() { sim_ = std::make_unique<testsupport::PortalSim>(); }
    static void TearDownTestSuite() {
        // Idle keep-alive connections hold the sim's workers, which delays its exit by seconds.
        platform::net::accessManager().clearConnectionCache();
        testsupport::spinFor(20);
        sim_.reset();
    }

    void SetUp() override {
        testsupport::SandboxTest::SetUp();
        ASSERT_TRUE(sim_ && sim_->isRunning());
        sim_->clearFaults();
        sim_->clearLog();
    }

    testsupport::PortalSim& sim() { return *sim_; }

    // Waits until the sim has logged `count` requests to `endpoint` (it logs on arrival, before any delay).
    bool waitForRequests(const QString& endpoint, int count, int timeoutMs = 3000) {
        return testsupport::waitUntil([&] { return sim_->requestsTo(endpoint).size() >= count; }, timeoutMs);
    }

private:
    static inline std::unique_ptr<testsupport::PortalSim> sim_;
};

}  // namespace nettest
