// The view kit's web module: Qt WebEngine behind the small interface of Platform/Ui/WebEngineModule.h.
// Built as a shared library of its own and loaded with the first web view, so the client does not load
// the engine (nor Quick and QML under it) at start-up.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QQuickWindow>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "Platform/Ui/WebEngineModule.h"

namespace {

using namespace ui::webengine;

// Templates are small; anything bigger is not one of ours.
constexpr qint64 kMaxTemplateFileBytes = 8 * 1024 * 1024;

class AbortingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
    }
};

// Serves the pages built in memory and the template folder, read-only, GET only.
class TemplateSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    TemplateSchemeHandler(const Setup& setup, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), resolve_(setup.templateFileForUrl), page_(setup.templatePageForUrl) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        if (job->requestMethod() != QByteArrayLiteral("GET")) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        if (const std::optional<QByteArray> html = page_ ? page_(job->requestUrl()) : std::nullopt) {
            auto* buffer = new QBuffer(job);
            buffer->setData(*html);
            buffer->open(QIODevice::ReadOnly);
            job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
            return;
        }
        const QString path = resolve_ ? resolve_(job->requestUrl()) : QString();
        if (path.isNull()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QFile file(path);
        if (file.size() > kMaxTemplateFileBytes || !file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(file.readAll());
        buffer->open(QIODevice::ReadOnly);
        QByteArray mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8();
        if (mime.startsWith("text/") || mime == "application/javascript") mime += ";charset=utf-8";
        job->reply(mime, buffer);
    }

private:
    std::function<QString(const QUrl&)> resolve_;
    std::function<std::optional<QByteArray>(const QUrl&)> page_;
};

NavigationKind kindOf(QWebEnginePage::NavigationType type) {
    switch (type) {
        case QWebEnginePage::NavigationTypeLinkClicked:
            return NavigationKind::LinkClicked;
        case QWebEnginePage::NavigationTypeFormSubmitted:
            return NavigationKind::FormSubmitted;
        case QWebEnginePage::NavigationTypeBackForward:
            return NavigationKind::BackForward;
        case QWebEnginePage::NavigationTypeReload:
            return NavigationKind::Reload;
        default:
            return NavigationKind::Other;
    }
}

QString errorDomainName(QWebEngineLoadingInfo::ErrorDomain domain) {
    switch (domain) {
        case QWebEngineLoadingInfo::NoErrorDomain:
            return QStringLiteral("NoError");
        case QWebEngineLoadingInfo::InternalErrorDomain:
            return QStringLiteral("Internal");
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
            return QStringLiteral("Connection");
        case QWebEngineLoadingInfo::CertificateErrorDomain:
            return QStringLiteral("Certificate");
        case QWebEngineLoadingInfo::HttpErrorDomain:
            return QStringLiteral("Http");
        case QWebEngineLoadingInfo::FtpErrorDomain:
            return QStringLiteral("Ftp");
        case QWebEngineLoadingInfo::DnsErrorDomain:
            return QStringLiteral("Dns");
        case QWebEngineLoadingInfo::HttpStatusCodeDomain:
            return QStringLiteral("HttpStatusCode");
        default:
            return QStringLiteral("Unknown");
    }
}

class EnginePage : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, PageClient* client) : QWebEnginePage(profile), client_(client) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return client_ ? client_->acceptNavigation(url, kindOf(type), isMainFrame) : true;
    }

private:
    PageClient* client_;
};

class PageImpl final : public Page {
public:
    PageImpl(QWebEngineProfile* profile, PageClient* client) : page_(new EnginePage(profile, client)) {
        QObject::connect(page_, &QWebEnginePage::loadingChanged, page_,
                         [client](const QWebEngineLoadingInfo& info) {
                             LoadInfo out;
                             switch (info.status()) {
                                 case QWebEngineLoadingInfo::LoadStartedStatus:
                                     out.status = LoadStatus::Started;
                                     break;
                                 case QWebEngineLoadingInfo::LoadSucceededStatus:
                                     out.status = LoadStatus::Succeeded;
                                     break;
                                 case QWebEngineLoadingInfo::LoadFailedStatus:
                                     out.status = LoadStatus::Failed;
                                     break;
                                 case QWebEngineLoadingInfo::LoadStoppedStatus:
                                     out.status = LoadStatus::Stopped;
                                     break;
                             }
                             out.url = info.url();
                             out.errorCode = info.errorCode();
                             out.errorDomain = errorDomainName(info.errorDomain());
                             out.errorString = info.errorString();
                             client->loadingChanged(out);
                         });
    }
    ~PageImpl() override {
        QObject::disconnect(page_, nullptr, nullptr, nullptr);
        delete page_;
    }

