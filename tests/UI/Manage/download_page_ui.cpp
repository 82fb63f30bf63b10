// The download page of the management tab in the tab window: the downloading rows following the queue's
// tick, pause, resume and cancel, a finished download moving to the downloaded section and installing,
// deleting a package, the download-again alert, the delete buttons and the first-use guide.
#include <QFileInfo>

#include <gtest/gtest.h>
#include <optional>

#include "ManagementFixture.h"

namespace {

using namespace managetest;
using downloadtest::Answer;
using downloadtest::ScriptedServer;
using testsupport::waitUntil;

// The stand-in installation service's switch for its install function.
const char* const kInstall = "install";

// Fixture for the download page: it adds helpers that step the queue's tick, wait for received
// bytes, wait for a row to show a status, read a transfer's state and register packages as
// downloaded, and it keeps a server whose host gives addresses that never answer.
class DownloadPageUi : public ManagementTest {
protected:
    // Advances to the queue's next tick and delivers its notification.
    static void tick() {
        // Moves the clock by one queue tick; rows change only on the tick's notification, so
        // without it they keep showing the previous tick's figures.
        advance(TDownloadQueue::kTickMs);
        // Delivers the notification the tick posted, so the rows redraw before the caller checks
        // them.
        flushPosted();
    }
    // True once the record's transfer has counted at least the given bytes; false if it has no
    // transfer or waitUntil times out first.
    static bool received(const std::shared_ptr<LocalAppInfo>& record, qint64 bytes) {
        return waitUntil([&] {
            const auto transfer = transferOf(record);
            // Uses >=, so a transfer that has already gone past the mark still counts.
            return transfer && transfer->completedSizeInEachDownloadTime() >= bytes;
        });
    }
    // The installer's thread changes the record before the screen hears of it: waits for the row to follow.
    UIDownloadListCell* rowOnceItShows(int section, int index, const QString& status) const {
        // Set inside the poll, so the failure message below can report the row last seen.
        UIDownloadListCell* cell = nullptr;
        const bool shown = waitUntil([&] {
            // The row is fetched again on each poll, because a reload can put a different cell
            // object at the same index.
            cell = row(section, index);
            return cell && cell->status->text() == status;
        });
        // Records a non-fatal failure naming the text shown, then returns null, so callers must
        // ASSERT_TRUE on the result before using it.
        EXPECT_TRUE(shown) << "row " << index << " of section " << section << " shows "
                           << (cell ? cell->status->text() : QStringLiteral("nothing")).toStdString();
        return shown ? cell : nullptr;
    }
    // Absent when the queue holds no transfer for the record.
    static std::optional<TransferState> transferState(const std::shared_ptr<LocalAppInfo>& record) {
        const auto transfer = transferOf(record);
        // A record with no transfer gives nullopt, which compares unequal to every TransferState
        // in the EXPECT_EQ checks.
        return transfer ? std::optional(transfer->status()) : std::nullopt;
    }
    // A package of its own at documents/<file name>, listed as downloaded.
    std::shared_ptr<LocalAppInfo> downloadedApp(int id, bool withFile = true) {
        // The address points at the silent host, so a download started again from this record
        // never completes; id 3 gives .../pkg/3.ipa.
        auto record = app(id, QStringLiteral("http://%1/pkg/%2.ipa").arg(QString::fromLatin1(silent.host())).arg(id));
        // NotInstalled makes the row offer the install button rather than an installed state.
        record->status = LocalAppInfo::Status::NotInstalled;
        if (withFile) {
            // Builds the path from the documents folder and the record's own save name, the same
            // name the row uses to find its package.
            const QString path = platform::sandbox::documentsPath() + QLatin1Char('/') + record->getSaveFileName();
            // withFile = false leaves no package on disk, which is the case the download-again
            // alert handles.
            EXPECT_TRUE(insttest::writeZip(path, insttest::appEntries({record->bundleID})));
        }
        // Registers the record in the downloaded list that section 1 of the page shows.
        TLocalAppManager::sharedManager().saveDownloadedApp(record);
        return record;
    }

