#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>

#include <utility>
#include <vector>

#include "Platform/Core/Scheduler.h"
#include "support/TestSupport.h"

using platform::RunLoopMode;
using platform::Scheduler;
using platform::Timer;

namespace {

// Records which timer fired and when, in milliseconds since the test's start.
class SchedulerTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        start = sched().nowMs();
    }

    static Scheduler& sched() { return Scheduler::shared(); }

    Scheduler::Callback mark(const char* tag) {
        return [this, tag] { fired.emplace_back(QString::fromLatin1(tag), sched().nowMs() - start); };
    }

    using Fire = std::pair<QString, std::int64_t>;
    static Fire at(const char* tag, std::int64_t ms) { return {QString::fromLatin1(tag), ms}; }

    std::int64_t start = 0;
    std::vector<Fire> fired;
};

TEST_F(SchedulerTest, AdvanceFiresDueTimersInDueOrderAtTheirDueTimes) {
    sched().schedule(300, mark("c"));
    sched().schedule(100, mark("a"));
    sched().schedule(200, mark("b"));
    sched().schedule(100, mark("a2"));
    sched().schedule(0, mark("now"));
    EXPECT_TRUE(fired.empty());  // nothing fires without advance

    sched().advance(250);
    EXPECT_EQ(fired, (std::vector<Fire>{at("now", 0), at("a", 100), at("a2", 100), at("b", 200)}));
    EXPECT_EQ(sched().nowMs() - start, 250);

    sched().advance(50);
    EXPECT_EQ(fired.back(), at("c", 300));
}

TEST_F(SchedulerTest, RepeatingTimerKeepsItsPeriodUntilCancelled) {
    const auto id = sched().schedule(100, mark("r"), RunLoopMode::Default, 100);
    sched().advance(350);
    EXPECT_EQ(fired, (std::vector<Fire>{at("r", 100), at("r", 200), at("r", 300)}));
    EXPECT_TRUE(sched().isScheduled(id));

    sched().cancel(id);
    EXPECT_FALSE(sched().isScheduled(id));
    sched().advance(1000);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(SchedulerTest, CallbacksMayScheduleAndCancelTimersIncludingThemselves) {
    platform::TimerId self = 0;
    platform::TimerId victim = 0;
    self = sched().schedule(
        100,
        [&] {
            mark("self")();
            sched().cancel(victim);
            sched().cancel(self);
            sched().schedule(0, mark("spawned-now"));
            sched().schedule(50, mark("spawned-later"));
        },
        RunLoopMode::Default, 100);
    victim = sched().schedule(100, mark("victim"));

    sched().advance(1000);
    EXPECT_EQ(fired, (std::vector<Fire>{at("self", 100), at("spawned-now", 100), at("spawned-later", 150)}));
    EXPECT_FALSE(sched().isScheduled(self));
}

TEST_F(SchedulerTest, DefaultModeTimersHoldWhileTrackingAndFireOnceAfter) {
    sched().schedule(1000, mark("default"), RunLoopMode::Default, 1000);
    sched().schedule(1000, mark("common"), RunLoopMode::Common, 1000);
    sched().schedule(500, mark("once"));

    sched().beginTracking();
    sched().beginTracking();
    sched().advance(3500);
    EXPECT_EQ(fired, (std::vector<Fire>{at("common", 1000), at("common", 2000), at("common", 3000)}));

    sched().endTracking();
    EXPECT_TRUE(sched().isTracking());  // nested: still tracking
    sched().advance(0);
    EXPECT_EQ(fired.size(), 3u);

    sched().endTracking();
    EXPECT_FALSE(sched().isTracking());
    fired.clear();
    sched().advance(0);
    // Each held timer fires once, not once per missed period.
    EXPECT_EQ(fired, (std::vector<Fire>{at("once", 3500), at("default", 3500)}));

    // The held repeating timer counts its period from the moment it fired.
    fired.clear();
    sched().advance(999);
    EXPECT_EQ(fired, std::vector<Fire>{at("common", 4000)});
    sched().advance(1);
    EXPECT_EQ(fired.back(), at("default", 4500));
}

TEST_F(SchedulerTest, ManualWallClockMovesWithAdvance) {
    const QDateTime before = sched().currentDateTime();
    sched().advance(90'000);
    EXPECT_EQ(before.msecsTo(sched().currentDateTime()), 90'000);
}

TEST_F(SchedulerTest, TimerHandleCancelsOnDestructionAndRestart) {
    {
        Timer t;
        t.start(100, false, mark("destroyed"));
        EXPECT_TRUE(t.isValid());
    }
    Timer kept;
    kept.start(100, true, mark("first"));
    kept.start(100, true, mark("second"));  // replaces the first
    Timer moved = std::move(kept);
    EXPECT_FALSE(kept.isValid());
    sched().advance(200);
    EXPECT_EQ(fired, (std::vector<Fire>{at("second", 100), at("second", 200)}));

    Timer oneShot;
    oneShot.start(10, false, mark("once"));
    sched().advance(10);
    EXPECT_FALSE(oneShot.isValid());
}

TEST_F(SchedulerTest, ResetCancelsEverythingAndEndsTracking) {
    sched().schedule(10, mark("gone"), RunLoopMode::Common);
    sched().beginTracking();
    sched().reset();
    EXPECT_FALSE(sched().isTracking());
    sched().advance(100);
    EXPECT_TRUE(fired.empty());
}

// The real clock: the event loop wakes for timers, in due order.
class SchedulerRealClockTest : public testsupport::SandboxTest {};

TEST_F(SchedulerRealClockTest, TimersFireFromTheEventLoop) {
    Scheduler& s = Scheduler::shared();
    ASSERT_FALSE(s.isManualClock());
    std::vector<int> order;
    s.schedule(30, [&] { order.push_back(2); });
    s.schedule(5, [&] { order.push_back(1); }, RunLoopMode::Common);
    int repeats = 0;
    const auto repeating = s.schedule(1, [&] { ++repeats; }, RunLoopMode::Default, 2);
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return order.size() == 2 && repeats >= 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    s.cancel(repeating);
}

// A timer set under the manual clock keeps the delay it had left when the real clock takes over, however
// much real time went by meanwhile (a test that steps a game frame by frame on a slow machine).
TEST_F(SchedulerRealClockTest, TimersSetUnderTheManualClockKeepTheirDelayOnTheRealOne) {
    Scheduler& s = Scheduler::shared();
    s.useManualClock(true);
    s.advance(50);
    bool fired = false;
    s.schedule(400, [&] { fired = true; });
    QThread::msleep(600);
    QElapsedTimer sinceSwitch;
    s.useManualClock(false);
    sinceSwitch.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return fired; }));
    EXPECT_GE(sinceSwitch.elapsed(), 300) << "the timer fired as if the real time had run under it";
}

}  // namespace
