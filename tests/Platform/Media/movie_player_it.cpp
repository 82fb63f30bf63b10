// The movie player against films portal-sim serves: a film plays to its end in the landscape screen,
// Done and pause work through the window's touches, and every way a film can fail ends in the error
// reason instead of a hang.
#include <gtest/gtest.h>
#include <QHostAddress>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Control.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/Window.h"
#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace {

using media::MovieFinishReason;
using media::MoviePlaybackFinished;
using media::MoviePlayerController;
using media::MoviePlayerViewController;
using testsupport::waitUntil;

// Real playback runs in real time; these bound it generously (a machine at five times its cores took over
// a minute to start one).
constexpr int kPlayWaitMs = 120000;

// Every did-finish notification, in order.
class FinishLog {
public:
    // Each finish notification whose object is a MoviePlaybackFinished is copied into entries in
    // arrival order, and any other object is skipped. The observer is kept in observer_ for the
    // log's lifetime, and the lambda captures this.
    FinishLog() {
        observer_ = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(MoviePlayerController::kPlaybackDidFinishNotification),
            [this](const platform::Notification& n) {
                if (const auto* f = n.objectAs<MoviePlaybackFinished>()) entries.push_back(*f);
            });
    }
    std::vector<MoviePlaybackFinished> entries;

private:
    platform::NotificationObserver observer_;
};

// Accepts connections and never answers.
class SilentServer {
public:
    // Port 0 takes any free port. Accepted sockets are kept in held_ and never written to, so each
    // connection stays open with no reply.
    SilentServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) held_.push_back(s);
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/video/1.avi").arg(server_.serverPort()));
    }
    // Lets a test wait until the player has actually reached the server before it moves the clock.
    bool hasConnection() const { return !held_.empty(); }

private:
    QTcpServer server_;
    std::vector<QTcpSocket*> held_;
};

// Binds a free port, reads it and closes it again, so no listener in the test sits at the returned
// address.
QUrl closedPortUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/video/1.avi").arg(port));
}

// Both must hold: a film that is merely prepared, or that was playing earlier, does not count.
bool isPlayingFor(const MoviePlayerController* player, double seconds) {
    return player->playbackState() == media::MoviePlaybackState::Playing &&
           player->currentPlaybackTime() >= seconds;
}

// The view's centre in the coordinates window->tap takes.
QPointF windowCentre(const ui::View* view) {
    return view->convertPointToView(view->bounds().center(), nullptr);
}

class MoviePlayerIt : public testsupport::SandboxTest {
protected:
    // The sim must be up before anything is built. Resetting the application clears state such as
    // the hidden status bar, which the first test checks on both sides.
    void SetUp() override {
        SandboxTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        ui::Application::shared().reset();
        window = std::make_unique<ui::Window>();
        root = new ui::ViewController();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // The window goes before the application is reset.
    void TearDown() override {
        window.reset();
        ui::Application::shared().reset();
        SandboxTest::TearDown();
    }

    // A bare player over the window's bounds.
    MoviePlayerController* barePlayer(const QUrl& url) {
        // Fullscreen control style gives the player its own buttons. The frame is set to the
        // window's bounds before the view is added.
        auto* player = new MoviePlayerController(url, window.get());
        player->setControlStyle(media::MovieControlStyle::Fullscreen);
        player->view()->setFrame(window->bounds());
        window->addSubview(player->view());
        return player;
    }

    // Where playback stands, for a failure's message: the player, what it reported and what the sim was asked.
    std::string standing(const MoviePlayerController* player) const {
        // States are printed as their integer values, and each finish is printed as its reason
        // number and quoted error text.
        std::string out = "state " + std::to_string(int(player->playbackState())) +
                          (player->isPreparedToPlay() ? ", prepared" : ", not prepared") + ", at " +
                          std::to_string(player->currentPlaybackTime()) + " s of " +
                          std::to_string(player->duration()) + "; finishes:";
        for (const MoviePlaybackFinished& f : log.entries)
            out += " " + std::to_string(int(f.reason)) + " \"" + f.errorString.toStdString() + "\"";
        // The sim's request log is cut to 2000 bytes of compact JSON to keep a failure message
        // readable.
        out += "; the sim's log: " + QJsonDocument(sim.requestLog()).toJson(QJsonDocument::Compact).left(2000).toStdString();
        return out;
    }

    // Waits until the film has played past `seconds`; false as soon as the player reports an end instead.
    bool playsFor(const MoviePlayerController* player, double seconds) const {
        // The finish count is taken first, so a finish reported before this call does not end the
        // wait. The result is checked again because waitUntil also stops on a new finish or a
        // time-out.
        const std::size_t finishes = log.entries.size();
        waitUntil([&] { return isPlayingFor(player, seconds) || log.entries.size() > finishes; }, kPlayWaitMs);
        return isPlayingFor(player, seconds);
    }

    testsupport::PortalSim sim;
    std::unique_ptr<ui::Window> window;
    ui::ViewController* root = nullptr;
    FinishLog log;
};

TEST_F(MoviePlayerIt, ServedFilmPlaysTurnedToLandscapeAndEndsTheScreen) {
    // QPointer turns null once the screen is deleted, which is how the end of the test sees it go.
    QPointer<MoviePlayerViewController> screen =
        new MoviePlayerViewController(sim.url(QStringLiteral("/video/3.avi")));
    MoviePlayerController* player = screen->moviePlayer();
    media::presentMoviePlayerViewController(root, screen);

    ASSERT_TRUE(playsFor(player, 0.3)) << standing(player);
    // The sim's two-second film is allowed 0.15 s either way.
    EXPECT_NEAR(player->duration(), 2.0, 0.15) << "the film the sim built is two seconds long";
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());

