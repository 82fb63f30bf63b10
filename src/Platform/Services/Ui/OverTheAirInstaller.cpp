#include "Platform/Services/Ui/OverTheAirInstaller.h"

#include <QDir>
#include <QFont>
#include <QUrlQuery>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <utility>

#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/SerialQueue.h"
#include "Platform/Core/Url.h"
#include "Platform/Services/InstallationService.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Window.h"

namespace platform::services {

namespace {

constexpr double kManifestTimeOutSeconds = 30.0;
constexpr std::int64_t kStatusLingerMs = 2500;

bool isWebUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::optional<QUrl> strictWebUrl(const QString& text) {
    const std::optional<QUrl> url = platform::urlWithString(text);
    if (!url || !isWebUrl(*url)) return std::nullopt;
    return url;
}

QString hostText(const QUrl& url) {
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

}  // namespace

OverTheAirInstaller& OverTheAirInstaller::shared() {
    static auto* installer = new OverTheAirInstaller();  // lives for the process, never torn down at exit
    return *installer;
}

OverTheAirInstaller::OverTheAirInstaller() = default;

OverTheAirInstaller::~OverTheAirInstaller() { reset(); }

void OverTheAirInstaller::attach() {
    YOQUEL_ASSERT_MAIN_THREAD();
    ui::Application::shared().setUrlHandler(QString::fromLatin1(kScheme), [this](const QUrl& link) { return openURL(link); });
}

std::optional<QUrl> OverTheAirInstaller::manifestUrl(const QUrl& link) {
    if (link.scheme().compare(QLatin1String(kScheme), Qt::CaseInsensitive) != 0) return std::nullopt;
    const QUrlQuery query(link);
    if (query.queryItemValue(QStringLiteral("action")) != QLatin1String("download-manifest")) return std::nullopt;
    const QString address = query.queryItemValue(QStringLiteral("url"), QUrl::FullyEncoded);
    if (address.isEmpty()) return std::nullopt;
    return strictWebUrl(QUrl::fromPercentEncoding(address.toUtf8()));
}

std::optional<OverTheAirInstaller::Manifest> OverTheAirInstaller::parseManifest(const QByteArray& data) {
    const std::optional<QVariant> root = platform::plist::fromData(data);
    if (!root) return std::nullopt;
    const QVariantList items = root->toMap().value(QStringLiteral("items")).toList();
    for (const QVariant& itemValue : items) {
        const QVariantMap item = itemValue.toMap();
        Manifest manifest;
        for (const QVariant& assetValue : item.value(QStringLiteral("assets")).toList()) {
            const QVariantMap asset = assetValue.toMap();
            if (asset.value(QStringLiteral("kind")).toString() != QLatin1String("software-package")) continue;
            if (const std::optional<QUrl> url = strictWebUrl(asset.value(QStringLiteral("url")).toString())) {
                manifest.packageUrl = *url;
                break;
            }
        }
        if (manifest.packageUrl.isEmpty()) continue;
        const QVariantMap metadata = item.value(QStringLiteral("metadata")).toMap();
        manifest.bundleIdentifier = metadata.value(QStringLiteral("bundle-identifier")).toString();
        manifest.bundleVersion = metadata.value(QStringLiteral("bundle-version")).toString();
        manifest.title = metadata.value(QStringLiteral("title")).toString();
        return manifest;
    }
    return std::nullopt;
}

bool OverTheAirInstaller::openURL(const QUrl& link) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (stage_ != Stage::Idle) return false;
    const std::optional<QUrl> manifest = manifestUrl(link);
    if (!manifest) return false;
    if (!ui::Application::shared().keyWindow()) return false;