    // Never answers, so records pointed here stay queued without progress.
    SilentServer silent;
};

TEST_F(DownloadPageUi, DownloadingRowShowsSizeProgressAndSpeedFromTheTick) {
    // A 100 KB package, so each 25 KB step is exactly a quarter of it.
    const QByteArray package = downloadtest::packageBytes(100 * 1024);
    ScriptedServer server([&](int, const QByteArray&, const QByteArray& range) {
        // Sends the first 25 KB and then holds the connection, so further bytes arrive only
        // through sendMore.
        return rangedAnswer(package, range, 25 * 1024, true);
    });
    // Queued at the queue's start, so its first tick finds exactly one second of transfer.
    auto record = app(1, server.url().toString());
    enqueue(record);
    // A second download that never progresses, so the downloading header counts two rows.
    auto second = app(2, QStringLiteral("http://%1/2.ipa").arg(QString::fromLatin1(silent.host())));
    enqueue(second);
    // Waits for the first quarter before opening the page, so the first tick sees 25 KB.
    ASSERT_TRUE(received(record, 25 * 1024));

    openManagement();
    ASSERT_TRUE(downloads());
    EXPECT_EQ(headerTitle(downloads(), 0), QStringLiteral("下载中 ( 2 ) "));
    EXPECT_EQ(headerTitle(downloads(), 1), QStringLiteral("已下载 ( 0 ) "));
    // The first tick gives 25 KB in one second, so the row shows 25.00% and 25 KB/s.
    tick();
    UIDownloadListCell* cell = row(0, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->bindApp(), record);
    EXPECT_EQ(cell->title->text(), record->name);
    EXPECT_TRUE(cell->enTitle->isHidden());
    EXPECT_FALSE(cell->progress->isHidden());
    EXPECT_EQ(cell->size->text(), formatByteSize(100 * 1024));
    EXPECT_EQ(cell->completePercent->text(), QStringLiteral("%1(25.00%)").arg(formatByteSize(25 * 1024)));
    EXPECT_EQ(cell->status->text(), formatByteSpeed(25 * 1024));
    EXPECT_TRUE(cell->status->text().endsWith(QStringLiteral(" KB/s")));
    // The progress fill spans a quarter of the bar's width: 25 KB of 100 KB.
    EXPECT_DOUBLE_EQ(cell->progress->progressView()->frame().width(), cell->progress->bounds().width() * 0.25);
    EXPECT_TRUE(showsImages(cell->operatorButton, "pause_default.png", "pause_pressed.png"));

    // The next second brings another quarter: the row follows the next tick, not the bytes.
    server.sendMore(package.mid(25 * 1024, 25 * 1024));
    ASSERT_TRUE(received(record, 50 * 1024));
    // The bytes have arrived but no tick has passed, so the row still shows the first quarter.
    EXPECT_EQ(cell->completePercent->text(), QStringLiteral("%1(25.00%)").arg(formatByteSize(25 * 1024)));
    tick();
    // After the tick: 50 KB of 100 KB gives 50.00%.
    EXPECT_EQ(cell->completePercent->text(), QStringLiteral("%1(50.00%)").arg(formatByteSize(50 * 1024)));
    // Speed is again 25 KB for one second, since the tick saw only the second quarter arrive.
    EXPECT_EQ(cell->status->text(), formatByteSpeed(25 * 1024));
    EXPECT_DOUBLE_EQ(cell->progress->progressView()->frame().width(), cell->progress->bounds().width() * 0.5);
}

TEST_F(DownloadPageUi, TheButtonPausesAndResumesTheDownload) {
    const QByteArray package = downloadtest::packageBytes(64 * 1024);
    ScriptedServer server([&](int, const QByteArray&, const QByteArray& range) {
        // Each request gets 16 KB from its own start: the first 0 to 16383, the resumed one 16384
        // to 32767.
        return rangedAnswer(package, range, rangeStart(range) + 16 * 1024, true);
    });
    auto record = app(1, server.url().toString());
    enqueue(record);
    ASSERT_TRUE(received(record, 16 * 1024));
    openManagement();
    tick();
    UIDownloadListCell* cell = row(0, 0);
    ASSERT_TRUE(cell);

    // First tap pauses; the state is checked at once, without a tick.
    tap(cell->operatorButton);
    EXPECT_EQ(transferState(record), TransferState::Paused);
    EXPECT_EQ(cell->status->text(), QStringLiteral("已暂停")) << "the pause posts a status change at once";
    EXPECT_TRUE(showsImages(cell->operatorButton, "start_default.png", "start_pressed.png"));

    tap(cell->operatorButton);
    EXPECT_EQ(transferState(record), TransferState::Downloading);
    // A second ranged request shows the resume reconnected instead of reusing the old connection.
    ASSERT_TRUE(waitUntil([&] { return server.ranges().size() == 2; }));
    EXPECT_EQ(server.ranges().last(), QByteArray("bytes=16384-")) << "resumed where it stopped";
    // The resumed request sends 16 KB more, taking the transfer to 32 KB.
    ASSERT_TRUE(received(record, 16 * 1024));
    tick();
    EXPECT_TRUE(showsImages(cell->operatorButton, "pause_default.png", "pause_pressed.png"));
    // 32 KB of 64 KB gives 50.00%, counting the bytes from before the pause.
    EXPECT_EQ(cell->completePercent->text(), QStringLiteral("%1(50.00%)").arg(formatByteSize(32 * 1024)));
}

TEST_F(DownloadPageUi, SwipeAndDeleteCancelsTheDownloadWithBothFiles) {
    const QByteArray package = downloadtest::packageBytes(64 * 1024);
    ScriptedServer server([&](int, const QByteArray&, const QByteArray& range) {
        // Sends 20 KB and holds, so the transfer stays partial with files on disk.
        return rangedAnswer(package, range, 20 * 1024, true);
    });
    auto record = app(1, server.url().toString());
    enqueue(record);
    ASSERT_TRUE(received(record, 20 * 1024));
    tick();   // writes the partial file and its status file
    const auto transfer = transferOf(record);
    ASSERT_TRUE(transfer);
    // Waits for the status files so the existence checks below see them written.
    TDownloadQueueItem::waitForStatusFiles();
    const QString partial = transfer->tempSavePath();
    const QString status = transfer->statusSavePath();
    ASSERT_TRUE(QFileInfo::exists(partial));
    ASSERT_TRUE(QFileInfo::exists(status));
    // One row in the downloading cache table, which the delete must also clear.
    ASSERT_EQ(downloadtest::rows("DownloadingCache").size(), 1);

    openManagement();
    UIDownloadListCell* cell = row(0, 0);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->isEditing());
    // The swipe opens the row's delete button.
    swipeLeft(cell);
    ASSERT_TRUE(cell->isEditing());
    // Open, the delete button sits against the row's right edge.
    EXPECT_EQ(cell->deleteButton->frame().right(), cell->bounds().width());
    // The operate button is hidden while the delete button shows.
    EXPECT_EQ(cell->operatorButton->alpha(), 0);

