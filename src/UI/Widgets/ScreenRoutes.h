#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class AppInfoLite;
class AppSubjects;

namespace ui {
class ViewController;
}

// How one screen library opens a screen of another without linking it. The screens open each other in
// cycles (a list opens an app's detail, the detail opens an album, the album lists apps that open their
// detail again), and a library cannot link one that links it back: each screen library installs the routes
// to its own screens at start-up (the application calls the installers), and callers go through here.
// An unset route does nothing and makes nothing. Main thread only.
struct ScreenRoutes {
    // AppDetailViewController::showAppDetailWithApp / showAppDetailWithId: present the detail modally.
    std::function<void(const std::shared_ptr<AppInfoLite>& app, const QString& title)> showAppDetailWithApp;
    std::function<void(qint64 appId, const QString& title)> showAppDetailWithId;
    // A new detail screen bound to the app (setApp), for a caller that pushes it on its own stack.
    std::function<ui::ViewController*(const std::shared_ptr<AppInfoLite>& app)> makeAppDetail;

    // CategoryAlbumDetailVC::initWithAlbum:from: ("album", "favorite", "home").
    std::function<ui::ViewController*(const std::shared_ptr<AppSubjects>& album, const QString& from)>
        makeAlbumDetail;
    // CategoryAlbumDetailVC::initWithAlbum:fromAppDetail: YES.
    std::function<ui::ViewController*(const std::shared_ptr<AppSubjects>& album)> makeAlbumDetailFromAppDetail;
    // CategoryAlbumVC init + initWithData: the related albums of an app.
    std::function<ui::ViewController*(const QList<std::shared_ptr<AppSubjects>>& albums)> makeAlbumList;
    // CompanyAppsViewController::initWithAppID: the developer's apps.
    std::function<ui::ViewController*(const QString& appId)> makeCompanyApps;
    // The QR code scanner, presented over the given screen.
    std::function<void(ui::ViewController* presenter)> showQRScanner;
    // DetailController for one review (isRaider false) or guide (true) of an app.
    std::function<ui::ViewController*(const QString& appName, qint64 articleId, bool isRaider)> makeArticle;
};

ScreenRoutes& screenRoutes();
