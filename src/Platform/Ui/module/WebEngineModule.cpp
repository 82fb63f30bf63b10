// The view kit's web module: Qt WebEngine behind the small interface of Platform/Ui/WebEngineModule.h.
// Built as a shared library of its own and loaded with the first web view, so the client does not load
// the engine (nor Quick and QML under it) at start-up.
#include <QtGui/qtestsupport_gui.h>
#include <QBuffer>
#include <QChildEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QTouchEvent>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWindow>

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

// The touch screen the window's finger is on. Registered once, before the first page, so that every
// page sees the same device (the engine tells pages whether there is a touch screen).
const QPointingDevice* fingerDevice() {
    static const QPointingDevice* device =
        QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen, QInputDevice::Capability::Position);
    return device;
}

// The window's mouse is the phone's finger, and a finger on a page scrolls it. The left button's press,
// moves and release over the engine's widget become one touch point, and the engine's own gesture
// detection makes of it what it makes of a touch screen's finger: a drag scrolls what lies under it (the
// page, or a scrolling box in it, across too where the page is wider) and flings on after the release, a
// tap is a click (links, and the page's own click handlers), a long press is no click, and no drag
// selects text. The wheel, hovering and the other buttons stay the mouse's.
//
// The touch goes in where a touch screen's would, at the window system's entry: the engine's widget
// takes no touch press or move sent to it directly. The widget is made anew when the page's render
// process starts again, so each new child of the view is watched as it comes.
class FingerOnPage final : public QObject {
public:
    explicit FingerOnPage(QWebEngineView* view) : QObject(view), view_(view) {
        view->installEventFilter(this);
        for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_) {
            if (event->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType()) child->installEventFilter(this);
            }
            return false;
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                return mouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
            case QEvent::Hide:
                // A page that leaves the screen under the finger gets no release of its own.
                if (watched == pressed_) cancel();
                return false;
            default:
                return false;
        }
    }

private:
    bool mouse(QWidget* widget, QMouseEvent* e) {
        // What Qt made from a touch the engine left is the engine's; a popup of the page (a list to
        // choose from) keeps the mouse.
        if (e->source() != Qt::MouseEventNotSynthesized || widget->isWindow()) return false;
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (e->button() != Qt::LeftButton) return false;
                cancel();
                window_ = widget->window()->windowHandle();
                if (!window_) return false;
                pressed_ = widget;
                ++pointId_;  // a finger Qt still holds for lost never stands in for the next one
                touch(QEventPoint::State::Pressed, e->globalPosition());
                return true;
            case QEvent::MouseMove:
                if (!pressed_) return false;
                if (!(e->buttons() & Qt::LeftButton)) {
                    cancel();
                    return false;
                }
                touch(QEventPoint::State::Updated, e->globalPosition());
                return true;
            case QEvent::MouseButtonRelease:
                if (!pressed_ || e->button() != Qt::LeftButton) return false;
                pressed_.clear();
                touch(QEventPoint::State::Released, e->globalPosition());
                return true;
            default:
                return false;
        }
    }

    // Ends a finger whose release will not come, without a tap: the engine is told that the touch was
    // cancelled (it takes that sent straight to its widget), and Qt that the finger lifted.
    void cancel() {
        if (!pressed_) return;
        QWidget* widget = pressed_;
        pressed_.clear();
        QTouchEvent cancelled(
            QEvent::TouchCancel, fingerDevice(), Qt::NoModifier,
            {QEventPoint(pointId_, QEventPoint::State::Released, widget->mapFromGlobal(last_), last_)});
        QCoreApplication::sendEvent(widget, &cancelled);
        touch(QEventPoint::State::Released, last_);
    }

    void touch(QEventPoint::State state, const QPointF& global) {
        last_ = global;
        if (!window_) return;
        const QEventPoint point(pointId_, state, window_->mapFromGlobal(global), global);
        qt_handleTouchEventv2(window_, fingerDevice(), {point});
    }

    QWebEngineView* view_;
    QPointer<QWidget> pressed_;  // the engine's widget while the finger is down on it
    QPointer<QWindow> window_;
    QPointF last_;
    int pointId_ = 0;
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
        new FingerOnPage(view);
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
    void start() override { profile(); }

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
        fingerDevice();
        return new EngineImpl(given);
    }();
    return engine;
}
