#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace platform {

// Strict URL from text: absent when the text holds a blank, a non-ASCII character, a character that may
// not stand in a URL, a malformed percent escape, or does not parse. No repair, no escaping.
std::optional<QUrl> urlWithString(const QString& text);

}  // namespace platform
