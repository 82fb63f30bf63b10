#include "Platform/Ui/WebView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <typeinfo>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/ViewKitModule.h"
#include "Platform/Ui/WebSchemes.h"
#include "Platform/Ui/WebViewContent.h"
#include "Platform/Ui/Window.h"

#ifndef YOQUEL_WEB_MODULE_PATH
#define YOQUEL_WEB_MODULE_PATH ""
#endif

namespace ui {

namespace {

// The web module's engine, loaded with the first web view; absent when the module cannot be loaded.
webengine::Engine* webEngine() {
    static webengine::Engine* engine = [] () -> webengine::Engine* {
        const auto entry = reinterpret_cast<webengine::EntryFunction>(
            viewKitModuleEntry(QStringLiteral(YOQUEL_WEB_MODULE_PATH), webengine::kEntryPoint));
        if (!entry) return nullptr;
        webengine::Setup setup;
        setup.abortingSchemes = customWebSchemes();
        setup.templateScheme = QByteArray(kTemplateScheme);
        setup.templateFileForUrl = [](const QUrl& url) { return templateFileForUrl(url); };
        setup.templatePageForUrl = [](const QUrl& url) { return templatePageForUrl(url); };
        return entry(&setup);
    }();
    return engine;
}

WebViewNavigationType navigationTypeFor(webengine::NavigationKind kind) {
    switch (kind) {
        case webengine::NavigationKind::LinkClicked:
            return WebViewNavigationType::LinkClicked;
        case webengine::NavigationKind::FormSubmitted:
            return WebViewNavigationType::FormSubmitted;
        case webengine::NavigationKind::BackForward:
            return WebViewNavigationType::BackForward;
        case webengine::NavigationKind::Reload:
            return WebViewNavigationType::Reload;
        default:
            return WebViewNavigationType::Other;
    }
}

QString resultText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QLatin1String("");
    const QString s = v.toString();
    return s.isNull() ? QLatin1String("") : s;
}

// Whether an item above the web view hides what lies under it. Plain containers (a bare View with no
// background, the window's overlay level) do not.
bool coversBelow(const QGraphicsItem* item, const Window* window) {
    if (item == window || item == window->overlayLevel()) return false;
    if (!item->isVisible() || item->effectiveOpacity() < 0.01) return false;
    if (const auto* v = dynamic_cast<const View*>(item)) {
        if (typeid(*v) != typeid(View)) return true;
        const QColor bg = v->backgroundColor();
        return (bg.isValid() && bg.alpha() > 0) || !v->backgroundImage().isNull() ||
               v->layer()->borderWidth() > 0;
    }
    return true;
}

// The opaque colour the page is drawn on: the view's own, laid over white where it lets anything through.
QColor pageBackground(const QColor& own) {
    if (!own.isValid()) return Qt::white;
    if (own.alpha() == 255) return own;
    const qreal a = own.alphaF();
    const auto over = [a](qreal c) { return c * a + (1.0 - a); };
    return QColor::fromRgbF(float(over(own.redF())), float(over(own.greenF())), float(over(own.blueF())));
}

}  // namespace

namespace {
bool g_engineStarted = false;
}

void WebView::startEngine() {
    if (webengine::Engine* engine = webEngine()) {
        engine->start();
        g_engineStarted = true;
    }
}

bool WebView::isEngineStarted() {
    return g_engineStarted;
}

WebView::WebView(const QRectF& frame) : View(frame) {
    setFlag(QGraphicsItem::ItemSendsScenePositionChanges, true);
    if (webengine::Engine* engine = webEngine()) {
        page_ = engine->createPage(this);
        g_engineStarted = true;
        page_->setBackgroundColor(Qt::white);
    }
}

WebView::~WebView() {
    QObject::disconnect(viewportConnection_);
    QObject::disconnect(sceneConnection_);
    delete overlay_.data();
    page_.reset();
    releaseStoredPage();
}

void WebView::releaseStoredPage() {
    if (storedPage_.isEmpty()) return;
    removeTemplatePage(storedPage_);
    storedPage_.clear();
}

