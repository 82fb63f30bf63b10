#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <QString>
#include <QUrl>

namespace ui {

// Address schemes that pages lead to but the web engine does not know ("itms-services" install links).
// Chromium drops a navigation to an unknown scheme before the page's navigation policy sees it; a scheme
// registered here, with its handler installed on the profile, reaches the policy like any other.
QList<QByteArray> customWebSchemes();

// The application's own scheme for pages built from templates: it serves the files of one folder (the
// templates, their style sheets and pictures) and nothing else. A page given its base address resolves
// its relative addresses there, loads pictures from the web, and cannot read local files (a file: base
// would let it, and keeps http pictures from loading at all).
inline constexpr char kTemplateScheme[] = "yoquel-template";
inline constexpr char kTemplateHost[] = "templates";
// The base address for pages built from the template folder: "yoquel-template://templates/".
QUrl templateBaseUrl();
// The folder served under the scheme: by default <resources>/html (YOQUEL_RESOURCES, else the source
// tree's resources/). Tests may point it elsewhere.
QString templateFolder();
void setTemplateFolder(const QString& folder);
// The file a template address stands for: absent (null) for an address outside the folder, a folder,
// a missing file, or any other scheme or host.
QString templateFileForUrl(const QUrl& url);

// Pages built in memory, served under the template scheme beside the template files: the page's address
// is its base address with the query "page=<n>", so its relative addresses resolve as against the base.
// A data: address would do the same but the engine caps those near 2 MB. Main thread only.
QUrl addTemplatePage(const QUrl& baseUrl, const QByteArray& html);
void removeTemplatePage(const QUrl& pageUrl);
// The page held for an address; absent for any other address.
std::optional<QByteArray> templatePageForUrl(const QUrl& url);

// Sets what the web engine needs of the application object before that exists (shared OpenGL contexts
// between windows). main() and the test entry call it first thing; the engine itself loads with the first
// web view, which registers the schemes above with it.
void prepareWebEngine();

}  // namespace ui
