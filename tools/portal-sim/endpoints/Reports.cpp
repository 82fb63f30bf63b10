// Usage reports: the portal only counts them; the client never reads the answer.
#include "endpoints/Endpoints.h"

namespace portalsim {

void registerReportEndpoints(Router& router, const SimContext&) {
    const QStringList api{folders::kApi};
    for (const QString& name : {QStringLiteral("UserInfo.ashx"), QStringLiteral("PV.ashx"),
                                QStringLiteral("DownloadCount.ashx"), QStringLiteral("TimeLog.ashx")}) {
        router.add(api, name, [](const SimRequest&) { return Reply::text(QStringLiteral("1")); });
    }
}

}  // namespace portalsim