    // Deleting cancels the transfer, removes both files and the cache row, and drops the page row,
    // the header count and the tab's badge.
    tap(cell->deleteButton);
    EXPECT_TRUE(TDownloadQueue::sharedQueue().downloadingItems().empty());
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_FALSE(QFileInfo::exists(status));
    EXPECT_TRUE(downloadtest::rows("DownloadingCache").isEmpty());
    EXPECT_TRUE(downloads()->downloadingItems().isEmpty());
    EXPECT_EQ(downloads()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(headerTitle(downloads(), 0), QStringLiteral("下载中 ( 0 ) "));
    EXPECT_TRUE(master->manageBar()->badgeValue().isNull());
}

TEST_F(DownloadPageUi, AFinishedDownloadMovesToTheDownloadedSectionAndInstalls) {
    const insttest::AppShape shape{QStringLiteral("com.example.app7"), QStringLiteral("1.0"), QStringLiteral("Seven")};
    // A real package for the shape, so the installation has something to install.
    const QByteArray package = packageOf(shape, home());
    ScriptedServer server([&](int, const QByteArray&, const QByteArray& range) {
        // Sends the whole package in one answer without holding, so the download finishes at once.
        return rangedAnswer(package, range, package.size(), false);
    });
    // Held before the download ends, so the installation stays running inside the service for the
    // checks below.
    platform::services::standin_control::hold(kInstall, true);
    openManagement();
    auto record = app(7, server.url().toString(), shape.bundleId);
    enqueue(record);
    ASSERT_TRUE(waitUntil([&] { return downloads()->downloadedItems().size() == 1; }));
    EXPECT_EQ(downloads()->downloadedItems().first(), record);
    // The finished record has left the downloading section.
    EXPECT_EQ(downloads()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(headerTitle(downloads(), 0), QStringLiteral("下载中 ( 0 ) "));
    EXPECT_EQ(headerTitle(downloads(), 1), QStringLiteral("已下载 ( 1 ) "));

    // The installation waits inside the service: the row shows it running and keeps its delete shut.
    ASSERT_TRUE(waitUntil([&] {
        return TLocalAppManager::sharedManager().queryInstallApp(record) ==
               TLocalAppManager::QueueState::Running;
    }));
    // The installer's thread changes the record before the row hears of it, so the row is polled
    // rather than read once.
    UIDownloadListCell* cell = rowOnceItShows(1, 0, QStringLiteral("安装中"));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->enTitle->isHidden());
    EXPECT_EQ(cell->enTitle->text(), record->englishName);
    EXPECT_TRUE(cell->progress->isHidden());
    // In the downloaded section the percentage label shows the app's version instead.
    EXPECT_EQ(cell->completePercent->text(), record->version);
    EXPECT_EQ(cell->size->text(), formatByteSize(package.size()));
    EXPECT_FALSE(cell->loading->isHidden());
    EXPECT_TRUE(cell->loading->isAnimating());
    EXPECT_FALSE(cell->operatorButton->isEnabled());
    EXPECT_TRUE(showsImages(cell->operatorButton, "loading_default.png", "loading_pressed.png"));
    swipeLeft(cell);
    // The swipe is refused while the package installs.
    EXPECT_FALSE(cell->isEditing()) << "a package being installed cannot be deleted";

    // Lets the held installation finish.
    platform::services::standin_control::hold(kInstall, false);
    // A long wait of 20 seconds, for the installation to run to the end.
    ASSERT_TRUE(waitUntil([&] { return record->status == LocalAppInfo::Status::Installed; }, 20000));
    cell = rowOnceItShows(1, 0, QStringLiteral("已安装"));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->loading->isHidden());
    EXPECT_TRUE(cell->operatorButton->isEnabled());
    EXPECT_TRUE(showsImages(cell->operatorButton, "install_default.png", "install_default_pressed.png"));
    EXPECT_TRUE(TApplicationManager::sharedManager().isAppInstalled(record));
}

