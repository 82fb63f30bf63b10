#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "Service/AppDatabase.h"
#include "Service/AppSetting.h"

namespace servicetest {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (old_) qputenv(name_, *old_);
        else qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// The process-wide setting for one scope. A setting holds only what is stored, so a home without the
// database gets its tables first.
class ScopedSaveNetworkBand {
public:
    explicit ScopedSaveNetworkBand(bool on) {
        prepareDatabase();
        old_ = AppSetting::sharedSetting().getSaveNetworkBand();
        AppSetting::sharedSetting().setSaveNetworkBand(on);
        EXPECT_EQ(AppSetting::sharedSetting().getSaveNetworkBand(), on) << "the setting could not be stored";
    }
    ~ScopedSaveNetworkBand() { AppSetting::sharedSetting().setSaveNetworkBand(old_); }
    ScopedSaveNetworkBand(const ScopedSaveNetworkBand&) = delete;
    ScopedSaveNetworkBand& operator=(const ScopedSaveNetworkBand&) = delete;

private:
    static void prepareDatabase() {
        const auto db = AppDatabase::open();
        if (db && !AppDatabase::hasColumn(*db, "KeyValue", "Key")) AppDatabase::rebuildSchema(*db);
    }

    bool old_ = false;
};

// Answers every HTTP request with one fixed JSON body: for reply forms the portal stand-in never sends.
// Runs on the main event loop.
class FixedReplyServer {
public:
    explicit FixedReplyServer(QByteArray body) : body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }
    bool isListening() const { return server_.isListening(); }
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server_.serverPort()); }

private:
    void serve(QTcpSocket* socket) {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype headEnd = received->indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            qsizetype length = 0;
            for (const QByteArray& line : received->left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
            }
            if (received->size() < headEnd + 4 + length) return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                          "Content-Length: " +
                          QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
            socket->disconnectFromHost();
        });
    }

    QByteArray body_;
    QTcpServer server_;
};

}  // namespace servicetest
