// The weibo services the sharing client posts to: /share/sina and /share/tencent take a form with the
// connector's `appkey`, the text `status` and optionally `pic`, `title`, `url`, `description`, `type`.
// {"id": n, "text": ...} when taken; {"error_code": n, "error": ...} when refused, as the services answer.
#include <atomic>

#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr int kMaxStatusLength = 2000;

Reply refuse(int code, const QString& why) {
    Reply r = Reply::json(QJsonObject{{QStringLiteral("error_code"), code}, {QStringLiteral("error"), why}});
    r.status = 400;
    return r;
}

Reply share(const SimRequest& r) {
    static std::atomic<int> nextId{1};
    if (r.path != QStringLiteral("/share/sina") && r.path != QStringLiteral("/share/tencent"))
        return Reply::notFound(r.path);
    if (r.field(QStringLiteral("appkey")).isEmpty()) return refuse(21301, QStringLiteral("auth failed"));
    const QString status = r.field(QStringLiteral("status"));
    if (status.trimmed().isEmpty()) return refuse(10008, QStringLiteral("content is null"));
    if (status.size() > kMaxStatusLength) return refuse(20012, QStringLiteral("text too long"));
    const QString pic = r.field(QStringLiteral("pic"));
    if (!pic.isNull() && !pic.startsWith(QStringLiteral("http://")) && !pic.startsWith(QStringLiteral("https://")))
        return refuse(20005, QStringLiteral("unsupported image"));
    return Reply::json(QJsonObject{{QStringLiteral("id"), nextId++}, {QStringLiteral("text"), status}});
}

}  // namespace

void registerSharingEndpoints(Router& router, const SimContext& context) {
    Q_UNUSED(context);
    router.addPrefix(QStringLiteral("/share/"), [](const SimRequest& r) { return share(r); });
}

}  // namespace portalsim
