#pragma once

#include <QJsonObject>
#include <QString>

#include <mutex>

namespace portalsim {

// Knobs tests turn through POST /__sim/state (merged into the current object):
//   "activities"     bool, default true: Activity.ashx lists the activities, or none
//   "clientVersion"  text, default "1.0": the client version functional.aspx offers
//   "updateInfo"     text: the release notes functional.aspx sends with it
//   "packageRevision" number, default 0: every package's bytes and ETag change with it, not its size
class SimState {
public:
    SimState();
    QJsonObject snapshot() const;
    void merge(const QJsonObject& changes);
    bool flag(const QString& key) const;
    QString text(const QString& key) const;

private:
    mutable std::mutex mutex_;
    QJsonObject values_;
};

}  // namespace portalsim
