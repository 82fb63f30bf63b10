#pragma once
// Shared pieces of the download tests: a scripted package server on the main loop, a queue delegate that
// stores rows as the application delegate does, a notification log and database helpers.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include <zlib.h>

#include "Download/LocalAppInfo.h"
#include "Download/PartialFile.h"
#include "Download/TDownloadQueue.h"
#include "Download/TDownloadQueueItem.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Service/AppDatabase.h"
#include "Service/SharedFunctions.h"
#include "support/TestSupport.h"

namespace downloadtest {

// One answer of the scripted server. With hold, the head and body go out and the connection stays open
// for sendMore()/finish().
struct Answer {
    int status = 200;
    QByteArray contentType = "application/iphone";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 contentLength = -2;  // -2: the body's length; -1: none (the connection's end ends the body)
    bool hold = false;
};

// A tiny HTTP server whose every answer a test writes: statuses, headers and timings portal-sim has no
// switch for. Records the Range and If-Range headers of each request (before the script is asked).
class ScriptedServer {
public:
    using Script = std::function<Answer(int index, const QByteArray& path, const QByteArray& range)>;

    explicit ScriptedServer(Script script) : script_(std::move(script)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }
    QUrl url(const QString& path = QStringLiteral("/p.ipa")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    const QList<QByteArray>& ranges() const { return ranges_; }
    const QList<QByteArray>& ifRanges() const { return ifRanges_; }
    const QList<QByteArray>& paths() const { return paths_; }
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server_.serverPort()); }
    // On the connection held last, or on the one held for a path.
    void sendMore(const QByteArray& bytes) {
        if (held_) held_->write(bytes);
    }
    void sendMore(const QByteArray& path, const QByteArray& bytes) {
        if (QTcpSocket* s = heldByPath_.value(path)) s->write(bytes);
    }
    void finish(const QByteArray& path) {
        if (QTcpSocket* s = heldByPath_.value(path)) s->disconnectFromHost();
    }

private:
    void serve(QTcpSocket* socket) {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype headEnd = received->indexOf("\r\n\r\n");
            if (headEnd < 0 || received->isEmpty()) return;
            QByteArray range;
            QByteArray ifRange;
            const QByteArray path = received->left(received->indexOf('\n')).split(' ').value(1);
            for (const QByteArray& line : received->left(headEnd).split('\n')) {
                if (line.toLower().startsWith("range:")) range = line.mid(6).trimmed();
                if (line.toLower().startsWith("if-range:")) ifRange = line.mid(9).trimmed();
            }
            received->clear();
            const int index = static_cast<int>(ranges_.size());
            ranges_.append(range);
            ifRanges_.append(ifRange);
            paths_.append(path);
            const Answer a = script_(index, path, range);
            QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) +
                              " X\r\nContent-Type: " + a.contentType + "\r\nConnection: close\r\n";
            for (const auto& [name, value] : a.headers) head += name + ": " + value + "\r\n";
            const qint64 length = a.contentLength == -2 ? a.body.size() : a.contentLength;
            if (length >= 0) head += "Content-Length: " + QByteArray::number(length) + "\r\n";
            socket->write(head + "\r\n" + a.body);
            if (a.hold) {
                held_ = socket;
                heldByPath_.insert(path, socket);
            } else {
                socket->disconnectFromHost();
            }
        });
    }

    Script script_;
    QTcpServer server_;
    QList<QByteArray> ranges_;
    QList<QByteArray> ifRanges_;
    QList<QByteArray> paths_;
    QPointer<QTcpSocket> held_;
    QHash<QByteArray, QPointer<QTcpSocket>> heldByPath_;
};

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
        had_ = qEnvironmentVariableIsSet(name);
        old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_ = false;
    QByteArray old_;
};

// Deterministic noise.
inline QByteArray noiseBytes(qint64 length, quint32 seed = 1) {
    QByteArray out(length, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (qint64 i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x);
    }
    return out;
}