void WebView::loadHTMLString(const QString& html, const QUrl& baseUrl) {
    if (!page_) return;
    releaseStoredPage();
    htmlBase_ = baseUrl;
    if (baseUrl.scheme() == QLatin1String(kTemplateScheme) && baseUrl.host() == QLatin1String(kTemplateHost)) {
        htmlPending_ = false;
        storedPage_ = addTemplatePage(baseUrl, html.toUtf8());
        ownUrl_ = storedPage_;
        page_->load(storedPage_);
        return;
    }
    htmlPending_ = true;
    ownUrl_.clear();
    page_->setHtml(html, baseUrl);
}

void WebView::loadRequest(const QUrl& url) {
    if (!page_) return;
    releaseStoredPage();
    htmlPending_ = false;
    ownUrl_ = url;
    page_->load(url);
}

void WebView::confineToOwnPages(std::function<QStringList()> frameHosts) {
    confined_ = true;
    frameHosts_ = std::move(frameHosts);
}

void WebView::reload() {
    if (page_) page_->trigger(webengine::PageAction::Reload);
}
void WebView::stopLoading() {
    if (page_) page_->trigger(webengine::PageAction::Stop);
}
void WebView::goBack() {
    if (page_) page_->trigger(webengine::PageAction::Back);
}
void WebView::goForward() {
    if (page_) page_->trigger(webengine::PageAction::Forward);
}
bool WebView::canGoBack() const {
    return page_ && page_->canGoBack();
}
bool WebView::canGoForward() const {
    return page_ && page_->canGoForward();
}
QUrl WebView::url() const {
    if (!page_) return {};
    const QUrl shown = page_->url();
    if (!storedPage_.isEmpty() && shown.adjusted(QUrl::RemoveFragment) == storedPage_) return htmlBase_;
    return shown;
}
qreal WebView::pageZoomFactor() const {
    return page_ ? page_->zoomFactor() : 1.0;
}

bool WebView::acceptNavigation(const QUrl& url, webengine::NavigationKind kind, bool isMainFrame) {
    QUrl reported = url;
    WebViewNavigationType type = navigationTypeFor(kind);
    bool own = false;
    if (isMainFrame) {
        const QUrl document = url.adjusted(QUrl::RemoveFragment);
        if (htmlPending_ && url.scheme() == QLatin1String("data")) {
            // A page loaded from a string arrives as a data: address; the policy sees the base address.
            htmlPending_ = false;
            reported = htmlBase_.isEmpty() ? QUrl(QStringLiteral("about:blank")) : htmlBase_;
            type = WebViewNavigationType::Other;
            own = true;
        } else if (!storedPage_.isEmpty() && document == storedPage_) {
            // So does one the template scheme serves.
            reported = htmlBase_;
            if (url.hasFragment()) reported.setFragment(url.fragment());
            own = true;
        } else {
            own = !ownUrl_.isEmpty() && document == ownUrl_.adjusted(QUrl::RemoveFragment);
        }
    }
    bool allowed = !confined_ || confinementAllows(url, kind, isMainFrame, own);
    if (allowed) {
        if (WebViewDelegate* d = delegate_.get()) allowed = d->shouldStartLoadWithRequest(this, reported, type);
    }
    if (!allowed && isMainFrame) refused_.append(url);
    return allowed;
}

bool WebView::confinementAllows(const QUrl& url, webengine::NavigationKind kind, bool isMainFrame, bool own) {
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!isMainFrame) return web && isAddressOnHosts(url, frameHosts_ ? frameHosts_() : QStringList());
    if (own) return true;
    // Outside the policy question: the browser may take a while to answer.
    if (web && kind == webengine::NavigationKind::LinkClicked)
        QMetaObject::invokeMethod(qApp, [url] { Application::shared().openURL(url); }, Qt::QueuedConnection);
    return false;
}