TEST_F(DownloadPageUi, AWaitingInstallationCanBeCancelledFromItsRow) {
    // Two packages on disk, installed in turn: the first runs held, the second waits behind it.
    auto first = downloadedApp(1);
    auto second = downloadedApp(2);
    platform::services::standin_control::hold(kInstall, true);
    openManagement();
    TLocalAppManager::sharedManager().installApp(first);
    TLocalAppManager::sharedManager().installApp(second);
    ASSERT_TRUE(waitUntil([&] {
        return TLocalAppManager::sharedManager().queryInstallApp(first) ==
               TLocalAppManager::QueueState::Running;
    }));
    flushPosted();
    // The second record's row, showing its wait.
    UIDownloadListCell* waiting = row(1, 1);
    ASSERT_TRUE(waiting);
    ASSERT_EQ(waiting->bindApp(), second);
    EXPECT_EQ(waiting->status->text(), QStringLiteral("等待安装"));
    EXPECT_TRUE(showsImages(waiting->operatorButton, "wait_default.png", "wait_pressed.png"));

    // Tapping a waiting row takes its installation out of the queue.
    tap(waiting->operatorButton);
    EXPECT_EQ(TLocalAppManager::sharedManager().queryInstallApp(second),
              TLocalAppManager::QueueState::NotQueued);
    // Status None, not NotInstalled: the check below needs only that the row stops reading as
    // waiting.
    EXPECT_EQ(second->status, LocalAppInfo::Status::None);
    // Cancelling posts nothing; the row must not go on claiming the installation waits.
    EXPECT_NE(waiting->status->text(), QStringLiteral("等待安装"));
    EXPECT_TRUE(showsImages(waiting->operatorButton, "install_default.png", "install_default_pressed.png"));
    // Releases the first installation, which is still held.
    platform::services::standin_control::hold(kInstall, false);
}

TEST_F(DownloadPageUi, SwipeAndDeleteRemovesADownloadedPackage) {
    auto record = downloadedApp(3);
    // Checked before the delete, so the absence test below is about a real path.
    const QString path = record->getLocalFilePath();
    ASSERT_FALSE(path.isNull());
    openManagement();
    EXPECT_EQ(headerTitle(downloads(), 1), QStringLiteral("已下载 ( 1 ) "));
    UIDownloadListCell* cell = row(1, 0);
    ASSERT_TRUE(cell);
    // A package on disk that was never installed reads as not installed.
    EXPECT_EQ(cell->status->text(), QStringLiteral("未安装"));
    swipeLeft(cell);
    ASSERT_TRUE(cell->isEditing());
    // Deleting removes the file, the cache row, the manager's list entry, the page row and one
    // from the header count.
    tap(cell->deleteButton);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(downloadtest::rows("DownloadedCache").isEmpty());
    EXPECT_TRUE(TLocalAppManager::sharedManager().downloadedApps().isEmpty());
    EXPECT_EQ(downloads()->numberOfRowsInSection(1), 0);
    EXPECT_EQ(headerTitle(downloads(), 1), QStringLiteral("已下载 ( 0 ) "));
}

