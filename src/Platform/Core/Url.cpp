/*
 * Screens the text one character at a time before QUrl sees it. Blanks, non-ASCII characters, the
 * characters isForbidden lists and any '%' not followed by two hex digits are rejected. After
 * that, QUrl in strict mode must still accept the text.
 */
#include "Platform/Core/Url.h"

namespace platform {

namespace {

bool isHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Characters that may never stand in a URL as written.
bool isForbidden(char16_t c) {
    if (c <= 0x20 || c >= 0x7F) return true;  // blanks, controls, DEL and everything beyond ASCII
    switch (c) {
        case u'<': case u'>': case u'"': case u'{': case u'}': case u'|': case u'\\': case u'^': case u'`':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<QUrl> urlWithString(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (isForbidden(c)) return std::nullopt;
        if (c == u'%') {
            // For "a%2", i is 1 and n is 3, so i + 2 >= n and the text is rejected; "a%20" passes
            // this check.
            if (i + 2 >= n || !isHex(text.at(i + 1).unicode()) || !isHex(text.at(i + 2).unicode()))
                return std::nullopt;
        }
    }
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

}  // namespace platform