void WebView::loadingChanged(const webengine::LoadInfo& info) {
    const QUrl url = info.url;
    QPointer<WebView> self(this);
    switch (info.status) {
        case webengine::LoadStatus::Started:
            // The engine still reports a start and a stop for a navigation the policy refused.
            if (refused_.removeOne(url)) {
                swallowing_.append(url);
                return;
            }
            refused_.clear();
            loading_ = true;
            // Each page is fitted afresh.
            if (fit_ != 1.0) {
                fit_ = 1.0;
                page_->setZoomFactor(zoomFactor());
            }
            if (WebViewDelegate* d = delegate_.get()) d->didStartLoad(this);
            return;
        case webengine::LoadStatus::Succeeded:
        case webengine::LoadStatus::Failed:
        case webengine::LoadStatus::Stopped:
            break;
    }
    if (swallowing_.removeOne(url)) return;
    loading_ = false;
    if (info.status == webengine::LoadStatus::Succeeded) {
        if (scalesPageToFit_) fitPage();
        if (WebViewDelegate* d = delegate_.get()) d->didFinishLoad(this);
        return;
    }
    WebError error;
    error.url = url;
    if (info.status == webengine::LoadStatus::Stopped) {
        error.code = WebError::kCancelled;
        error.domain = QStringLiteral("Internal");
        error.description = QStringLiteral("The load was cancelled.");
    } else {
        error.code = info.errorCode;
        error.domain = info.errorDomain;
        error.description = info.errorString;
    }
    if (!self) return;
    if (WebViewDelegate* d = delegate_.get()) d->didFailLoadWithError(this, error);
}

qreal WebView::zoomFactor() const {
    const qreal scale = attachedWindow_ ? attachedWindow_->screenScale() : 1.0;
    return scale * fit_;
}

void WebView::fitPage() {
    const qreal width = bounds().width();
    if (width <= 0 || !page_) return;
    QPointer<WebView> self(this);
    // The page's width in CSS pixels at zoom 1; the fit keeps it within the view's width in points.
    page_->runJavaScript(
        QStringLiteral("document.documentElement ? document.documentElement.scrollWidth : 0"),
        [self, width](const QVariant& v) {
            if (!self || !self->page_) return;
            const qreal pageWidth = v.toDouble();
            self->fit_ = pageWidth > width ? width / pageWidth : 1.0;
            self->page_->setZoomFactor(self->zoomFactor());
        });
}

void WebView::stringByEvaluatingJavaScriptFromString(const QString& script,
                                                     std::function<void(const QString&)> done) {
    if (!page_) return;
    if (!done) {
        page_->runJavaScript(script, {});
        return;
    }
    page_->runJavaScript(script, [done = std::move(done)](const QVariant& v) { done(resultText(v)); });
}

QString WebView::textSizeAdjustScript(int percent) {
    // The first statement is what the platform honours; the rest does the same for this engine. Each
    // element's own size is measured once, all before any is changed, and later set from that measure.
    // The measures live in script state under a symbol, not in attributes or element names that the
    // page's markup could preset (the article's markup carries no scripts of its own).
    return QStringLiteral("document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '%1%';\n"
                          "(function (percent) {\n"
                          "  var body = document.getElementsByTagName('body')[0];\n"
                          "  if (!body) return;\n"
                          "  var key = Symbol.for('yoquel.textSize');\n"
                          "  var state = window[key];\n"
                          "  if (!state || state.body !== body) {\n"
                          "    state = { body: body, shown: 100, bases: new WeakMap() };\n"
                          "    window[key] = state;\n"
                          "  }\n"
                          "  var all = [body].concat(Array.prototype.slice.call(body.getElementsByTagName('*')));\n"
                          "  var bases = all.map(function (el) {\n"
                          "    if (state.bases.has(el)) return state.bases.get(el);\n"
                          "    var size = parseFloat(window.getComputedStyle(el).fontSize) * 100 / state.shown;\n"
                          "    state.bases.set(el, size);\n"
                          "    return size;\n"
                          "  });\n"
                          "  all.forEach(function (el, i) {\n"
                          "    if (!isFinite(bases[i])) return;\n"
                          "    el.style.setProperty('font-size', (bases[i] * percent / 100) + 'px', 'important');\n"
                          "  });\n"
                          "  state.shown = percent;\n"
                          "})(%1);")
        .arg(percent);
}

void WebView::setTextSizeAdjust(int percent, std::function<void()> done) {
    if (!page_) return;
    if (!done) {
        page_->runJavaScript(textSizeAdjustScript(percent), {});
        return;
    }
    page_->runJavaScript(textSizeAdjustScript(percent), [done = std::move(done)](const QVariant&) { done(); });
}

