/*
 * Maps each request to a handler: exact folder/endpoint pairs, stored in lower case so case never
 * matters, are looked up first, and only when none matches are the path prefixes tried, in the
 * order addPrefix got them.
 */
#include "Router.h"

namespace portalsim {

namespace {

QString routeKey(const QString& folder, const QString& endpoint) {
    return (folder + QLatin1Char('/') + endpoint).toLower();
}

}  // namespace

void Router::add(const QStringList& folders, const QString& endpoint, Handler handler) {
    // Each folder gets its own copy of the handler, and adding a pair that is already there
    // replaces the earlier handler.
    for (const QString& folder : folders) endpoints_.insert(routeKey(folder, endpoint), handler);
}

void Router::addPrefix(const QString& pathPrefix, Handler handler) {
    prefixes_.append({pathPrefix, std::move(handler)});
}

const Handler* Router::find(const SimRequest& request) const {
    // Only /<folder>/<endpoint>: a deeper path is no endpoint of the portal.
    if (request.path.count(QLatin1Char('/')) == 2) {
        const auto it = endpoints_.constFind(routeKey(request.folder, request.endpoint));
        if (it != endpoints_.cend()) return &*it;
    }
    for (const auto& [prefix, handler] : prefixes_) {
        // The first prefix registered wins, and the comparison keeps case.
        if (request.path.startsWith(prefix)) return &handler;
    }
    return nullptr;
}

}  // namespace portalsim
