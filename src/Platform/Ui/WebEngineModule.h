#pragma once

// What the view kit asks of its web module: the web engine lives in a shared library of its own that is
// loaded when the first web view is made, so a client that shows no page never loads the engine. Only Qt
// types cross this line; the module links nothing of the client.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ui::webengine {

// The engine's own navigation kinds, in the order of the view kit's WebViewNavigationType.
enum class NavigationKind { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

enum class LoadStatus { Started, Succeeded, Failed, Stopped };

struct LoadInfo {
    LoadStatus status = LoadStatus::Started;
    QUrl url;
    int errorCode = 0;
    QString errorDomain;  // "NoError", "Internal", "Connection", "Certificate", "Http", "Ftp", "Dns", ...
    QString errorString;
};

enum class PageAction { Reload, Stop, Back, Forward };

// The owner of a page: asked before each navigation, told of each change of loading.
class PageClient {
public:
    virtual bool acceptNavigation(const QUrl& url, NavigationKind kind, bool isMainFrame) = 0;
    virtual void loadingChanged(const LoadInfo& info) = 0;

protected:
    ~PageClient() = default;
};

// One web page. Main thread only; the client outlives it.
class Page {
public:
    virtual ~Page() = default;
    virtual void setHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void trigger(PageAction action) = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual QUrl url() const = 0;
    // done (may be empty) gets the script's result on the main thread.
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
    virtual qreal zoomFactor() const = 0;
    virtual void setZoomFactor(qreal factor) = 0;
    virtual QColor backgroundColor() const = 0;
    virtual void setBackgroundColor(const QColor& colour) = 0;
    // A widget that shows this page, a child of parent; the caller owns it and deletes it before the page.
    virtual QWidget* createView(QWidget* parent) = 0;
};

// What the module needs from the view kit, given once when it is loaded.
struct Setup {
    // Schemes whose navigations reach the page's policy and then end as aborted loads.
    QList<QByteArray> abortingSchemes;
    // The scheme that serves the template folder, and the file a template address stands for (null
    // when the address names nothing that may be served).
    QByteArray templateScheme;
    std::function<QString(const QUrl&)> templateFileForUrl;
    // A page held in memory for a template address (served before any file); absent for none.
    std::function<std::optional<QByteArray>(const QUrl&)> templatePageForUrl;
};

class Engine {
public:
    virtual std::unique_ptr<Page> createPage(PageClient* client) = 0;
    // Starts the engine without a page (the first page starts it otherwise).
    virtual void start() = 0;

protected:
    ~Engine() = default;
};

// The module's entry, looked up by this name: called once, it registers the schemes with the engine
// (before the engine starts) and returns the engine, which lives for the process.
inline constexpr char kEntryPoint[] = "yoquel_web_engine";
using EntryFunction = Engine* (*)(const Setup* setup);

}  // namespace ui::webengine