std::optional<QString> WebView::evaluateJavaScriptAndWait(const QString& script, int timeoutMs) {
    if (!page_) return std::nullopt;
    auto result = std::make_shared<std::optional<QString>>();
    QEventLoop loop;
    QPointer<QEventLoop> loopRef(&loop);
    page_->runJavaScript(script, [result, loopRef](const QVariant& v) {
        *result = resultText(v);
        if (loopRef) loopRef->quit();
    });
    if (!result->has_value()) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *result;
}

void WebView::didMoveToWindow() {
    attachToWindow();
    scheduleSync();
}

QVariant WebView::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemScenePositionHasChanged || change == ItemVisibleHasChanged ||
        change == ItemOpacityHasChanged) {
        scheduleSync();
    }
    return View::itemChange(change, value);
}

void WebView::attachToWindow() {
    Window* w = window();
    if (w == attachedWindow_) return;
    QObject::disconnect(viewportConnection_);
    QObject::disconnect(sceneConnection_);
    // The widget lives in the old window's graphics view; a new window gets a new one.
    delete overlay_.data();
    attachedWindow_ = w;
    if (!w) return;
    viewportConnection_ = connect(w, &Window::viewportChanged, this, [this] { scheduleSync(); });
    // Anything that changes in the scene may move, cover or uncover the page.
    sceneConnection_ =
        connect(w->graphicsScene(), &QGraphicsScene::changed, this, [this] { scheduleSync(); });
}

void WebView::scheduleSync() {
    if (syncScheduled_) return;
    syncScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            syncScheduled_ = false;
            syncOverlay();
        },
        Qt::QueuedConnection);
}

bool WebView::isOverlayShown() const {
    return overlay_ && overlay_->isVisibleTo(overlay_->parentWidget());
}

void WebView::syncOverlay() {
    attachToWindow();
    Window* w = attachedWindow_.data();
    if (!page_) return;
    const QColor bg = pageBackground(backgroundColor());
    if (page_->backgroundColor() != bg) page_->setBackgroundColor(bg);
    const bool wanted = w && isVisible() && effectiveOpacity() >= 0.01 && !bounds().isEmpty();
    if (!wanted) {
        if (overlay_) overlay_->hide();
        return;
    }
    QGraphicsView* gv = w->graphicsView();
    QWidget* host = gv->viewport();
    if (!overlay_ || overlay_->parentWidget() != host) {
        delete overlay_.data();
        overlay_ = page_->createView(host);
    }
    if (!qFuzzyCompare(page_->zoomFactor(), zoomFactor())) page_->setZoomFactor(zoomFactor());
    // Where the view stands in the viewport, on whole device pixels.
    const QRect rect = gv->viewportTransform().mapRect(mapRectToScene(bounds())).toAlignedRect();
    overlay_->setGeometry(rect);

    // Cut away what the views above this one cover.
    QRegion covered;
    const QRectF sceneRect = mapRectToScene(bounds());
    const QList<QGraphicsItem*> items =
        w->graphicsScene()->items(sceneRect, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    for (QGraphicsItem* item : items) {
        if (item == this) break;
        if (!coversBelow(item, w)) continue;
        // Only what a clipping ancestor lets show covers anything (a folded menu's buttons do not).
        QRectF area = item->sceneBoundingRect();
        if (item->isClipped()) area &= item->mapToScene(item->clipPath()).boundingRect();
        if (area.isEmpty()) continue;
        covered += gv->viewportTransform().mapRect(area).toAlignedRect();
    }
    const QRegion visible = QRegion(rect) - covered;
    if (visible.isEmpty()) {
        overlay_->hide();
        return;
    }
    const QRegion before = overlay_->mask().isEmpty() ? QRegion(overlay_->rect()) : overlay_->mask();
    if (covered.isEmpty()) {
        overlay_->clearMask();
    } else {
        overlay_->setMask(visible.translated(-rect.topLeft()));
    }
    // A part of the page that comes out from under a view is drawn afresh: the page's own surface does
    // not repaint what it kept from before the cut.
    const QRegion uncovered = (visible.translated(-rect.topLeft())) - before;
    if (!uncovered.isEmpty()) {
        for (QWidget* surface : overlay_->findChildren<QWidget*>()) surface->update(uncovered);
        overlay_->update(uncovered);
    }
    overlay_->show();
}

}  // namespace ui
