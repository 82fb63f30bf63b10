#include "Platform/Ui/WebSchemes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

#include "Platform/Core/BuildSettings.h"

namespace ui {

namespace {

QString& folderOverride() {
    static QString folder;
    return folder;
}

struct TemplatePages {
    QHash<QUrl, QByteArray> pages;
    quint64 next = 0;
};

TemplatePages& templatePages() {
    static TemplatePages store;
    return store;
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

QUrl addTemplatePage(const QUrl& baseUrl, const QByteArray& html) {
    TemplatePages& store = templatePages();
    QUrl page = baseUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    page.setQuery(QStringLiteral("page=%1").arg(++store.next));
    store.pages.insert(page, html);
    return page;
}

void removeTemplatePage(const QUrl& pageUrl) {
    templatePages().pages.remove(pageUrl);
}

std::optional<QByteArray> templatePageForUrl(const QUrl& url) {
    if (url.scheme() != QLatin1String(kTemplateScheme) || url.host() != QLatin1String(kTemplateHost)) return {};
    const auto& pages = templatePages().pages;
    const auto it = pages.constFind(url.adjusted(QUrl::RemoveFragment));
    if (it == pages.constEnd()) return {};
    return *it;
}

void prepareWebEngine() {
    if (QCoreApplication::instance()) {
        qWarning("prepareWebEngine: called after the application object exists");
        return;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace ui