    void setHtml(const QString& html, const QUrl& baseUrl) override { page_->setHtml(html, baseUrl); }
    void load(const QUrl& url) override { page_->load(url); }
    void trigger(PageAction action) override {
        switch (action) {
            case PageAction::Reload:
                page_->triggerAction(QWebEnginePage::Reload);
                break;
            case PageAction::Stop:
                page_->triggerAction(QWebEnginePage::Stop);
                break;
            case PageAction::Back:
                page_->triggerAction(QWebEnginePage::Back);
                break;
            case PageAction::Forward:
                page_->triggerAction(QWebEnginePage::Forward);
                break;
        }
    }
    bool canGoBack() const override { return page_->history()->canGoBack(); }
    bool canGoForward() const override { return page_->history()->canGoForward(); }
    QUrl url() const override { return page_->url(); }
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override {
        if (done)
            page_->runJavaScript(script, std::move(done));
        else
            page_->runJavaScript(script);
    }
    qreal zoomFactor() const override { return page_->zoomFactor(); }
    void setZoomFactor(qreal factor) override { page_->setZoomFactor(factor); }
    QColor backgroundColor() const override { return page_->backgroundColor(); }
    void setBackgroundColor(const QColor& colour) override { page_->setBackgroundColor(colour); }
    QWidget* createView(QWidget* parent) override {
        auto* view = new QWebEngineView(parent);
        view->setPage(page_);
        view->setContextMenuPolicy(Qt::NoContextMenu);
        return view;
    }

private:
    QWebEnginePage* page_;
};

class EngineImpl final : public Engine {
public:
    explicit EngineImpl(const Setup& setup) : setup_(setup) {}

    std::unique_ptr<Page> createPage(PageClient* client) override {
        return std::make_unique<PageImpl>(profile(), client);
    }

private:
    // Made with the first page, which starts the engine: the schemes are registered by then.
    QWebEngineProfile* profile() {
        if (profile_) return profile_;
        profile_ = QWebEngineProfile::defaultProfile();
        auto* aborting = new AbortingSchemeHandler(profile_);
        for (const QByteArray& name : setup_.abortingSchemes) {
            if (!profile_->urlSchemeHandler(name)) profile_->installUrlSchemeHandler(name, aborting);
        }
        if (!setup_.templateScheme.isEmpty() && !profile_->urlSchemeHandler(setup_.templateScheme)) {
            profile_->installUrlSchemeHandler(setup_.templateScheme,
                                              new TemplateSchemeHandler(setup_, profile_));
        }
        return profile_;
    }

    Setup setup_;
    QWebEngineProfile* profile_ = nullptr;
};

void registerSchemes(const Setup& setup) {
    for (const QByteArray& name : setup.abortingSchemes) {
        // Path syntax: install links have no host ("itms-services://?action=...").
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    if (!setup.templateScheme.isEmpty()) {
        // Neither local (a local page may not load http pictures) nor secure (http pictures would count
        // as mixed content): an ordinary remote origin of its own, which the engine keeps away from file:.
        QWebEngineUrlScheme templates(setup.templateScheme);
        templates.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        templates.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
        QWebEngineUrlScheme::registerScheme(templates);
    }
}

}  // namespace

extern "C" Q_DECL_EXPORT ui::webengine::Engine* yoquel_web_engine(const ui::webengine::Setup* setup) {
    static EngineImpl* engine = [setup] {
        const Setup given = setup ? *setup : Setup();
        // Loaded after the application object: what the engine would have set up before it, it sets up
        // now, before its first page. The shared OpenGL contexts were asked for in main().
        const auto api = QQuickWindow::graphicsApi();
        if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        registerSchemes(given);
        return new EngineImpl(given);
    }();
    return engine;
}
