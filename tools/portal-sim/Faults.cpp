#include "Faults.h"

namespace portalsim {

namespace {

void merge(Fault& into, const Fault& from, const QJsonObject& source) {
    if (source.contains(QLatin1String("delayMs"))) into.delayMs = from.delayMs;
    if (source.contains(QLatin1String("trickleBytesPerSec")))
        into.trickleBytesPerSec = from.trickleBytesPerSec;
    if (source.contains(QLatin1String("dropAfterBytes"))) into.dropAfterBytes = from.dropAfterBytes;
    if (source.contains(QLatin1String("contentType"))) into.contentType = from.contentType;
    if (source.contains(QLatin1String("noLength"))) into.noLength = from.noLength;
    if (source.contains(QLatin1String("ignoreRange"))) into.ignoreRange = from.ignoreRange;
    if (source.contains(QLatin1String("ignoreIfRange"))) into.ignoreIfRange = from.ignoreIfRange;
    if (source.contains(QLatin1String("noValidators"))) into.noValidators = from.noValidators;
    if (source.contains(QLatin1String("errorStatus"))) into.errorStatus = from.errorStatus;
    if (source.contains(QLatin1String("malformedBody"))) into.malformedBody = from.malformedBody;
    if (source.contains(QLatin1String("lengthDelta"))) into.lengthDelta = from.lengthDelta;
}

bool readInt(const QJsonObject& o, const char* key, int min, int max, int& out, QString& error) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isDouble() || v.toDouble() < min || v.toDouble() > max) {
        error =
            QStringLiteral("\"%1\" must be a number from %2 to %3").arg(QLatin1String(key)).arg(min).arg(max);
        return false;
    }
    out = v.toInt();
    return true;
}

bool readBool(const QJsonObject& o, const char* key, bool& out, QString& error) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isBool()) {
        error = QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key));
        return false;
    }
    out = v.toBool();
    return true;
}

}  // namespace

QString FaultTable::add(const QJsonObject& rule) {
    Rule r;
    r.suffix = rule.value(QLatin1String("path")).toString();
    if (r.suffix.isEmpty()) return QStringLiteral("\"path\" must name an endpoint or a path suffix");
    QString error;
    const int big = 1 << 30;
    int drop = -1;
    if (!readInt(rule, "count", 0, big, r.remaining, error) ||
        !readInt(rule, "delayMs", 0, 10 * 60 * 1000, r.fault.delayMs, error) ||
        !readInt(rule, "trickleBytesPerSec", 1, big, r.fault.trickleBytesPerSec, error) ||
        !readInt(rule, "dropAfterBytes", 0, big, drop, error) ||
        !readInt(rule, "errorStatus", 100, 599, r.fault.errorStatus, error) ||
        !readInt(rule, "lengthDelta", -1024, 1024, r.fault.lengthDelta, error) ||
        !readBool(rule, "noLength", r.fault.noLength, error) ||
        !readBool(rule, "ignoreRange", r.fault.ignoreRange, error) ||
        !readBool(rule, "ignoreIfRange", r.fault.ignoreIfRange, error) ||
        !readBool(rule, "noValidators", r.fault.noValidators, error) ||
        !readBool(rule, "malformedBody", r.fault.malformedBody, error)) {
        return error;
    }
    if (drop >= 0) r.fault.dropAfterBytes = drop;
    const QJsonValue type = rule.value(QLatin1String("contentType"));
    if (!type.isUndefined()) {
        if (!type.isString()) return QStringLiteral("\"contentType\" must be a text");
        r.fault.contentType = type.toString().toUtf8();
    }
    r.source = rule;
    std::lock_guard lock(mutex_);
    rules_.append(std::move(r));
    return {};
}

void FaultTable::clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

Fault FaultTable::take(const QString& path) {
    Fault merged;
    std::lock_guard lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end();) {
        if (!path.endsWith(it->suffix, Qt::CaseInsensitive)) {
            ++it;
            continue;
        }
        merge(merged, it->fault, it->source);
        if (it->remaining > 0 && --it->remaining == 0) {
            it = rules_.erase(it);
        } else {
            ++it;
        }
    }
    return merged;
}

QJsonArray FaultTable::toJson() const {
    QJsonArray out;
    std::lock_guard lock(mutex_);
    for (const Rule& r : rules_) {
        QJsonObject o = r.source;
        o.insert(QStringLiteral("remaining"), r.remaining);
        out.append(o);
    }
    return out;
}

}  // namespace portalsim
