#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <mutex>

namespace portalsim {

struct SimRequest;

// Every request the portal received (control calls excepted), oldest first, for tests to inspect.
class RequestLog {
public:
    void record(const SimRequest& request);
    QJsonArray toJson() const;
    void clear();

private:
    static constexpr qsizetype kMaxEntries = 20000;  // a long demo must not grow without bound
    mutable std::mutex mutex_;
    QList<QJsonObject> entries_;
    qint64 sequence_ = 0;
};

}  // namespace portalsim
