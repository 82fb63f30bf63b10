#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace testsupport {

// Runs tools/portal-sim on a free loopback port for the life of the object and points the client at it
// through YOQUEL_API_HOST and YOQUEL_WEB_HOST (restored afterwards). A sim that does not come up within
// 10 s fails the current test; check isRunning() before relying on it.
//
// The control calls are synchronous and never run the Qt event loop, so a test can call them while the
// client's requests are pending.
class PortalSim {
public:
    explicit PortalSim(const QStringList& extraArguments = {});
    ~PortalSim();
    PortalSim(const PortalSim&) = delete;
    PortalSim& operator=(const PortalSim&) = delete;

    bool isRunning() const { return port_ > 0 && process_.state() == QProcess::Running; }
    int port() const { return port_; }
    QString host() const;                 // "127.0.0.1:<port>"
    QUrl url(const QString& path) const;  // http://127.0.0.1:<port><path>; path starts with "/"

    // Fault switches: {"path": "<endpoint or path suffix>", "count": n (0: until cleared), "delayMs",
    // "trickleBytesPerSec", "dropAfterBytes", "contentType", "noLength", "ignoreRange", "errorStatus",
    // "malformedBody", "lengthDelta", "ignoreIfRange", "noValidators"}.
    void setFault(const QJsonObject& fault);
    void clearFaults();
    // Every request received since the last clearLog(), oldest first. Each entry has "method", "path",
    // "target", "folder", "endpoint", "query" and "fields" (arrays of {"name", "value"} in sending order,
    // decoded once), "body" (raw) and "headers".
    QJsonArray requestLog() const;
    void clearLog();
    // Knobs such as {"activities": false}, {"clientVersion": "9.0"} or {"packageRevision": 1}.
    void setState(const QJsonObject& state);

    // The log entries of one endpoint (name compared without case).
    QJsonArray requestsTo(const QString& endpoint) const;
    // The value of a field of a logged request (null when it was not sent) and the field names in order.
    static QString fieldValue(const QJsonObject& entry, const QString& name);
    static QStringList fieldNames(const QJsonObject& entry);

private:
    struct ControlReply {
        bool ok = false;
        int status = 0;
        QByteArray body;
    };
    ControlReply call(const QByteArray& method, const QByteArray& path, const QByteArray& body = {}) const;
    void restoreEnvironment();

    QProcess process_;
    int port_ = 0;
    QByteArray savedApiHost_;
    QByteArray savedWebHost_;
    bool hadApiHost_ = false;
    bool hadWebHost_ = false;
};

}  // namespace testsupport