TEST_F(DownloadPageUi, AMissingPackageAsksToDownloadAgain) {
    struct Case {
        int button;
        bool queued;
    };
    // Button 0 dismisses the alert and keeps the record downloaded; button 1 queues it for
    // download again.
    const Case cases[] = {{0, false}, {1, true}};
    std::vector<std::shared_ptr<LocalAppInfo>> records;
    // Ids 10 and 11 with no file on disk, so both rows find their package missing.
    for (const Case& c : cases) records.push_back(downloadedApp(10 + c.button, false));
    openManagement();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Cases are indexed by their button, which works because the buttons are 0 and 1.
        const auto record = records[static_cast<size_t>(c.button)];
        UIDownloadListCell* cell = nullptr;
        // Searched by record, since the row order of the two packages isn't fixed by the test.
        for (int r = 0; r < downloads()->numberOfRowsInSection(1); ++r) {
            if (row(1, r) && row(1, r)->bindApp() == record) cell = row(1, r);
        }
        ASSERT_TRUE(cell);
        tap(cell->operatorButton);
        ui::AlertView* alert = topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), QStringLiteral("Yoquel游戏中心"));
        EXPECT_EQ(alert->message(), QStringLiteral("%1 安装包不存在，是否重新下载?").arg(record->name));
        EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("取消"));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("确定"));
        // A missing package never reaches the installation service.
        EXPECT_EQ(platform::services::standin_control::callCount(kInstall), 0);

        ASSERT_TRUE(tapAlertButton(alert, c.button));
        EXPECT_EQ(topAlert(), nullptr);
        // Confirming moves the record from downloaded to a transfer in the downloading section;
        // cancelling leaves it where it was.
        EXPECT_EQ(TLocalAppManager::sharedManager().isAppDownloaded(record), !c.queued);
        EXPECT_EQ(static_cast<bool>(transferOf(record)), c.queued);
        EXPECT_EQ(downloads()->downloadingItems().contains(record), c.queued);
        EXPECT_EQ(downloads()->downloadedItems().contains(record), !c.queued);
    }
}

TEST_F(DownloadPageUi, OneDeleteButtonOpensAtATimeAndScrollingClosesIt) {
    downloadedApp(1);
    downloadedApp(2);
    openManagement();
    UIDownloadListCell* first = row(1, 0);
    UIDownloadListCell* second = row(1, 1);
    ASSERT_TRUE(first && second);

    swipeLeft(first);
    EXPECT_TRUE(first->isEditing());
    swipeLeft(second);
    EXPECT_FALSE(first->isEditing()) << "the second swipe closes the first row's button";
    EXPECT_TRUE(second->isEditing());
    EXPECT_EQ(first->operatorButton->alpha(), 1);
    // A closed delete button lies just past the row's right edge.
    EXPECT_EQ(first->deleteButton->frame().left(), first->bounds().width());

    // Tapping a row toggles its own button and closes the others.
    tap(first->title);
    EXPECT_TRUE(first->isEditing());
    EXPECT_FALSE(second->isEditing());
    tap(first->title);
    EXPECT_FALSE(first->isEditing());

    swipeLeft(second);
    ASSERT_TRUE(second->isEditing());
    // A downward drag of 60 points counts as a scroll.
    dragDown(first, 60);
    EXPECT_FALSE(second->isEditing()) << "starting to scroll closes every open button";
}

