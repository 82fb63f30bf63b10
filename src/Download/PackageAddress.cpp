/*
 * Turns user text into a package URL: trimmed, strictly parsed, and kept only as an http or https
 * URL with a host.
 */
#include "Download/PackageAddress.h"

namespace download {

QUrl packageAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    // A valid URL with no host, such as "http:x", still yields an empty QUrl.
    if (!url.isValid() || url.host().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
    return url;
}

}  // namespace download
