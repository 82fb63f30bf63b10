#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/Reachability.h"
#include "support/TestSupport.h"

using platform::NetworkStatus;
using platform::Reachability;

namespace {

// Sets YOQUEL_NETWORK for one scope and puts the previous value back.
class ScopedNetworkEnv {
public:
    explicit ScopedNetworkEnv(const QByteArray& value)
        : had_(qEnvironmentVariableIsSet("YOQUEL_NETWORK")), old_(qgetenv("YOQUEL_NETWORK")) {
        qputenv("YOQUEL_NETWORK", value);
    }
    ~ScopedNetworkEnv() {
        if (had_) {
            qputenv("YOQUEL_NETWORK", old_);
        } else {
            qunsetenv("YOQUEL_NETWORK");
        }
    }

private:
    bool had_;
    QByteArray old_;
};

// Records the status carried by every change notification.
class ChangeRecorder {
public:
    ChangeRecorder()
        : observer_(platform::NotificationCenter::defaultCenter().addObserver(
              QString::fromLatin1(Reachability::kReachabilityChangedNotification),
              [this](const platform::Notification& n) {
                  const NetworkStatus* s = n.objectAs<NetworkStatus>();
                  ASSERT_NE(s, nullptr) << "notification without a NetworkStatus";
                  seen.push_back(*s);
              })) {}
    std::vector<NetworkStatus> seen;

private:
    platform::NotificationObserver observer_;
};

struct EnvCase {
    const char* name;
    const char* value;
    NetworkStatus expected;
};

void PrintTo(const EnvCase& c, std::ostream* os) {
    *os << c.name;
}

class ReachabilityEnvTest : public ::testing::TestWithParam<EnvCase> {};

TEST_P(ReachabilityEnvTest, EnvironmentFixesTheStatus) {
    ScopedNetworkEnv env(GetParam().value);
    Reachability reachability;
    EXPECT_EQ(reachability.currentStatus(), GetParam().expected);
    EXPECT_EQ(reachability.isReachable(), GetParam().expected != NetworkStatus::NotReachable);
}

INSTANTIATE_TEST_SUITE_P(Values, ReachabilityEnvTest,
                         ::testing::Values(EnvCase{"Wifi", "wifi", NetworkStatus::ReachableViaWiFi},
                                           EnvCase{"Wwan", "wwan", NetworkStatus::ReachableViaWWAN},
                                           EnvCase{"None", "none", NetworkStatus::NotReachable},
                                           EnvCase{"UpperCaseWithBlanks", " WWAN ",
                                                   NetworkStatus::ReachableViaWWAN}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReachabilityTest, OverridePostsOncePerChangeAndNeverWhenUnchanged) {
    ScopedNetworkEnv env("wifi");
    Reachability reachability;
    ChangeRecorder recorder;

    reachability.setOverride(NetworkStatus::ReachableViaWiFi);  // same as before: silent
    EXPECT_TRUE(recorder.seen.empty());

    reachability.setOverride(NetworkStatus::NotReachable);
    reachability.setOverride(NetworkStatus::NotReachable);
    reachability.setOverride(NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(reachability.currentStatus(), NetworkStatus::ReachableViaWWAN);

    reachability.setOverride(std::nullopt);  // back to the environment's answer
    EXPECT_EQ(reachability.currentStatus(), NetworkStatus::ReachableViaWiFi);
    reachability.setOverride(std::nullopt);

    const std::vector<NetworkStatus> expected{NetworkStatus::NotReachable, NetworkStatus::ReachableViaWWAN,
                                              NetworkStatus::ReachableViaWiFi};
    EXPECT_EQ(recorder.seen, expected);
}

TEST(ReachabilityTest, ChangeFromAnotherThreadIsPostedOnTheMainThread) {
    ScopedNetworkEnv env("wifi");
    Reachability reachability;
    bool onMain = false;
    int posts = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(Reachability::kReachabilityChangedNotification),
        [&](const platform::Notification&) {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            ++posts;
        });

    std::thread([&] { reachability.setOverride(NetworkStatus::NotReachable); }).join();
    ASSERT_TRUE(testsupport::waitUntil([&] { return posts > 0; }, 2000));
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(onMain);
}

TEST(ReachabilityTest, OverrideWinsOverEnvironment) {
    ScopedNetworkEnv env("none");
    Reachability reachability;
    reachability.setOverride(NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(reachability.currentStatus(), NetworkStatus::ReachableViaWWAN);
}

TEST(ReachabilityTest, HostReachabilityIgnoresPortsAndNeedsTheNetwork) {
    ScopedNetworkEnv env("wifi");
    Reachability reachability;
    for (const char* host : {"127.0.0.1", "127.0.0.1:8080", "[::1]:80", "::1", "localhost:9000"}) {
        EXPECT_TRUE(reachability.isHostReachable(QString::fromLatin1(host))) << host;
    }
    EXPECT_FALSE(reachability.isHostReachable(QString()));
    EXPECT_FALSE(reachability.isHostReachable(QStringLiteral(":8080")));

    reachability.setOverride(NetworkStatus::NotReachable);
    EXPECT_FALSE(reachability.isHostReachable(QStringLiteral("127.0.0.1:8080")));
}

}  // namespace

namespace {

// Raises or lowers the loopback interface of the calling thread's network namespace.
bool setLoopbackUp(bool up) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags = static_cast<short>(up ? (request.ifr_flags | IFF_UP) : (request.ifr_flags & ~IFF_UP));
        ok = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return ok;
}

// Exit codes of the child below: 0 when every step held, 2 when it may not have a network of its own.
constexpr int kNoNamespace = 2;

int followLinkChangesInANetworkOfItsOwn() {
    auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        return 1;
    };
    // A fresh network namespace holds only a loopback interface, and it is down.
    if (::unshare(CLONE_NEWNET) != 0) return kNoNamespace;
    qunsetenv("YOQUEL_NETWORK");
    Reachability reachability;
    ChangeRecorder recorder;
    reachability.startNotifier();
    if (reachability.currentStatus() != NetworkStatus::NotReachable) return fail("reachable with no interface up");

    if (!setLoopbackUp(true)) return fail("could not raise loopback");
    if (!testsupport::waitUntil([&] { return !recorder.seen.empty(); }, 1500)) return fail("no change announced");
    if (recorder.seen.back() != NetworkStatus::ReachableViaWiFi) return fail("announced the wrong status");
    if (reachability.currentStatus() != NetworkStatus::ReachableViaWiFi) return fail("not reachable with lo up");

    if (!setLoopbackUp(false)) return fail("could not lower loopback");
    if (!testsupport::waitUntil([&] { return recorder.seen.back() == NetworkStatus::NotReachable; }, 1500))
        return fail("going down was not announced");
    if (reachability.currentStatus() != NetworkStatus::NotReachable) return fail("still reachable with lo down");
    return 0;
}

bool passedOrCouldNotRun(int status) {
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kNoNamespace);
}

}  // namespace

// The kernel's link notifications tell the client at once that the network came or went: well within
// the interface poll's period, which is only the fallback.
TEST(ReachabilityTest, FollowsTheKernelsLinkChangesWithoutBeingAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(followLinkChangesInANetworkOfItsOwn()), passedOrCouldNotRun, "");
}
