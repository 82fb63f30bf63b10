#include "endpoints/Endpoints.h"

namespace portalsim {

void registerEndpoints(Router& router, const SimContext& context) {
    registerCatalogueListEndpoints(router, context);
    registerHomeAndSearchEndpoints(router, context);
    registerAppDetailEndpoints(router, context);
    registerNewsEndpoints(router, context);
    registerReportEndpoints(router, context);
    registerActivityEndpoints(router, context);
    registerImageEndpoints(router, context);
    registerUpgradeEndpoints(router, context);
    registerLotteryEndpoints(router, context);
    registerManifestEndpoints(router, context);
    registerVideoEndpoints(router, context);
    registerAdviceEndpoints(router, context);
    registerSharingEndpoints(router, context);
    registerQrLandingEndpoints(router, context);
    registerPackageEndpoints(router, context);
}

}  // namespace portalsim
