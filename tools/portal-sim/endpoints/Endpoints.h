#pragma once

#include "Router.h"
#include "SimServer.h"

// One registration function per endpoint group; registerEndpoints wires them all.
namespace portalsim {

void registerEndpoints(Router& router, const SimContext& context);

void registerCatalogueListEndpoints(Router& router,
                                    const SimContext& context);  // lists, ranks, topics, albums
void registerHomeAndSearchEndpoints(Router& router,
                                    const SimContext& context);  // adverts, hot words, suggestions
void registerAppDetailEndpoints(Router& router, const SimContext& context);  // detail, addresses, comments
void registerNewsEndpoints(Router& router, const SimContext& context);       // articles
void registerReportEndpoints(Router& router, const SimContext& context);     // usage reports
void registerActivityEndpoints(Router& router, const SimContext& context);   // activities, self-upgrade
void registerImageEndpoints(Router& router, const SimContext& context);      // drawn pictures
void registerPackageEndpoints(Router& router, const SimContext& context);    // packages
void registerUpgradeEndpoints(Router& router, const SimContext& context);    // installed-app upgrades
void registerLotteryEndpoints(Router& router, const SimContext& context);    // the lottery's folder
void registerManifestEndpoints(Router& router, const SimContext& context);   // install manifests
void registerVideoEndpoints(Router& router, const SimContext& context);      // films for the player
void registerAdviceEndpoints(Router& router, const SimContext& context);     // feedback
void registerSharingEndpoints(Router& router, const SimContext& context);    // the weibo services' posts
void registerQrLandingEndpoints(Router& router, const SimContext& context);  // pages QR codes point at

}  // namespace portalsim
