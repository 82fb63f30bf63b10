// The key window's film: playVideo lays the player over the whole window and takes it away again when
// the platform reports that playback finished, however it finished.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>

#include <vector>

#include "App/ApplicationWindow.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/ViewController.h"
#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace {

using media::MovieFinishReason;
using media::MoviePlaybackFinished;
using media::MoviePlayerController;
using testsupport::waitUntil;

// Real playback runs in real time; a machine at five times its cores took over 20 s to play a film of two.
constexpr int kPlayWaitMs = 120000;

class MovieWindowIt : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        ui::Application::shared().reset();
        window = ApplicationWindow::sharedWindow();
        window->setRootViewController(new ui::ViewController());
        window->makeKeyAndVisible();
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(MoviePlayerController::kPlaybackDidFinishNotification),
            [this](const platform::Notification& n) {
                const auto* f = n.objectAs<MoviePlaybackFinished>();
                if (!f) return;
                finishes.push_back(f->reason);
                // Observers registered before the window's hear it first: the film is still showing.
                viewShownAtFinish = f->player && f->player->view() && f->player->view()->window() == window;
            });
    }
    void TearDown() override {
        observer.reset();
        ApplicationWindow::discardSharedWindow();
        ui::Application::shared().reset();
        SandboxTest::TearDown();
    }

    // The subview playVideo added: the one that was not there before.
    ui::View* addedView(const QList<ui::View*>& before) const {
        for (ui::View* v : window->subviews()) {
            if (!before.contains(v)) return v;
        }
        return nullptr;
    }

    testsupport::PortalSim sim;
    ApplicationWindow* window = nullptr;
    platform::NotificationObserver observer;
    std::vector<MovieFinishReason> finishes;
    bool viewShownAtFinish = false;
};

TEST_F(MovieWindowIt, FilmCoversTheWindowUntilItEnds) {
    const QList<ui::View*> before = window->subviews();
    window->playVideo(sim.url(QStringLiteral("/video/7.avi")).toString());

    QPointer<ui::View> film = addedView(before);
    ASSERT_TRUE(film);
    EXPECT_EQ(window->subviews().size(), before.size() + 1);
    EXPECT_EQ(window->subviews().last(), film.data()) << "over everything the window shows";
    EXPECT_EQ(film->frame(), window->bounds());

    ASSERT_TRUE(waitUntil([&] { return !finishes.empty(); }, kPlayWaitMs));
    EXPECT_EQ(finishes, std::vector<MovieFinishReason>{MovieFinishReason::PlaybackEnded});
    EXPECT_TRUE(viewShownAtFinish);
    EXPECT_EQ(window->subviews(), before);
    EXPECT_TRUE(waitUntil([&] { return film.isNull(); })) << "the player and its view go";
}

TEST_F(MovieWindowIt, FilmThatCannotBeFetchedIsTakenAwayToo) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString address = QStringLiteral("http://127.0.0.1:%1/video/1.avi").arg(probe.serverPort());
    probe.close();

    const QList<ui::View*> before = window->subviews();
    window->playVideo(address);
    ASSERT_NE(addedView(before), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !finishes.empty(); }, kPlayWaitMs));
    EXPECT_EQ(finishes, std::vector<MovieFinishReason>{MovieFinishReason::PlaybackError});
    EXPECT_EQ(window->subviews(), before);
}

TEST_F(MovieWindowIt, SecondFilmReplacesTheFirst) {
    const QList<ui::View*> before = window->subviews();
    window->playVideo(sim.url(QStringLiteral("/video/8.avi?seconds=30")).toString());
    QPointer<ui::View> first = addedView(before);
    window->playVideo(sim.url(QStringLiteral("/video/9.avi")).toString());

    EXPECT_EQ(window->subviews().size(), before.size() + 1) << "one film at a time";
    // deleteLater from outside any event handler waits for an event loop; the test has none running.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull();
    }));
    ASSERT_TRUE(waitUntil([&] { return !finishes.empty(); }, kPlayWaitMs));
    EXPECT_EQ(finishes, std::vector<MovieFinishReason>{MovieFinishReason::PlaybackEnded})
        << "the replaced film ends without a report; the second one plays to its end";
    EXPECT_EQ(window->subviews(), before);
}

TEST_F(MovieWindowIt, AbsentAddressShowsNothing) {
    const QList<ui::View*> before = window->subviews();
    window->playVideo(QString());
    window->playVideo(QStringLiteral(""));
    EXPECT_EQ(window->subviews(), before);
    testsupport::spinFor(200);
    EXPECT_TRUE(finishes.empty());
}

}  // namespace
