#include "Platform/Ui/WebSchemes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "Platform/Core/BuildSettings.h"

namespace ui {

namespace {

constexpr char kTemplateHost[] = "templates";
// Templates are small; anything bigger is not one of ours.
constexpr qint64 kMaxTemplateFileBytes = 8 * 1024 * 1024;

class AbortingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
    }
};

// Serves the template folder, read-only, GET only.
class TemplateSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        if (job->requestMethod() != QByteArrayLiteral("GET")) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString path = templateFileForUrl(job->requestUrl());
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
};

bool& registered() {
    static bool done = false;
    return done;
}

QString& folderOverride() {
    static QString folder;
    return folder;
}

}  // namespace

QList<QByteArray> customWebSchemes() {
    return {QByteArrayLiteral("itms-services")};
}

QUrl templateBaseUrl() {
    return QUrl(QString::fromLatin1(kTemplateScheme) + QStringLiteral("://") + QString::fromLatin1(kTemplateHost) +
                QLatin1Char('/'));
}

QString templateFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return platform::build::resourcesPath() + QStringLiteral("/html");
}

void setTemplateFolder(const QString& folder) {
    folderOverride() = folder;
}

QString templateFileForUrl(const QUrl& url) {
    if (url.scheme() != QLatin1String(kTemplateScheme) || url.host() != QLatin1String(kTemplateHost)) return {};
    const QString rootPath = QFileInfo(templateFolder()).canonicalFilePath();
    if (rootPath.isEmpty()) return {};
    // The path as the engine decoded it; "..", links and the like are judged by where the file really is.
    const QString relative = url.path(QUrl::FullyDecoded);
    if (relative.contains(QChar(0))) return {};
    const QFileInfo info(rootPath + QLatin1Char('/') + relative);
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(rootPath + QLatin1Char('/'))) return {};
    if (!QFileInfo(real).isFile()) return {};
    return real;
}

void registerWebSchemes() {
    if (registered()) return;
    if (QCoreApplication::instance()) {
        qWarning("registerWebSchemes: called after the application object exists; schemes not registered");
        return;
    }
    registered() = true;
    for (const QByteArray& name : customWebSchemes()) {
        // Path syntax: install links have no host ("itms-services://?action=...").
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    // Neither local (a local page may not load http pictures) nor secure (http pictures would count as
    // mixed content): an ordinary remote origin of its own, which the engine keeps away from file:.
    QWebEngineUrlScheme templates(kTemplateScheme);
    templates.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    templates.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    QWebEngineUrlScheme::registerScheme(templates);
}

QWebEngineProfile* webProfile() {
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    static bool installed = false;
    if (!installed) {
        installed = true;
        auto* handler = new AbortingSchemeHandler(profile);
        for (const QByteArray& name : customWebSchemes()) {
            if (!profile->urlSchemeHandler(name)) profile->installUrlSchemeHandler(name, handler);
        }
        if (!profile->urlSchemeHandler(kTemplateScheme))
            profile->installUrlSchemeHandler(kTemplateScheme, new TemplateSchemeHandler(profile));
    }
    return profile;
}

}  // namespace ui
