#pragma once

#include <QString>
#include <QUrl>

namespace download {

// The package address a text names: an http or https URL with a host, surrounding white space ignored.
// Anything else (absent, empty, another scheme, not a URL) gives an empty QUrl.
QUrl packageAddress(const QString& text);

}  // namespace download