// Deterministic package bytes for the scripted server, exactly length long: a zip holding one stored entry
// of noise, so a package checked whole after a resume passes as a real one does (noise alone when too
// short for a zip).
inline QByteArray packageBytes(qint64 length, quint32 seed = 1) {
    const QByteArray name = "Payload/App.app/data";
    const qint64 overhead = 30 + 46 + 22 + 2 * name.size();
    if (length < overhead || length - overhead > 0xFFFFFFFFLL) return noiseBytes(length, seed);
    const QByteArray data = noiseBytes(length - overhead, seed);
    const quint64 crc = crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size()));
    QByteArray out;
    out.reserve(length);
    const auto le = [&out](quint64 v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const quint64 size = static_cast<quint64>(data.size());
    // Local header, the entry, the central directory's one record, its end.
    le(0x04034b50, 4), le(20, 2), le(0, 2), le(0, 2), le(0, 2), le(0x21, 2), le(crc, 4), le(size, 4), le(size, 4);
    le(static_cast<quint64>(name.size()), 2), le(0, 2);
    out += name + data;
    const quint64 directory = static_cast<quint64>(out.size());
    le(0x02014b50, 4), le(20, 2), le(20, 2), le(0, 2), le(0, 2), le(0, 2), le(0x21, 2), le(crc, 4), le(size, 4);
    le(size, 4), le(static_cast<quint64>(name.size()), 2), le(0, 2), le(0, 2), le(0, 2), le(0, 2), le(0, 4), le(0, 4);
    out += name;
    const quint64 directorySize = static_cast<quint64>(out.size()) - directory;
    le(0x06054b50, 4), le(0, 2), le(0, 2), le(1, 2), le(1, 2), le(directorySize, 4), le(directory, 4), le(0, 2);
    return out;
}

// Every notification posted while it lives, as "name" or "name|object".
class NotificationLog {
public:
    NotificationLog()
        : observer_(platform::NotificationCenter::defaultCenter().addObserver(
              QString(), [this](const platform::Notification& n) {
                  const QString* object = n.objectAs<QString>();
                  entries_.append(object ? n.name + QLatin1Char('|') + *object : n.name);
              })) {}
    const QStringList& entries() const { return entries_; }
    int count(const QString& entry) const { return static_cast<int>(entries_.count(entry)); }
    void clear() { entries_.clear(); }

private:
    QStringList entries_;
    platform::NotificationObserver observer_;
};

// Answers the queue as the application delegate does for storage: rows on queueing and completion.
class StoringDelegate : public TDownloadQueueDelegate {
public:
    std::shared_ptr<TDownloadItem> parseDownloadItem(TDownloadQueue&, SQLite::Statement& row) override {
        return LocalAppInfo::initWithRow(row);
    }
    bool isItemDownloaded(TDownloadQueue&, const std::shared_ptr<TDownloadItem>& item) override {
        calls.append(QStringLiteral("isItemDownloaded ") + item->getId());
        return downloaded;
    }
    void downloadItemComplete(TDownloadQueue&, const std::shared_ptr<TDownloadItem>& item) override {
        calls.append(QStringLiteral("downloadItemComplete ") + item->getId());
        item->downloadComplete();
        if (auto app = std::dynamic_pointer_cast<LocalAppInfo>(item)) {
            app->status = LocalAppInfo::Status::NotInstalled;
            app->saveDownloadedState();
        }
        completed.push_back(item);
    }
    void addDownloadItemSucceed(TDownloadQueue&, const std::shared_ptr<TDownloadItem>& item) override {
        calls.append(QStringLiteral("addDownloadItemSucceed ") + item->getId());
        item->saveDownloadingState();
    }
    void addDownloadItemFailed(TDownloadQueue&, const std::shared_ptr<TDownloadItem>& item,
                               int code) override {
        calls.append(QStringLiteral("addDownloadItemFailed %1 %2").arg(item->getId()).arg(code));
    }
    void removeDownloadedItem(TDownloadQueue&, const std::shared_ptr<TDownloadItem>& item) override {
        calls.append(QStringLiteral("removeDownloadedItem ") + item->getId());
    }
    bool willAddItemDownload(TDownloadQueue&, const std::shared_ptr<TDownloadItem>& item) override {
        calls.append(QStringLiteral("willAddItemDownload ") + item->getId());
        return willAdd;
    }
    bool canStartNewDownlaod(TDownloadQueue&, const std::shared_ptr<TDownloadItem>& item) override {
        calls.append(QStringLiteral("canStartNewDownlaod ") + item->getId());
        return canStart;
    }