    // The window stays portrait; the landscape film fills it turned a quarter clockwise, so the top of the
    // picture, where Done sits, runs along the window's right edge.
    const QRectF filmInWindow = player->view()->convertRectToView(player->view()->bounds(), nullptr);
    // The film's rectangle in the window is 320 wide and 480 tall. Done must lie within 40 points
    // of the right edge and within 80 of the top.
    EXPECT_NEAR(filmInWindow.width(), 320, 0.5);
    EXPECT_NEAR(filmInWindow.height(), 480, 0.5);
    const QPointF done = windowCentre(player->doneButton());
    EXPECT_GT(done.x(), 280);
    EXPECT_LT(done.y(), 80);

    // The picture is drawn: the middle of the window shows the film's colour, not the black behind it.
    const QImage shot = window->snapshot();
    const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    // The brightest channel above 60 tells a drawn picture from the black behind it.
    EXPECT_GT(qMax(middle.red(), qMax(middle.green(), middle.blue())), 60) << "nothing drawn in the middle";
    shot.save(testsupport::outputDir(QStringLiteral("media")) + QStringLiteral("/movie-landscape.png"));

    // Exactly one finish, for the film's natural end, with no error text. Only after that does the
    // screen dismiss itself.
    ASSERT_TRUE(waitUntil([&] { return !log.entries.empty(); }, kPlayWaitMs));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].reason, MovieFinishReason::PlaybackEnded);
    EXPECT_EQ(log.entries[0].player, player);
    EXPECT_TRUE(log.entries[0].errorString.isEmpty());

    EXPECT_TRUE(waitUntil([&] { return screen.isNull(); })) << "the screen dismisses itself and goes";
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
}

