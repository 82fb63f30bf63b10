/*
 * Points the three detail routes of screenRoutes() at the static entries of
 * AppDetailViewController, so callers reach the detail screen through the route table alone.
 */
#include "UI/Detail/DetailRoutes.h"

#include "UI/Detail/AppDetailViewController.h"
#include "UI/Widgets/ScreenRoutes.h"

void installDetailRoutes() {
    ScreenRoutes& routes = screenRoutes();
    routes.showAppDetailWithApp = [](const std::shared_ptr<AppInfoLite>& app, const QString& title) {
        AppDetailViewController::showAppDetailWithApp(app, title);
    };
    routes.showAppDetailWithId = [](qint64 appId, const QString& title) {
        AppDetailViewController::showAppDetailWithId(appId, title);
    };
    // Returns the controller as its ui::ViewController base, for the caller to push on its own
    // navigation stack.
    routes.makeAppDetail = [](const std::shared_ptr<AppInfoLite>& app) -> ui::ViewController* {
        return AppDetailViewController::createAppDetailViewController(app);
    };
}