TEST_F(DownloadPageUi, TheButtonOfAFailedDownloadResumesItOrLetsItWaitBehindTwoRunning) {
    // The failed download lost its address to a wrong answer; asking the portal again stays pending.
    SilentServer api;
    downloadtest::ScopedEnv apiHost("YOQUEL_API_HOST", api.host());
    const QByteArray package = downloadtest::packageBytes(32 * 1024);
    ScriptedServer server([&](int, const QByteArray& path, const QByteArray& range) {
        // The broken path answers HTML, which fails the transfer with WrongContentType.
        if (path.contains("broken")) {
            Answer a;
            a.contentType = "text/html";
            a.body = "<html>gone</html>";
            return a;
        }
        // Other paths send 1 KB and hold, so those downloads stay running.
        return rangedAnswer(package, range, 1024, true);
    });
    struct Case {
        int running;
        TransferState state;
        const char* text;
        const char* normal;
        const char* pressed;
    };
    // With none running the resumed download asks for its address again; with two running it waits
    // instead of starting.
    const Case cases[] = {
        {0, TransferState::GettingAddress, "获取地址", "pause_default.png", "pause_pressed.png"},
        {2, TransferState::Waiting, "等待中", "wait_default.png", "wait_pressed.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running);
        // Clears the queue so each case starts from only its own transfers.
        TDownloadQueue::sharedQueue().cancelAll();
        // Ids 100 and 102 keep the two cases' records apart.
        auto broken = app(100 + c.running, server.url(QStringLiteral("/broken.ipa")).toString());
        enqueue(broken);
        ASSERT_TRUE(waitUntil([&] { return transferState(broken) == TransferState::Failed; }));
        EXPECT_EQ(transferOf(broken)->failure(), TransferFailure::WrongContentType);
        for (int i = 0; i < c.running; ++i) {
            // Ids 200 and 201 are never used; the second case enqueues 220 and 221.
            auto other = app(200 + 10 * c.running + i, server.url(QStringLiteral("/ok%1.ipa").arg(i)).toString());
            enqueue(other);
            ASSERT_TRUE(received(other, 1024));
        }
        // The page is opened once and kept for the second case.
        if (!master) openManagement();
        tick();
        UIDownloadListCell* cell = row(0, 0);
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->bindApp(), broken);
        EXPECT_EQ(cell->status->text(), QStringLiteral("下载失败"));
        EXPECT_TRUE(showsImages(cell->operatorButton, "start_default.png", "start_pressed.png"));

        // Tapping the failed row restarts its transfer.
        tap(cell->operatorButton);
        EXPECT_EQ(transferState(broken), c.state);
        tick();
        EXPECT_EQ(cell->status->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(showsImages(cell->operatorButton, c.normal, c.pressed));
        // While the address is fetched the size is not yet known, so its label is empty.
        if (c.state == TransferState::GettingAddress) {
            EXPECT_TRUE(cell->size->text().isEmpty());
        }
    }
}

TEST_F(DownloadPageUi, TheGuideIsOfferedOnlyWithSomethingQueued) {
    // Clears the guide's shown flag so this test sees the guide offered fresh.
    LeadingHelper::sharedHelper().reset();
    openManagement();
    // Nothing queued, so the guide stays unshown.
    EXPECT_FALSE(LeadingHelper::sharedHelper().isLeadingShowed(LeadingHelper::LeadingManagement));

    enqueue(app(1, QStringLiteral("http://%1/1.ipa").arg(QString::fromLatin1(silent.host()))));
    // Enqueued while the page is showing: the guide waits for the page to come into view again.
    EXPECT_FALSE(LeadingHelper::sharedHelper().isLeadingShowed(LeadingHelper::LeadingManagement))
        << "offered when the page comes into view";
    // Leaves the page and returns to it, which brings it into view with a download queued.
    master->setSelectedIndex(0);
    master->showDownloadManagement();
    settle();
    EXPECT_TRUE(LeadingHelper::sharedHelper().isLeadingShowed(LeadingHelper::LeadingManagement));
}

TEST_F(DownloadPageUi, AReusedRowOfAnInstallationKeepsNoDisabledButtonForADownload) {
    // One row object shows a package being installed, then a queued download, as the table's reuse does.
    auto installing = downloadedApp(1);
    // Held so the first record stays installing while the same row shows it.
    platform::services::standin_control::hold(kInstall, true);
    TLocalAppManager::sharedManager().installApp(installing);
    ASSERT_TRUE(waitUntil([&] {
        return TLocalAppManager::sharedManager().queryInstallApp(installing) ==
               TLocalAppManager::QueueState::Running;
    }));
    auto queued = app(2, QStringLiteral("http://%1/2.ipa").arg(QString::fromLatin1(silent.host())));
    // Queued to the silent host, so it stays a plain queued download.
    enqueue(queued);

    // One row object stands for the table's reuse: first the installation, then the download.
    std::unique_ptr<UIDownloadListCell> cell(UIDownloadListCell::loadFromLayout());
    cell->firstLoad();
    cell->setUIDownloadListCellType(UIDownloadListCell::Downloaded);
    cell->updateInfoWithEntry(installing, true, ui::IndexPath(1, 0));
    // An installing package disables the button.
    ASSERT_FALSE(cell->operatorButton->isEnabled());
    cell->setUIDownloadListCellType(UIDownloadListCell::Downloading);
    cell->updateInfoWithEntry(queued, true, ui::IndexPath(0, 0));
    // The download row must enable it again, or the download couldn't be paused.
    EXPECT_TRUE(cell->operatorButton->isEnabled()) << "the download could not be paused";
    EXPECT_TRUE(cell->loading->isHidden());
    platform::services::standin_control::hold(kInstall, false);
}

TEST_F(DownloadPageUi, AReloadDuringTheDeleteAnimationLeavesNoButtonOpenOnAnyRow) {
    auto first = downloadedApp(1);
    auto second = downloadedApp(2);
    openManagement();
    UIDownloadListCell* swiped = row(1, 0);
    ASSERT_TRUE(swiped);
    // A swipe whose button is still sliding in when the queue changes.
    const QPointF start = centreOf(swiped) + QPointF(60, 0);
    window()->touchDown(start);
    // Four moves of 8 points, one per frame, 32 points in all, too short to finish opening the
    // button.
    for (int step = 1; step <= 4; ++step) {
        advance(ui::detail::kFrameMs);
        window()->touchMove(start - QPointF(step * 8, 0));
    }
    window()->touchUp(start - QPointF(32, 0));
    // Three frames later the button is still sliding, which is the state under test.
    advance(ui::detail::kFrameMs * 3);
    ASSERT_TRUE(swiped->isEditAnimating());

    // The queue-changed notification makes the page reload its rows mid-animation.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(TDownloadQueue::kQueueChangedNotification));
    settle();
    // After the reload neither row holds an open or opening button, the reused one included.
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        UIDownloadListCell* cell = row(1, r);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->isEditing());
        EXPECT_FALSE(cell->isEditAnimating());
        EXPECT_EQ(cell->deleteButton->frame().left(), cell->bounds().width());
        EXPECT_EQ(cell->operatorButton->alpha(), 1);
    }
    // A reload closes an open button without a trace.
    row(1, 0)->setCellEditing(true, true);
    settle();
    ASSERT_TRUE(row(1, 0)->isEditing());
    downloads()->reloadData();
    EXPECT_FALSE(row(1, 0)->isEditing());
    EXPECT_EQ(row(1, 0)->deleteButton->frame().left(), row(1, 0)->bounds().width());
}

