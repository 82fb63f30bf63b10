#include "PortalSim.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

namespace {

// Deadlines, not waits: the sim answers in well under a second on an idle machine. At a load of four times
// the cores (sanitizers on) it has been seen to take over ten seconds to start and over thirty to stop; a
// sim that hangs still fails.
constexpr int kStartTimeoutMs = 60000;
constexpr int kStopTimeoutMs = 60000;
constexpr int kControlTimeoutMs = 10000;

}  // namespace

PortalSim::PortalSim(const QStringList& extraArguments) {
    hadApiHost_ = qEnvironmentVariableIsSet("YOQUEL_API_HOST");
    hadWebHost_ = qEnvironmentVariableIsSet("YOQUEL_WEB_HOST");
    savedApiHost_ = qgetenv("YOQUEL_API_HOST");
    savedWebHost_ = qgetenv("YOQUEL_WEB_HOST");

    process_.setProgram(QStringLiteral(YOQUEL_PORTAL_SIM_PATH));
    process_.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--host"),
                                      QStringLiteral("127.0.0.1")} +
                          extraArguments);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies (a sanitizer's halt) takes its portal along; an orphan would hold the test's output
    // open and keep ctest waiting until the time-out.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start();
    if (!process_.waitForStarted(kStartTimeoutMs)) {
        ADD_FAILURE() << "portal-sim did not start (" << YOQUEL_PORTAL_SIM_PATH
                      << "): " << process_.errorString().toStdString();
        return;
    }

    static const QRegularExpression ready(
        QStringLiteral("^portal-sim listening on 127\\.0\\.0\\.1:(\\d+)\\s*$"));
    const QDeadlineTimer deadline(kStartTimeoutMs);
    QByteArray seen;
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        if (!process_.canReadLine()) {
            process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
            continue;
        }
        const QByteArray line = process_.readLine();
        seen += line;
        const QRegularExpressionMatch m = ready.match(QString::fromUtf8(line));
        if (m.hasMatch()) {
            port_ = m.captured(1).toInt();
            break;
        }
    }
    if (port_ <= 0) {
        ADD_FAILURE() << "portal-sim did not report its port within " << kStartTimeoutMs / 1000
                      << " s; it printed: \"" << seen.toStdString() << "\"";
        process_.kill();
        process_.waitForFinished(2000);
        return;
    }
    qputenv("YOQUEL_API_HOST", host().toUtf8());
    qputenv("YOQUEL_WEB_HOST", host().toUtf8());
}

PortalSim::~PortalSim() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(kStopTimeoutMs)) {
            ADD_FAILURE() << "portal-sim did not stop on SIGTERM";
            process_.kill();
            process_.waitForFinished(2000);
        } else if (port_ > 0 && (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0)) {
            // A crash or a sanitizer report in the sim would otherwise go unnoticed.
            ADD_FAILURE() << "portal-sim ended with status " << process_.exitCode();
        }
    }
    restoreEnvironment();
}

void PortalSim::restoreEnvironment() {
    if (port_ <= 0) return;
    if (hadApiHost_) {
        qputenv("YOQUEL_API_HOST", savedApiHost_);
    } else {
        qunsetenv("YOQUEL_API_HOST");
    }
    if (hadWebHost_) {
        qputenv("YOQUEL_WEB_HOST", savedWebHost_);
    } else {
        qunsetenv("YOQUEL_WEB_HOST");
    }
}

QString PortalSim::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QUrl PortalSim::url(const QString& path) const {
    return QUrl(QStringLiteral("http://") + host() + path);
}

void PortalSim::setFault(const QJsonObject& fault) {
    call("POST", "/__sim/fault", QJsonDocument(fault).toJson(QJsonDocument::Compact));
}

void PortalSim::clearFaults() {
    call("POST", "/__sim/faults/clear");
}

QJsonArray PortalSim::requestLog() const {
    const ControlReply reply = call("GET", "/__sim/log");
    if (!reply.ok) return {};
    return QJsonDocument::fromJson(reply.body).array();
}

void PortalSim::clearLog() {
    call("POST", "/__sim/log/clear");
}

void PortalSim::setState(const QJsonObject& state) {
    call("POST", "/__sim/state", QJsonDocument(state).toJson(QJsonDocument::Compact));
}

QJsonArray PortalSim::requestsTo(const QString& endpoint) const {
    QJsonArray out;
    for (const QJsonValue& v : requestLog()) {
        if (v.toObject().value(QLatin1String("endpoint")).toString().compare(endpoint, Qt::CaseInsensitive) ==
            0) {
            out.append(v);
        }
    }
    return out;
}

QString PortalSim::fieldValue(const QJsonObject& entry, const QString& name) {
    for (const QJsonValue& f : entry.value(QLatin1String("fields")).toArray()) {
        const QJsonObject field = f.toObject();
        if (field.value(QLatin1String("name")).toString() == name)
            return field.value(QLatin1String("value")).toString();
    }
    return {};
}

QStringList PortalSim::fieldNames(const QJsonObject& entry) {
    QStringList out;
    for (const QJsonValue& f : entry.value(QLatin1String("fields")).toArray()) {
        out << f.toObject().value(QLatin1String("name")).toString();
    }
    return out;
}

// A minimal HTTP/1.1 exchange over a blocking socket: one request, Connection: close, read to the end.
PortalSim::ControlReply PortalSim::call(const QByteArray& method, const QByteArray& path,
                                        const QByteArray& body) const {
    ControlReply reply;
    if (port_ <= 0) {
        ADD_FAILURE() << "portal-sim is not running; control call " << path.toStdString() << " skipped";
        return reply;
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port_));
    if (!socket.waitForConnected(kControlTimeoutMs)) {
        ADD_FAILURE() << "portal-sim control call " << path.toStdString()
                      << ": cannot connect: " << socket.errorString().toStdString();
        return reply;
    }
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: " + host().toUtf8() +
                         "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    const QDeadlineTimer deadline(kControlTimeoutMs);
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired()) {
        socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    QByteArray response;
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            response += socket.readAll();
        }
    }
    response += socket.readAll();

    const qsizetype headerEnd = response.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = response.left(response.indexOf("\r\n")).split(' ');
    if (headerEnd < 0 || statusLine.size() < 2) {
        ADD_FAILURE() << "portal-sim control call " << path.toStdString() << ": no HTTP answer";
        return reply;
    }
    reply.status = statusLine.at(1).toInt();
    reply.body = response.mid(headerEnd + 4);
    reply.ok = reply.status == 200;
    if (!reply.ok) {
        ADD_FAILURE() << "portal-sim control call " << path.toStdString() << " answered " << reply.status
                      << ": " << reply.body.toStdString();
    }
    return reply;
}

}  // namespace testsupport