    manifestUrl_ = *manifest;
    manifest_ = Manifest();
    stage_ = Stage::Asking;
    const platform::LifetimeWatcher alive = life_.watch();
    auto* alert = new ui::AlertView(
        QStringLiteral("安装应用"),
        QStringLiteral("“%1”想要在这台设备上安装一个应用。").arg(hostText(*manifest)),
        ui::AlertButtonItem{QStringLiteral("取消"),
                            [this, alive] {
                                if (alive) finish(false, QStringLiteral("cancelled"));
                            }},
        {ui::AlertButtonItem{QStringLiteral("安装"), [this, alive] {
                                 if (alive) agreed();
                             }}});
    alert->show();
    if (!alert->isVisible()) {
        delete alert;
        stage_ = Stage::Idle;
        return false;
    }
    prompt_ = alert;
    // As the phone's installer does, the question and the installation stand in front of the application,
    // which is no longer active until they end.
    ui::Application& application = ui::Application::shared();
    tookActive_ = application.applicationState() == ui::ApplicationState::Active;
    application.resignActive();
    return true;
}

ui::AlertView* OverTheAirInstaller::prompt() const { return prompt_.data(); }

ui::View* OverTheAirInstaller::statusPanel() const { return panel_.data(); }

QString OverTheAirInstaller::statusText() const { return panel_ && statusLabel_ ? statusLabel_->text() : QString(); }

void OverTheAirInstaller::agreed() {
    prompt_.clear();
    stage_ = Stage::FetchingManifest;
    showStatus(QStringLiteral("正在获取应用信息..."));
    manifestRequest_ = platform::HttpRequest::get(manifestUrl_);
    manifestRequest_->setTimeOutSeconds(kManifestTimeOutSeconds);
    const platform::LifetimeWatcher alive = life_.watch();
    manifestRequest_->setCompletionBlock([this, alive](platform::HttpRequest& r) {
        if (alive) manifestArrived(r);
    });
    manifestRequest_->setFailedBlock([this, alive](platform::HttpRequest&) {
        if (alive) finish(false, QStringLiteral("manifest"));
    });
    manifestRequest_->startAsynchronous();
}

void OverTheAirInstaller::manifestArrived(platform::HttpRequest& request) {
    manifestRequest_.reset();
    const std::optional<Manifest> manifest = parseManifest(request.responseData());
    if (!manifest) {
        finish(false, QStringLiteral("manifest"));
        return;
    }
    manifest_ = *manifest;
    const QString folder = platform::sandbox::tmpPath();
    QDir().mkpath(folder);
    packageFile_ = std::make_unique<QFile>(
        QDir(folder).filePath(QStringLiteral("ota-%1.ipa").arg(QUuid::createUuid().toString(QUuid::Id128))));
    if (!packageFile_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        finish(false, QStringLiteral("download"));
        return;
    }
    writeFailed_ = false;
    stage_ = Stage::Downloading;
    showStatus(QStringLiteral("正在下载“%1”...").arg(manifest_.title));
    connection_ = std::make_unique<platform::UrlConnection>(manifest_.packageUrl, this);
    connection_->setHandlesCookies(false);  // a package needs none
    connection_->start();
}

void OverTheAirInstaller::connectionDidReceiveResponse(platform::UrlConnection& c) { Q_UNUSED(c); }

void OverTheAirInstaller::connectionDidReceiveData(platform::UrlConnection& c, const QByteArray& data) {
    Q_UNUSED(c);
    if (writeFailed_ || !packageFile_) return;
    if (packageFile_->write(data) != data.size()) writeFailed_ = true;
}

void OverTheAirInstaller::connectionDidFinishLoading(platform::UrlConnection& c) {
    const int status = c.statusCode();
    const qint64 expected = c.expectedContentLength();
    const bool complete = packageFile_ && packageFile_->flush() && !writeFailed_ && status >= 200 && status < 300 &&
                          (expected < 0 || packageFile_->size() == expected);
    if (!complete) {
        finish(false, QStringLiteral("download"));
        return;
    }
    installPackage();
}

void OverTheAirInstaller::connectionDidFail(platform::UrlConnection& c, const QString& error) {
    Q_UNUSED(c);
    Q_UNUSED(error);
    finish(false, QStringLiteral("download"));
}

void OverTheAirInstaller::installPackage() {
    packageFile_->close();
    const QString path = packageFile_->fileName();
    stage_ = Stage::Installing;
    showStatus(QStringLiteral("正在安装“%1”...").arg(manifest_.title));
    if (!installQueue_) installQueue_ = std::make_unique<platform::SerialQueue>(QStringLiteral("ota_install_queue"));
    const platform::LifetimeWatcher alive = life_.watch();
    installQueue_->async([this, alive, path] {
        const bool installed = installation::install(path, {}) == installation::Result::Ok;
        platform::main_thread::post([this, alive, installed] {
            if (alive) finish(installed, installed ? QString() : QStringLiteral("install"));
        });
    });
}

void OverTheAirInstaller::abandonTransfer() {
    if (manifestRequest_) manifestRequest_->clearDelegatesAndCancel();
    manifestRequest_.reset();
    connection_.reset();
    if (packageFile_) {
        packageFile_->close();
        packageFile_->remove();
        packageFile_.reset();
    }
}

void OverTheAirInstaller::finish(bool installed, const QString& failure) {
    const bool cancelled = failure == QLatin1String("cancelled");
    prompt_.clear();
    abandonTransfer();
    stage_ = Stage::Idle;
    if (!cancelled) {
        showStatus(installed ? QStringLiteral("“%1”已安装").arg(manifest_.title) : QStringLiteral("无法安装应用"));
        hideStatusLater();
    }

    // The user comes back to the application (which looks again at what is installed), unless it went to the
    // background meanwhile: then it comes back when it is brought forward.
    if (std::exchange(tookActive_, false)) {
        ui::Application& application = ui::Application::shared();
        if (application.applicationState() != ui::ApplicationState::Background) {
            application.resignActive();  // back already (the window took the focus again meanwhile)
            application.becomeActive();
        }
    }

    OverTheAirResult result;
    result.manifestUrl = manifestUrl_;
    result.bundleIdentifier = manifest_.bundleIdentifier.isEmpty() ? QString() : manifest_.bundleIdentifier;
    result.installed = installed;
    result.failure = failure;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kFinishedNotification), result);
}