TEST_F(DownloadPageUi, ARowBeingInstalledClosesItsOpenButtonButCannotOpenIt) {
    auto record = downloadedApp(1);
    std::unique_ptr<UIDownloadListCell> cell(UIDownloadListCell::loadFromLayout());
    cell->firstLoad();
    cell->setUIDownloadListCellType(UIDownloadListCell::Downloaded);
    cell->updateInfoWithEntry(record, true, ui::IndexPath(1, 0));
    // Opens the delete button while the package is not being installed.
    cell->setCellEditing(true, false);
    ASSERT_TRUE(cell->isEditing());
    // Set directly, as the installer would while the button is open.
    record->status = LocalAppInfo::Status::Installing;
    // Closing is still allowed for an installing row.
    cell->setCellEditing(false, true);
    settle();
    EXPECT_FALSE(cell->isEditing()) << "an installation must not hold the delete button open";
    // Opening is refused while it installs.
    cell->setCellEditing(true, true);
    settle();
    EXPECT_FALSE(cell->isEditing());
}

TEST_F(DownloadPageUi, TheInstallButtonOfAPackageThatIsThereInstallsIt) {
    auto record = downloadedApp(4);
    platform::services::standin_control::hold(kInstall, true);
    openManagement();
    UIDownloadListCell* cell = row(1, 0);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->bindApp(), record);
    EXPECT_TRUE(showsImages(cell->operatorButton, "install_default.png", "install_default_pressed.png"));
    tap(cell->operatorButton);
    // The package is present, so the tap installs without asking to download again.
    EXPECT_EQ(topAlert(), nullptr) << "the package is there: nothing to download again";
    ASSERT_TRUE(waitUntil([&] {
        return TLocalAppManager::sharedManager().queryInstallApp(record) ==
               TLocalAppManager::QueueState::Running;
    }));
    cell = rowOnceItShows(1, 0, QStringLiteral("安装中"));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->operatorButton->isEnabled());
    platform::services::standin_control::hold(kInstall, false);
    ASSERT_TRUE(waitUntil([&] { return record->status == LocalAppInfo::Status::Installed; }, 20000));
    EXPECT_TRUE(rowOnceItShows(1, 0, QStringLiteral("已安装")));
    // Exactly one call into the installation service for one tap.
    EXPECT_EQ(platform::services::standin_control::callCount(kInstall), 1);
    EXPECT_TRUE(TApplicationManager::sharedManager().isAppInstalled(record));
}

