#pragma once
// What a journey reads of downloads: the partial files on the phone, what the portal was asked for, the
// rows of the management tab.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <map>
#include <optional>

#include "Download/LocalAppInfo.h"
#include "Download/PartialFile.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "UI/Manage/UIDownloadListCell.h"
#include "support/PortalSim.h"

namespace journey {

inline QString partialFolder() {
    return platform::sandbox::cachesPath() + QStringLiteral("/tempData");
}

// Where each partial download resumes: the bytes its status file claims, bounded by the partial file.
inline std::map<QString, qint64> bytesOnDisk() {
    std::map<QString, qint64> out;
    for (const QFileInfo& f : QDir(partialFolder()).entryInfoList(QDir::Files)) {
        const QString status =
            platform::sandbox::cachesPath() + QStringLiteral("/statusCache/") + f.fileName();
        const std::optional<QVariant> v = platform::plist::readFile(status);
        const qint64 claimed = v ? download::resumableBytes(v->toMap()) : 0;
        out[f.fileName()] = std::min(claimed, f.size());
    }
    return out;
}

// The partial files and their sizes.
inline std::map<QString, qint64> partialFiles() {
    std::map<QString, qint64> out;
    for (const QFileInfo& f : QDir(partialFolder()).entryInfoList(QDir::Files)) out[f.fileName()] = f.size();
    return out;
}

// The package requests in the portal's log: path and the first byte asked for (0 without a Range).
inline QList<QPair<QString, qint64>> packageRequests(const testsupport::PortalSim& sim) {
    static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-"));
    QList<QPair<QString, qint64>> out;
    for (const QJsonValue& v : sim.requestLog()) {
        const QJsonObject entry = v.toObject();
        const QString path = entry.value(QStringLiteral("path")).toString();
        if (!path.startsWith(QStringLiteral("/packages/"))) continue;
        qint64 from = 0;
        const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            if (it.key().compare(QStringLiteral("Range"), Qt::CaseInsensitive) != 0) continue;
            const QRegularExpressionMatch m = range.match(it.value().toString());
            if (m.hasMatch()) from = m.captured(1).toLongLong();
        }
        out.append({path, from});
    }
    return out;
}

// The first byte the portal was first asked for of a package whose path begins with `path`; absent when it
// was not asked for.
inline std::optional<qint64> firstAskedFrom(const testsupport::PortalSim& sim, const QString& path) {
    for (const auto& [asked, from] : packageRequests(sim)) {
        if (asked.startsWith(path)) return from;
    }
    return std::nullopt;
}

// The management tab's row of an app among the views on screen.
inline UIDownloadListCell* downloadRow(const QList<ui::View*>& onScreen, const QString& bundleId) {
    for (ui::View* v : onScreen) {
        auto* c = qobject_cast<UIDownloadListCell*>(v);
        if (c && c->bindApp() && c->bindApp()->bundleID == bundleId) return c;
    }
    return nullptr;
}

}  // namespace journey
