#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include "Platform/Core/LifetimeToken.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/UrlConnection.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/View.h"

namespace ui {
class Label;
}

namespace platform {
class SerialQueue;
}

namespace platform::services {

// What an installation through the installer came to; the object of kFinishedNotification.
struct OverTheAirResult {
    QUrl manifestUrl;
    QString bundleIdentifier;   // from the manifest; null when it was never read
    bool installed = false;
    // Why it did not install: "cancelled", "manifest", "download", "install".
    QString failure;
};

// Stand-in for the phone's over-the-air installer, reached by opening an
// "itms-services://?action=download-manifest&url=<manifest>" link. It asks the user first; only after
// the user agreed does it fetch the manifest (a property list naming the package), download the package
// and install it through the installation service. A status panel in the window shows how far it got.
// From the question to the end the application is not active, as behind the phone's installer; it
// becomes active again when the installation ends (also when it was declined or failed).
// One installation at a time. Main thread.
class OverTheAirInstaller : public QObject, public platform::UrlConnectionDelegate {
    Q_OBJECT

public:
    static constexpr const char* kScheme = "itms-services";
    static constexpr const char* kFinishedNotification = "platform.OverTheAirInstallFinished";

    enum class Stage { Idle, Asking, FetchingManifest, Downloading, Installing };

    // What a manifest names.
    struct Manifest {
        QUrl packageUrl;
        QString bundleIdentifier;
        QString bundleVersion;
        QString title;
    };

    static OverTheAirInstaller& shared();

    // Takes the scheme's links that the application opens (again after the application was reset).
    void attach();
    // Starts an installation: false (and nothing happens) for a link that is not a download-manifest
    // link with an http(s) manifest address, while another installation runs, or without a window to ask
    // in.
    bool openURL(const QUrl& link);

    // The manifest address of a link; absent when the link is not a well-formed download-manifest link.
    static std::optional<QUrl> manifestUrl(const QUrl& link);
    // Absent when the data is not a manifest naming an http(s) software package.
    static std::optional<Manifest> parseManifest(const QByteArray& data);

    Stage stage() const { return stage_; }
    // The manifest of the installation under way (also while asking); empty when idle.
    QUrl currentManifestUrl() const { return stage_ == Stage::Idle ? QUrl() : manifestUrl_; }
    // The question on screen while asking.
    ui::AlertView* prompt() const;
    // The status panel while it shows.
    ui::View* statusPanel() const;
    QString statusText() const;

    // Tests: stops what runs and forgets it.
    void reset();

    // UrlConnectionDelegate (the package download)
    void connectionDidReceiveResponse(platform::UrlConnection& c) override;
    void connectionDidReceiveData(platform::UrlConnection& c, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::UrlConnection& c) override;
    void connectionDidFail(platform::UrlConnection& c, const QString& error) override;

    OverTheAirInstaller();
    ~OverTheAirInstaller() override;

private:
    void agreed();
    void manifestArrived(platform::HttpRequest& request);
    void installPackage();
    void finish(bool installed, const QString& failure);
    // Stops the manifest request and the package transfer and deletes the partial package.
    void abandonTransfer();
    void showStatus(const QString& text);
    void hideStatusLater();

    Stage stage_ = Stage::Idle;
    QUrl manifestUrl_;
    Manifest manifest_;
    QPointer<ui::AlertView> prompt_;
    QPointer<ui::View> panel_;
    ui::Label* statusLabel_ = nullptr;
    std::shared_ptr<platform::HttpRequest> manifestRequest_;
    std::unique_ptr<platform::UrlConnection> connection_;
    std::unique_ptr<QFile> packageFile_;
    bool writeFailed_ = false;
    std::unique_ptr<platform::SerialQueue> installQueue_;
    platform::LifetimeToken life_;
    platform::Timer hideTimer_;
    // The question made an active application inactive; the end makes it active again.
    bool tookActive_ = false;
};

}  // namespace platform::services