void OverTheAirInstaller::showStatus(const QString& text) {
    hideTimer_.invalidate();
    if (!panel_) {
        ui::Window* window = ui::Application::shared().keyWindow();
        if (!window) return;
        const QRectF bounds = window->bounds();
        auto* panel = new ui::View(QRectF((bounds.width() - 220) / 2, (bounds.height() - 64) / 2, 220, 64));
        panel->setBackgroundColor(QColor(20, 20, 20, 220));
        panel->layer()->setCornerRadius(8);
        panel->setUserInteractionEnabled(false);
        statusLabel_ = new ui::Label(panel->bounds().adjusted(10, 6, -10, -6));
        statusLabel_->setBackgroundColor(Qt::transparent);
        statusLabel_->setTextColor(Qt::white);
        QFont font = statusLabel_->font();
        font.setPointSizeF(14);
        statusLabel_->setFont(font);
        statusLabel_->setNumberOfLines(2);
        statusLabel_->setTextAlignment(ui::TextAlignment::Center);
        panel->addSubview(statusLabel_);
        window->overlayLevel()->addSubview(panel);
        panel_ = panel;
    }
    statusLabel_->setText(text);
}

void OverTheAirInstaller::hideStatusLater() {
    QPointer<ui::View> panel = panel_;
    hideTimer_.start(kStatusLingerMs, false, [this, panel] {
        if (panel && panel == panel_) {
            delete panel.data();
            panel_.clear();
            statusLabel_ = nullptr;
        }
    }, platform::RunLoopMode::Common);
}

void OverTheAirInstaller::reset() {
    YOQUEL_ASSERT_MAIN_THREAD();
    life_.renew();  // callbacks still on their way find nothing
    if (prompt_) prompt_->dismissWithClickedButtonIndex(prompt_->cancelButtonIndex(), false);
    prompt_.clear();
    abandonTransfer();
    if (installQueue_) installQueue_->waitUntilAllOperationsAreFinished();
    hideTimer_.invalidate();
    delete panel_.data();
    panel_.clear();
    statusLabel_ = nullptr;
    stage_ = Stage::Idle;
    tookActive_ = false;
}

}  // namespace platform::services
