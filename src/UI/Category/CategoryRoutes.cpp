/*
 * Installs four factory lambdas in the shared screen routes. The two album-detail routes return
 * null for a null album, while the album-list and company routes build a screen every time. The
 * list route hands the albums over through initWithData after construction.
 */
#include "UI/Category/CategoryRoutes.h"

#include "UI/Category/Album/CategoryAlbumDetailVC.h"
#include "UI/Category/Album/CategoryAlbumVC.h"
#include "UI/Category/Attention/AttentionScreens.h"
#include "UI/Widgets/ScreenRoutes.h"

void installCategoryRoutes() {
    ScreenRoutes& routes = screenRoutes();
    routes.makeAlbumDetail = [](const std::shared_ptr<AppSubjects>& album, const QString& from) -> ui::ViewController* {
        return album ? new CategoryAlbumDetailVC(album, from) : nullptr;
    };
    routes.makeAlbumDetailFromAppDetail = [](const std::shared_ptr<AppSubjects>& album) -> ui::ViewController* {
        return album ? new CategoryAlbumDetailVC(album, true) : nullptr;
    };
    routes.makeAlbumList = [](const QList<std::shared_ptr<AppSubjects>>& albums) -> ui::ViewController* {
        auto* screen = new CategoryAlbumVC();
        screen->initWithData(albums);
        return screen;
    };
    routes.makeCompanyApps = [](const QString& appId) -> ui::ViewController* {
        return new CompanyAppsViewController(appId);
    };
}
