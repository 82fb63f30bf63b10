#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "Catalogue.h"

// The reply forms of the catalogue records. `base` is "http://<host>" as the client addressed the portal,
// so every picture and package address in a reply points back at this server.
namespace portalsim::json {

QString timeText(const QDateTime& time);  // "yyyy-MM-dd HH:mm:ss"
QString imageUrl(const QString& base, const QString& kind, const QString& key);
QString packageUrl(const QString& base, int appId, int variant = 0);

QJsonObject appLite(const Catalogue& catalogue, const AppRecord& app, const QString& base);
QJsonArray appLites(const Catalogue& catalogue, const QList<const AppRecord*>& apps, const QString& base);
QJsonObject appDetail(const Catalogue& catalogue, const AppRecord& app, const QString& base);

enum class AlbumForm { List, Detail };
QJsonObject album(const Album& album, const QString& base, AlbumForm form);
QJsonObject topic(const Catalogue& catalogue, const Topic& topic, const QString& base);
QJsonObject comment(const Comment& comment, const QString& base);
QJsonObject articleSummary(const Article& article, const QString& base);
QJsonObject articleDetail(const Catalogue& catalogue, const Article& article, const QString& base);
QString articlePage(const Article& article, int page,
                    const QString& base);  // 1-based; empty when out of range

// One page (1-based) of a list; a page past the end is empty.
template <typename T>
QList<T> page(const QList<T>& all, int pageNumber, int pageSize) {
    if (pageNumber < 1 || pageSize < 1) return {};
    const qsizetype from = static_cast<qsizetype>(pageNumber - 1) * pageSize;
    if (from >= all.size()) return {};
    return all.mid(from, pageSize);
}

}  // namespace portalsim::json
