/*
 * Holds the test knobs in one JSON object behind a mutex, so endpoint threads can read while
 * control calls merge; a merge overwrites keys but never removes them.
 */
#include "SimState.h"

namespace portalsim {

SimState::SimState()
    : values_{
          {QStringLiteral("activities"), true},
          {QStringLiteral("clientVersion"), QStringLiteral("1.0")},
          {QStringLiteral("updateInfo"), QStringLiteral("1. 修复了已知问题\n2. 下载更稳定")},
      } {}

QJsonObject SimState::snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void SimState::merge(const QJsonObject& changes) {
    std::lock_guard lock(mutex_);
    for (auto it = changes.begin(); it != changes.end(); ++it) values_.insert(it.key(), it.value());
}

bool SimState::flag(const QString& key) const {
    std::lock_guard lock(mutex_);
    // An unset key gives false here and a null string in text().
    return values_.value(key).toBool();
}

QString SimState::text(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.value(key).toString();
}

}  // namespace portalsim