    bool downloaded = false;
    bool willAdd = true;
    bool canStart = true;
    QStringList calls;
    std::vector<std::shared_ptr<TDownloadItem>> completed;
};

inline void createDatabase() {
    auto db = AppDatabase::open();
    ASSERT_TRUE(db);
    AppDatabase::rebuildSchema(*db);
}

// The rows of a download table as "bundleID|version|status".
// After the row writes queued so far.
inline QStringList rows(const char* table) {
    LocalAppInfo::waitForRowWrites();
    QStringList out;
    SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db,
                        std::string("select bundleID, version, status from ") + table + " order by rowid");
    while (q.executeStep()) {
        out << QStringLiteral("%1|%2|%3")
                   .arg(QString::fromUtf8(q.getColumn(0).getText()),
                        QString::fromUtf8(q.getColumn(1).getText()))
                   .arg(q.getColumn(2).getInt());
    }
    return out;
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline std::shared_ptr<LocalAppInfo> record(int id, const QString& bundle, const QString& version,
                                            const QString& ipaUrl) {
    auto app = LocalAppInfo::init();
    app->ID = id;
    app->bundleID = bundle;
    app->version = version;
    app->name = QStringLiteral("App %1").arg(id);
    app->englishName = QStringLiteral("App %1").arg(id);
    app->ipaUrl = ipaUrl;
    return app;
}

// The status file's two numbers, {-1, -1} when it cannot be read.
// FileLength, and the bytes the status lets a transfer resume from.
inline std::pair<qint64, qint64> statusFile(const QString& path) {
    const std::optional<QVariant> v = platform::plist::readFile(path);
    if (!v) return {-1, -1};
    const QVariantMap m = v->toMap();
    return {m.value(QStringLiteral("FileLength")).toLongLong(), download::resumableBytes(m)};
}

// The byte a "bytes=N-" range asks to start from; 0 without a range.
inline qint64 rangeStart(const QByteArray& range) {
    return range.startsWith("bytes=") ? range.mid(6, range.indexOf('-') - 6).toLongLong() : 0;
}

// A transfer's manager that records what it was told.
struct RecordingManager : TDownloadQueueItemDelegate {
    void TDownloadQueueItemStarted(TDownloadQueueItem&) override { events << QStringLiteral("started"); }
    void TDownloadQueueItemCompleted(TDownloadQueueItem&) override { events << QStringLiteral("completed"); }
    void TDownloadQueueItemFailed(TDownloadQueueItem&) override { events << QStringLiteral("failed"); }
    bool settled() const { return events.contains("completed") || events.contains("failed"); }
    QStringList events;
};

// One transfer driven alone, reporting to a RecordingManager.
class TransferFixture : public testsupport::SandboxTest {
protected:
    static constexpr int kWaitMs = 30000;

    explicit TransferFixture(QString bundleId) : bundleId_(std::move(bundleId)) {}

    std::shared_ptr<TDownloadQueueItem> transfer(const QUrl& url) {
        app_ = record(1, bundleId_, QStringLiteral("1.0"), url.toString());
        auto t = TDownloadQueueItem::initWithDownloadItem(app_);
        t->setManager(&manager_);
        return t;
    }
    // Starts it and waits until it completed or failed, and its status files are written.
    bool runToEnd(const std::shared_ptr<TDownloadQueueItem>& t) {
        t->start();
        const bool settled = testsupport::waitUntil([this] { return manager_.settled(); }, kWaitMs);
        TDownloadQueueItem::waitForStatusFiles();
        return settled;
    }

    std::shared_ptr<LocalAppInfo> app_;
    RecordingManager manager_;

private:
    QString bundleId_;
};

}  // namespace downloadtest
