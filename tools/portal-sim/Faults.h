#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

namespace portalsim {

// How one reply misbehaves. Several matching rules merge into one (later rules win per switch).
struct Fault {
    int delayMs = 0;                       // wait before answering
    int trickleBytesPerSec = 0;            // send the body slowly
    std::optional<qint64> dropAfterBytes;  // close the connection after this many body bytes
    QByteArray contentType;                // replace the Content-Type
    bool noLength = false;                 // no Content-Length; the body ends when the connection closes
    bool ignoreRange = false;              // answer a ranged request with the whole body and 200
    bool ignoreIfRange = false;            // answer Range even when If-Range names another package
    bool noValidators = false;             // a package answer without its ETag
    int errorStatus = 0;                   // answer this status with an HTML error page instead
    bool malformedBody = false;            // cut the body and add bytes no parser accepts
    int lengthDelta = 0;                   // the body carries this many bytes more (+) or fewer (-)

    bool streams() const { return trickleBytesPerSec > 0 || dropAfterBytes.has_value() || noLength; }
};

// The fault switches set through the control API. A rule applies to requests whose path ends with its
// text (compared without case, like endpoint names), `count` times or, with count 0, until cleared.
class FaultTable {
public:
    // Adds a rule from its JSON form; returns an error text (and adds nothing) when it is unusable.
    QString add(const QJsonObject& rule);
    void clear();
    // The merged fault for one request; uses up one application of every matching counted rule.
    Fault take(const QString& path);
    QJsonArray toJson() const;

private:
    struct Rule {
        QString suffix;
        int remaining = 0;  // 0: until cleared
        Fault fault;
        QJsonObject source;
    };
    mutable std::mutex mutex_;
    QList<Rule> rules_;
};

}  // namespace portalsim