// The installed list has its own record of the app: uninstalling through the app-list page must still
// stop the downloaded row from claiming the app is installed, and keep the package to install again.
TEST_F(DownloadPageUi, AfterAnUninstallTheDownloadedRowNoLongerReadsInstalled) {
    auto record = downloadedApp(6);
    const QString package = record->getLocalFilePath();
    openManagement();
    UIDownloadListCell* cell = row(1, 0);
    ASSERT_TRUE(cell);
    // No hold here, so the tap installs straight through.
    tap(cell->operatorButton);
    ASSERT_TRUE(waitUntil([&] { return record->status == LocalAppInfo::Status::Installed; }, 20000));
    ASSERT_TRUE(rowOnceItShows(1, 0, QStringLiteral("已安装")));

    // Switches to the app-list page, which keeps its own record of the installed app.
    tap(manage()->tableSelector()->segmentButton(1));
    UILocalListCell* installed = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Stops at the first row bound to the same bundle id.
        for (int r = 0; r < apps()->numberOfRowsInSection(1) && !installed; ++r) {
            UILocalListCell* candidate = appRow(1, r);
            if (candidate && candidate->bindApp() && candidate->bindApp()->bundleID == record->bundleID)
                installed = candidate;
        }
        return installed != nullptr;
    }));
    const auto installedRecord = installed->bindApp();
    // The app-list row's record is a different object from the downloaded record, which is what
    // the test needs.
    ASSERT_NE(installedRecord, record);
    tap(installed->operatorButton);
    ASSERT_TRUE(topSheet());
    // Button 0 of the sheet uninstalls.
    tap(topSheet()->buttonAtIndex(0));
    ASSERT_TRUE(waitUntil([&] { return installedRecord->status == LocalAppInfo::Status::Uninstalled; }, 20000));
    flushPosted();
    // The downloaded record, not just the app-list one, now reads as not installed.
    EXPECT_FALSE(TApplicationManager::sharedManager().isAppInstalled(record));

    // Back to the download page, whose row has to follow the uninstall.
    tap(manage()->tableSelector()->segmentButton(0));
    cell = rowOnceItShows(1, 0, QStringLiteral("未安装"));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->bindApp(), record);
    EXPECT_TRUE(showsImages(cell->operatorButton, "install_default.png", "install_default_pressed.png"));
    // The uninstall keeps the package, so the app can be installed again.
    EXPECT_TRUE(QFileInfo::exists(package));
    EXPECT_EQ(headerTitle(downloads(), 1), QStringLiteral("已下载 ( 1 ) "));
}

TEST(MetroProgress, TakesOnlyPercentagesFromZeroToHundred) {
    UIMetroProgress bar(QRectF(0, 0, 200, 4));
    struct Case {
        float percent;
        qreal width;
    };
    // A 200-wide bar: 40 gives 80; -1, 100.5 and NaN are refused and leave the previous 80; 100
    // gives 200 and 0 gives 0, so the refused cases must come right after 40.
    const Case cases[] = {{40, 80}, {-1, 80}, {100.5f, 80}, {std::numeric_limits<float>::quiet_NaN(), 80}, {100, 200}, {0, 0}};
    for (const Case& c : cases) {
        bar.setProgress(c.percent, false);
        EXPECT_DOUBLE_EQ(bar.progressView()->frame().width(), c.width) << c.percent;
        // The height stays the bar's 4 points whatever the percentage.
        EXPECT_DOUBLE_EQ(bar.progressView()->frame().height(), 4);
    }
}

}  // namespace