TEST_F(MoviePlayerIt, PauseResumeAndDoneThroughTheWindow) {
    QPointer<MoviePlayerViewController> screen =
        new MoviePlayerViewController(sim.url(QStringLiteral("/video/4.avi?seconds=15")));
    MoviePlayerController* player = screen->moviePlayer();
    media::presentMoviePlayerViewController(root, screen);
    ASSERT_TRUE(playsFor(player, 0.2)) << standing(player);

    // The pause is expected at once, right after the tap returns.
    window->tap(windowCentre(player->playPauseButton()));
    EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Paused);
    testsupport::spinFor(100);  // a position report already on its way may still land
    const double pausedAt = player->currentPlaybackTime();
    // After the 100 ms settle, 400 ms more may move the position by at most 0.05 s.
    testsupport::spinFor(400);
    EXPECT_NEAR(player->currentPlaybackTime(), pausedAt, 0.05) << "a paused film stands still";

    window->tap(windowCentre(player->playPauseButton()));
    // Resuming must carry playback at least 0.2 s past where it paused.
    EXPECT_TRUE(playsFor(player, pausedAt + 0.2)) << standing(player);

    // Done ends playback with UserExited, as the one and only finish.
    window->tap(windowCentre(player->doneButton()));
    ASSERT_TRUE(waitUntil([&] { return !log.entries.empty(); }));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].reason, MovieFinishReason::UserExited);
    EXPECT_TRUE(waitUntil([&] { return screen.isNull(); }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(MoviePlayerIt, StopEndsQuietlyAndPlayStartsOverFromTheInitialTime) {
    // Long enough to start at 10 s; the sim builds a film before it sends a byte, so no longer than that.
    MoviePlayerController* player = barePlayer(sim.url(QStringLiteral("/video/5.avi?seconds=15")));
    // A bare player starts only when play() is called, with no screen to present.
    player->play();
    ASSERT_TRUE(playsFor(player, 0.6)) << standing(player);

    player->stop();
    EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Stopped);
    testsupport::spinFor(300);
    // 300 ms without a finish entry shows that stop() sends none.
    EXPECT_TRUE(log.entries.empty()) << "stop() is the caller's own act";

    // With a 15 s film, starting at 10 s must land between 10 and 12 s.
    player->setInitialPlaybackTime(10);
    player->play();
    ASSERT_TRUE(playsFor(player, 10.0)) << standing(player);
    EXPECT_LT(player->currentPlaybackTime(), 12.0);
}

// The url function gets the sim, so a case can set a fault on it before it returns the address.
struct FailureCase {
    const char* name;
    std::function<QUrl(testsupport::PortalSim&)> url;
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class MoviePlayerFailure : public MoviePlayerIt, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MoviePlayerFailure, EndsWithTheErrorReasonOnce) {
    MoviePlayerController* player = barePlayer(GetParam().url(sim));
    player->play();
    // After the first finish, 200 ms more lets a second one arrive, so the size check can catch a
    // doubled report.
    ASSERT_TRUE(waitUntil([&] { return !log.entries.empty(); }, kPlayWaitMs));
    testsupport::spinFor(200);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].reason, MovieFinishReason::PlaybackError);
    EXPECT_FALSE(log.entries[0].errorString.isEmpty());
    EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Stopped);
}

// Each case's name becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(
    Addresses, MoviePlayerFailure,
    ::testing::Values(
        FailureCase{"Unreachable", [](testsupport::PortalSim&) { return closedPortUrl(); }},
        FailureCase{"NotFound",
                    [](testsupport::PortalSim& s) { return s.url(QStringLiteral("/video/none.avi")); }},
        FailureCase{
            "NotAFilm",
            [](testsupport::PortalSim& s) { return s.url(QStringLiteral("/api/AppListByJson.ashx")); }},
        FailureCase{"CutShort",
                    [](testsupport::PortalSim& s) {
                        // The sim cuts the connection after 20000 bytes of this one path.
                        s.setFault({{QStringLiteral("path"), QStringLiteral("/video/6.avi")},
                                    {QStringLiteral("dropAfterBytes"), 20000}});
                        return s.url(QStringLiteral("/video/6.avi"));
                    }},
        FailureCase{"UnknownScheme",
                    [](testsupport::PortalSim&) { return QUrl(QStringLiteral("ftp://127.0.0.1/1.avi")); }},
        FailureCase{"NoAddress", [](testsupport::PortalSim&) { return QUrl(); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(MoviePlayerIt, ServerThatNeverAnswersFailsAfterTheIdleTimeOut) {
    // The time-out can only fire when the test advances the manual clock.
    useManualClock();
    SilentServer server;
    MoviePlayerController* player = barePlayer(server.url());
    player->play();
    ASSERT_TRUE(waitUntil([&] { return server.hasConnection(); }));
    // 200 ms of real time with an open, silent connection must not end playback early.
    testsupport::spinFor(200);
    EXPECT_TRUE(log.entries.empty()) << "the window stays responsive while the fetch waits";

    // One millisecond past the time-out. A 30 s time-out, for example, gives an advance of 30001
    // ms.
    platform::Scheduler::shared().advance(qint64(MoviePlayerController::kLoadIdleTimeOutSeconds * 1000) + 1);
    ASSERT_TRUE(waitUntil([&] { return !log.entries.empty(); }));
    EXPECT_EQ(log.entries[0].reason, MovieFinishReason::PlaybackError);
}

}  // namespace
