#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

#include "Reply.h"
#include "SimRequest.h"

namespace portalsim {

using Handler = std::function<Reply(const SimRequest&)>;

// Endpoints by folder and name, both compared without case (the portal runs on a case-blind server), and
// a few path prefixes for pictures and packages.
class Router {
public:
    void add(const QStringList& folders, const QString& endpoint, Handler handler);
    void addPrefix(const QString& pathPrefix, Handler handler);
    // Null when nothing serves the request.
    const Handler* find(const SimRequest& request) const;

private:
    QHash<QString, Handler> endpoints_;  // "folder/name" in lower case
    QList<QPair<QString, Handler>> prefixes_;
};

// The folders of the portal's addresses.
namespace folders {
inline const QString kApi = QStringLiteral("api");
inline const QString kUtility = QStringLiteral("Utility");
inline const QString kNews = QStringLiteral("api-news");
inline const QString kGreedySnake = QStringLiteral("Activity_GreedySnake");
}  // namespace folders

}  // namespace portalsim
