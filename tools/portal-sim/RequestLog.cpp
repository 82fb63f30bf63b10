/*
 * Keeps a bounded, thread-shared log of requests as JSON objects, each with method, path, target,
 * folder, endpoint, query, form fields, body, headers, arrival time and a sequence number. record
 * builds the entry outside the lock and appends it under the mutex. toJson returns a snapshot
 * copy, and clear empties the list while the sequence keeps counting.
 */
#include "RequestLog.h"

#include <QDateTime>

#include "SimRequest.h"

namespace portalsim {

namespace {

QJsonArray fieldsJson(const FieldList& fields) {
    QJsonArray out;
    for (const auto& [name, value] : fields) {
        out.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
    }
    return out;
}

}  // namespace

void RequestLog::record(const SimRequest& r) {
    QJsonObject headers;
    // If a header name appears twice, the later value overwrites the earlier one.
    for (const auto& [name, value] : r.headers) headers.insert(name, value);
    QJsonObject entry{
        {QStringLiteral("method"), r.method},
        {QStringLiteral("path"), r.path},
        {QStringLiteral("target"), r.target},
        {QStringLiteral("folder"), r.folder},
        {QStringLiteral("endpoint"), r.endpoint},
        {QStringLiteral("query"), fieldsJson(r.query)},
        {QStringLiteral("fields"), fieldsJson(r.form)},
        {QStringLiteral("body"), QString::fromUtf8(r.body)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch()},
    };
    // The sequence number is taken under the same lock as the append, so seq order always matches
    // list order.
    std::lock_guard lock(mutex_);
    entry.insert(QStringLiteral("seq"), ++sequence_);
    entries_.append(std::move(entry));
    // Each record adds one entry, so dropping one from the front keeps the log at kMaxEntries.
    if (entries_.size() > kMaxEntries) entries_.removeFirst();
}

QJsonArray RequestLog::toJson() const {
    std::lock_guard lock(mutex_);
    QJsonArray out;
    for (const QJsonObject& e : entries_) out.append(e);
    return out;
}

// sequence_ is not reset, so entries recorded after a clear continue numbering from where the log
// left off.
void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace portalsim
