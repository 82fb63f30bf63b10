/*
 * Turns an article's JSON detail and HTML body into a page by filling a template's [name]
 * placeholders. cleanHtml rebuilds the body tag by tag: it drops an element, drops it with its
 * content, or writes it again with only its kept attributes, and it checks their addresses and
 * styles against the portal hosts from the build settings. templateNameFor chooses the template,
 * and placeholderValues gathers the fields for it, escaping the plain text fields. pageHtml fills
 * the template with these values in a single pass. webAddress and articleWebAddress build the
 * article's address on the web host.
 */
#include "UI/News/ArticleTemplate.h"

#include <QJsonValue>
#include <QSet>
#include <QUrl>

#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Values.h"
#include "Platform/Ui/WebViewContent.h"

namespace article {

namespace {

// Elements dropped with everything inside them: they run scripts, show other documents or change how
// the whole page looks.
const QSet<QString>& droppedWithContent() {
    static const QSet<QString> names{
        QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("iframe"),
        QStringLiteral("frame"),    QStringLiteral("frameset"), QStringLiteral("object"),
        QStringLiteral("applet"),   QStringLiteral("noscript"), QStringLiteral("noembed"),
        QStringLiteral("noframes"), QStringLiteral("template"), QStringLiteral("title"),
        QStringLiteral("svg"),      QStringLiteral("math"),     QStringLiteral("xmp"),
    };
    return names;
}

// Elements dropped while their text stays (cleaned as markup like the rest: "plaintext" would turn the
// rest of the page into raw text, "listing" reads its first line break differently).
const QSet<QString>& droppedTags() {
    static const QSet<QString> names{
        QStringLiteral("html"),   QStringLiteral("head"),   QStringLiteral("body"),
        QStringLiteral("meta"),   QStringLiteral("link"),   QStringLiteral("base"),
        QStringLiteral("form"),   QStringLiteral("input"),  QStringLiteral("button"),
        QStringLiteral("select"), QStringLiteral("option"), QStringLiteral("textarea"),
        QStringLiteral("dialog"), QStringLiteral("portal"), QStringLiteral("isindex"),
        QStringLiteral("keygen"), QStringLiteral("plaintext"), QStringLiteral("listing"),
    };
    return names;
}

// Attributes that hold an address the page would follow when the reader asks.
const QSet<QString>& linkAttributes() {
    static const QSet<QString> names{
        QStringLiteral("href"), QStringLiteral("action"),   QStringLiteral("xlink:href"),
        QStringLiteral("cite"), QStringLiteral("longdesc"),
    };
    return names;
}

// Attributes that hold an address the page loads by itself: only the portal's hosts may answer them.
const QSet<QString>& resourceAttributes() {
    static const QSet<QString> names{
        QStringLiteral("src"),    QStringLiteral("data"),   QStringLiteral("poster"),
        QStringLiteral("background"), QStringLiteral("codebase"), QStringLiteral("dynsrc"),
        QStringLiteral("lowsrc"), QStringLiteral("srcset"), QStringLiteral("imagesrcset"),
    };
    return names;
}

// Attributes dropped whatever their value: scripts, other documents, windows and layers of their own,
// tracking pings, and names that would shadow the document's own properties.
const QSet<QString>& droppedAttributes() {
    // Event handlers, meaning any name that starts with "on", are dropped separately in
    // keptAttribute.
    static const QSet<QString> names{
        QStringLiteral("srcdoc"),  QStringLiteral("formaction"), QStringLiteral("http-equiv"),
        QStringLiteral("target"),  QStringLiteral("formtarget"), QStringLiteral("ping"),
        QStringLiteral("popover"), QStringLiteral("popovertarget"), QStringLiteral("is"),
    };
    return names;
}

// Style properties an article keeps: how text, colours and boxes look in the flow of the page. Anything
// else (position, z-index, offsets, transforms, animations ...) is dropped, so no element leaves the
// flow to lie over the page or the screen.
const QSet<QString>& keptStyleProperties() {
    static const QSet<QString> names{
        QStringLiteral("color"), QStringLiteral("background"), QStringLiteral("background-color"),
        QStringLiteral("background-image"), QStringLiteral("background-repeat"),
        QStringLiteral("background-position"), QStringLiteral("background-size"), QStringLiteral("font"),
        QStringLiteral("font-family"), QStringLiteral("font-size"), QStringLiteral("font-style"),
        QStringLiteral("font-weight"), QStringLiteral("font-variant"), QStringLiteral("text-align"),
        QStringLiteral("text-decoration"), QStringLiteral("text-indent"), QStringLiteral("text-transform"),
        QStringLiteral("text-shadow"), QStringLiteral("line-height"), QStringLiteral("letter-spacing"),
        QStringLiteral("word-spacing"), QStringLiteral("white-space"), QStringLiteral("word-wrap"),
        QStringLiteral("word-break"), QStringLiteral("overflow-wrap"), QStringLiteral("vertical-align"),
        QStringLiteral("margin"), QStringLiteral("margin-top"), QStringLiteral("margin-right"),
        QStringLiteral("margin-bottom"), QStringLiteral("margin-left"), QStringLiteral("padding"),
        QStringLiteral("padding-top"), QStringLiteral("padding-right"), QStringLiteral("padding-bottom"),
        QStringLiteral("padding-left"), QStringLiteral("border"), QStringLiteral("border-top"),
        QStringLiteral("border-right"), QStringLiteral("border-bottom"), QStringLiteral("border-left"),
        QStringLiteral("border-color"), QStringLiteral("border-style"), QStringLiteral("border-width"),
        QStringLiteral("border-radius"), QStringLiteral("border-collapse"), QStringLiteral("border-spacing"),
        QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("min-width"),
        QStringLiteral("max-width"), QStringLiteral("min-height"), QStringLiteral("max-height"),
        QStringLiteral("display"), QStringLiteral("float"), QStringLiteral("clear"),
        QStringLiteral("list-style"), QStringLiteral("list-style-type"), QStringLiteral("list-style-position"),
    };
    return names;
}

// CSS functions a kept value may call; url() is judged by its address.
const QSet<QString>& keptStyleFunctions() {
    static const QSet<QString> names{
        QStringLiteral("rgb"), QStringLiteral("rgba"), QStringLiteral("hsl"), QStringLiteral("hsla"),
        QStringLiteral("calc"), QStringLiteral("url"), QStringLiteral("linear-gradient"),
        QStringLiteral("-webkit-linear-gradient"), QStringLiteral("radial-gradient"),
        QStringLiteral("-webkit-radial-gradient"),
    };
    return names;
}

// Letters, digits and - _ : . make up tag and attribute names here; any other character ends a tag
// name, and an attribute name holding one is dropped in keptAttribute.
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':') ||
           c == QLatin1Char('.');
}

// Only these five count as space; other control characters and other spaces become part of a name
// or value.
bool isSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// Character references as the browser reads them in an attribute, enough to see through a disguised
// scheme ("jav&#x61;script&colon;").
QString decodeReferences(const QString& text) {
    // Names are matched in lower case and only these ten decode; any other named reference stays
    // as written.
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("colon"), QStringLiteral(":")},
        {QStringLiteral("tab"), QStringLiteral("\t")}, {QStringLiteral("newline"), QStringLiteral("\n")},
        {QStringLiteral("sol"), QStringLiteral("/")},  {QStringLiteral("nbsp"), QStringLiteral(" ")},
    };
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i);
            continue;
        }
        // j walks past the reference. On success, i moves to its last character so the loop
        // carries on after it. The ';' is optional, so "&#106avascript" already reads as
        // "javascript".
        qsizetype j = i + 1;
        if (j < text.size() && text.at(j) == QLatin1Char('#')) {
            ++j;
            const bool hex =
                j < text.size() && (text.at(j) == QLatin1Char('x') || text.at(j) == QLatin1Char('X'));
            if (hex) ++j;
            const qsizetype start = j;
            while (j < text.size() && (hex ? isxdigit(text.at(j).toLatin1()) : text.at(j).isDigit())) ++j;
            bool ok = false;
            const uint code = text.mid(start, j - start).toUInt(&ok, hex ? 16 : 10);
            // Zero, an empty digit run as in "&#;", or a number above the Unicode range fails here
            // and falls through, so the digits are left as plain text.
            if (ok && code > 0 && code <= 0x10FFFF) {
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                if (j < text.size() && text.at(j) == QLatin1Char(';')) ++j;
                i = j - 1;
                continue;
            }
        } else {
            while (j < text.size() && text.at(j).isLetter()) ++j;
            // The whole run of letters must name an entry: "&COLON;" decodes, but "&colons" does
            // not.
            const QString name = text.mid(i + 1, j - i - 1).toLower();
            if (named.contains(name)) {
                out += named.value(name);
                if (j < text.size() && text.at(j) == QLatin1Char(';')) ++j;
                i = j - 1;
                continue;
            }
        }
        // A reference that did not decode keeps its '&', and reading goes on from the next
        // character.
        out += text.at(i);
    }
    return out;
}

// Web addresses (absolute or relative) pass; any other scheme (javascript:, vbscript:, data:, file: ...)
// does not.
bool isSafeAddress(const QString& value) {
    // Every character up to and including space (controls, tabs, line breaks) is removed and the
    // rest is lowered before the scheme is read, so " JaVa\tScript:" is judged as "javascript:".
    QString plain;
    for (QChar c : decodeReferences(value)) {
        if (c.unicode() > 0x20) plain += c.toLower();
    }
    // The first ':' that comes before any '/', '?' or '#' ends a scheme. A slash, query or
    // fragment first, no ':' at all, or an empty value counts as relative: "/a:b" and "page.html"
    // pass, while "data:x" fails.
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain.at(i);
        if (c == QLatin1Char(':')) {
            const QString scheme = plain.left(i);
            return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                   scheme == QLatin1String("mailto");
        }
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) return true;
    }
    return true;
}

// Every candidate of a srcset ("address [descriptor], ...") on the portal's hosts.
bool isPortalSourceSet(const QString& value, const QStringList& hosts) {
    // Each pass skips separators, takes the address up to the next space, then skips its
    // descriptors up to the next comma; an address ending in a comma has none. "a.png 1x, b.png
    // 2x" checks a.png, skips " 1x", then checks b.png. An empty or all-separator value checks no
    // address and is refused.
    qsizetype i = 0;
    bool any = false;
    while (i < value.size()) {
        while (i < value.size() && (isSpace(value.at(i)) || value.at(i) == QLatin1Char(','))) ++i;
        if (i >= value.size()) break;
        const qsizetype start = i;
        while (i < value.size() && !isSpace(value.at(i))) ++i;
        QString address = value.mid(start, i - start);
        const bool ended = address.endsWith(QLatin1Char(','));
        while (address.endsWith(QLatin1Char(','))) address.chop(1);
        if (!ui::isAddressTextOnHosts(address, hosts)) return false;
        any = true;
        if (ended) continue;
        while (i < value.size() && value.at(i) != QLatin1Char(',')) ++i;  // the descriptors
    }
    return any;
}

// One declaration's value: only kept functions, every url() on the portal's hosts.
bool isKeptStyleValue(const QString& value, const QStringList& hosts) {
    qsizetype i = 0;
    while (i < value.size()) {
        // Each '(' is judged by the name just before it, so calls nested in calc() or a gradient
        // are each checked. A bare "(" reads as the empty name, which the list lacks, and refuses
        // the value.
        const qsizetype open = value.indexOf(QLatin1Char('('), i);
        if (open < 0) break;
        qsizetype nameStart = open;
        while (nameStart > 0 && (value.at(nameStart - 1).isLetterOrNumber() ||
                                 value.at(nameStart - 1) == QLatin1Char('-') ||
                                 value.at(nameStart - 1) == QLatin1Char('_')))
            --nameStart;
        const QString function = value.mid(nameStart, open - nameStart).toLower();
        if (!keptStyleFunctions().contains(function)) return false;
        i = open + 1;
        if (function != QLatin1String("url")) continue;
        // For url() the address is the text up to the first ')', trimmed, with one pair of
        // matching quotes removed: "url('x.png')" checks x.png.
        const qsizetype close = value.indexOf(QLatin1Char(')'), open);
        // An unclosed url( refuses the whole value.
        if (close < 0) return false;
        QString address = value.mid(open + 1, close - open - 1).trimmed();
        if (address.size() >= 2 && (address.front() == QLatin1Char('"') || address.front() == QLatin1Char('\'')) &&
            address.back() == address.front())
            address = address.mid(1, address.size() - 2);
        if (!ui::isAddressTextOnHosts(address, hosts)) return false;
        i = close + 1;
    }
    return true;
}

// The style attribute with only its kept declarations, or empty. A declaration that escapes, comments,
// quotes unevenly or holds braces or markup is dropped whole rather than read.
QString cleanStyle(const QString& value, const QStringList& hosts) {
    // keptAttribute passes the style with its references already decoded, so these checks see the
    // text the browser will read. Properties are trimmed and lowered both for the lookup and when
    // written back, and values are trimmed but keep their case: "color:red; Position:fixed" gives
    // "color:red".
    QStringList kept;
    for (const QString& declaration : value.split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString v = declaration.mid(colon + 1).trimmed();
        if (!keptStyleProperties().contains(property) || v.isEmpty()) continue;
        // Besides escapes, comments, uneven quotes, braces and '<', any '@' also drops the
        // declaration.
        if (v.contains(QLatin1Char('\\')) || v.contains(QLatin1String("/*")) || v.contains(QLatin1Char('{')) ||
            v.contains(QLatin1Char('}')) || v.contains(QLatin1Char('<')) || v.contains(QLatin1Char('@')) ||
            v.count(QLatin1Char('"')) % 2 != 0 || v.count(QLatin1Char('\'')) % 2 != 0)
            continue;
        if (!isKeptStyleValue(v, hosts)) continue;
        kept << property + QLatin1Char(':') + v;
    }
    return kept.join(QLatin1Char(';'));
}

// Values are always written inside double quotes, so only '"' and the angle brackets are replaced;
// a '&' stays, and the browser decodes its references.
QString escapedAttribute(const QString& value) {
    QString out = value;
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

// A value the engine must read exactly as it was checked: every reference already decoded.
QString escapedCheckedAttribute(const QString& value) {
    QString out = value;
    // '&' goes first, because escaping it after the others would turn the new "&quot;" into
    // "&amp;quot;".
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    return escapedAttribute(out);
}

struct Tag {
    QString name;  // lower case
    bool closing = false;
    bool selfClosing = false;
    QList<QPair<QString, QString>> attributes;  // names in lower case, values raw
    qsizetype end = 0;                          // index after '>'
};

// Reads the tag that starts at text[start] == '<'; false when no tag starts there.
bool readTag(const QString& text, qsizetype start, Tag& tag) {
    // A '<' not followed by a letter, after an optional '/', is no tag, and cleanHtml writes it as
    // "&lt;", so "a < b" stays text.
    qsizetype i = start + 1;
    if (i < text.size() && text.at(i) == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    if (i >= text.size() || !text.at(i).isLetter()) return false;
    const qsizetype nameStart = i;
    while (i < text.size() && isNameChar(text.at(i))) ++i;
    tag.name = text.mid(nameStart, i - nameStart).toLower();
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>')) {
            tag.end = i + 1;
            return true;
        }
        if (isSpace(c)) {
            ++i;
            continue;
        }
        // A '/' marks the tag self-closing only when '>' follows at once; anywhere else it is
        // skipped like a space.
        if (c == QLatin1Char('/')) {
            tag.selfClosing = i + 1 < text.size() && text.at(i + 1) == QLatin1Char('>');
            ++i;
            continue;
        }
        const qsizetype attrStart = i;
        while (i < text.size() && !isSpace(text.at(i)) && text.at(i) != QLatin1Char('>') &&
               text.at(i) != QLatin1Char('=') && !(text.at(i) == QLatin1Char('/') && i > attrStart))
            ++i;
        // Only a '=' with no name before it gets here; taking one character keeps the loop moving,
        // and the name "=" then fails the name check in keptAttribute.
        if (i == attrStart) ++i;  // a lone '=' or the like
        const QString name = text.mid(attrStart, i - attrStart).toLower();
        while (i < text.size() && isSpace(text.at(i))) ++i;
        QString value;
        if (i < text.size() && text.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < text.size() && isSpace(text.at(i))) ++i;
            // A quoted value runs to the matching quote, so a '>' inside it does not end the tag.
            // Without a closing quote, the value and the tag run to the end of the text.
            if (i < text.size() && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
                const QChar quote = text.at(i);
                const qsizetype valueStart = ++i;
                while (i < text.size() && text.at(i) != quote) ++i;
                value = text.mid(valueStart, i - valueStart);
                if (i < text.size()) ++i;
            } else {
                // An unquoted value ends at a space or a '>', and any quotes inside it stay part
                // of the value.
                const qsizetype valueStart = i;
                while (i < text.size() && !isSpace(text.at(i)) && text.at(i) != QLatin1Char('>')) ++i;
                value = text.mid(valueStart, i - valueStart);
            }
        }
        // An attribute without '=' gets an empty value. Duplicates are all kept, and keptAttribute
        // judges and writes each one on its own.
        tag.attributes.append({name, value});
    }
    tag.end = text.size();  // unterminated: the rest belongs to the tag
    return true;
}

// The attribute as the cleaned page writes it (name="value"), or empty when it is dropped.
QString keptAttribute(const QString& element, const QString& name, const QString& value,
                      const QStringList& hosts) {
    // The name is checked character by character, so a name holding a quote, '<', '=' or '/' is
    // dropped rather than written.
    if (name.isEmpty()) return {};
    for (QChar c : name) {
        if (!isNameChar(c)) return {};
    }
    // Any name beginning with "on" goes, whatever follows.
    if (name.startsWith(QLatin1String("on")) || droppedAttributes().contains(name)) return {};
    // A named picture, embed or form shadows the document's own properties of that name.
    if (name == QLatin1String("name") && element != QLatin1String("a") && element != QLatin1String("map"))
        return {};
    const auto written = [&](const QString& text) -> QString {
        return name + QStringLiteral("=\"") + text + QLatin1Char('"');
    };
    if (resourceAttributes().contains(name)) {
        // The decoded, trimmed address is both what gets checked and what gets written, escaped so
        // the browser decodes it back to that same text.
        const QString address = decodeReferences(value);
        // Both srcset and imagesrcset end in "srcset" and so take the candidate-list check.
        const bool kept = name.endsWith(QLatin1String("srcset")) ? isPortalSourceSet(address, hosts)
                                                                  : ui::isAddressTextOnHosts(address, hosts);
        return kept ? written(escapedCheckedAttribute(address.trimmed())) : QString();
    }
    // A link is checked only for its scheme, on any host, and is written as given, references
    // included.
    if (linkAttributes().contains(name)) return isSafeAddress(value) ? written(escapedAttribute(value)) : QString();
    if (name == QLatin1String("style")) {
        const QString style = cleanStyle(decodeReferences(value), hosts);
        return style.isEmpty() ? QString() : written(escapedCheckedAttribute(style));
    }
    // Any other attribute keeps its raw value, escaped only for the double quotes it sits in.
    return written(escapedAttribute(value));
}

QString escapedText(const QString& text) {
    // toHtmlEscaped covers &, <, > and the double quote. The single quote is replaced too, so the
    // result can stand in text or in an attribute quoted either way.
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

QString shortenedTime(const QString& time) {
    // Drops the last three characters, so "12:30:45" becomes "12:30"; a value of three characters
    // or fewer is kept as it is.
    return time.size() > 3 ? time.left(time.size() - 3) : time;
}

}  // namespace

QString cleanHtml(const QString& html) {
    // Read once: every address of the page is checked against them.
    const QStringList hosts = platform::build::portalHosts();
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        // Text between tags is copied as it is: its references stay, and a lone '>' is kept.
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        // A comment is dropped up to its "-->", or to the end of the text when it is unclosed.
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        // Other "<!" and "<?" constructs, such as a doctype, CDATA or a processing instruction,
        // are dropped up to the first '>'.
        if (i + 1 < html.size() &&
            (html.at(i + 1) == QLatin1Char('!') || html.at(i + 1) == QLatin1Char('?'))) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), i);
            i = end < 0 ? html.size() : end + 1;
            continue;
        }
        Tag tag;
        // Not a tag: the '<' is escaped and reading goes on with the next character.
        if (!readTag(html, i, tag)) {
            out += QStringLiteral("&lt;");
            ++i;
            continue;
        }
        i = tag.end;
        // For these elements an opening tag skips ahead, while a closing or self-closing tag is
        // simply dropped.
        if (droppedWithContent().contains(tag.name)) {
            if (tag.closing || tag.selfClosing) continue;
            // Skip to the matching end tag (or the end of the text).
            const QString closing = QStringLiteral("</") + tag.name;
            qsizetype at = i;
            while (true) {
                // The search ignores case and nesting. After "<svg><svg></svg>x</svg>", reading
                // resumes at x, and the later "</svg>" is then dropped as a lone closing tag.
                at = html.indexOf(closing, at, Qt::CaseInsensitive);
                if (at < 0) {
                    i = html.size();
                    break;
                }
                const qsizetype after = at + closing.size();
                // A match followed by a name character, such as "</scripts" when looking for
                // script, is not the end tag, and the search moves past it.
                if (after >= html.size() || !isNameChar(html.at(after))) {
                    const qsizetype end = html.indexOf(QLatin1Char('>'), after);
                    i = end < 0 ? html.size() : end + 1;
                    break;
                }
                at = after;
            }
            continue;
        }
        // Dropped tags vanish in both their opening and closing forms, and their content is
        // cleaned like any other text.
        if (droppedTags().contains(tag.name)) continue;
        if (tag.closing) {
            // A closing tag is written with just its lower-case name, and any attributes on it are
            // discarded.
            out += QStringLiteral("</") + tag.name + QLatin1Char('>');
            continue;
        }
        // An opening tag is rebuilt from its name, so nothing of the original survives beyond what
        // keptAttribute returns.
        out += QLatin1Char('<') + tag.name;
        for (const auto& [name, value] : tag.attributes) {
            const QString attribute = keptAttribute(tag.name, name, value, hosts);
            if (!attribute.isEmpty()) out += QLatin1Char(' ') + attribute;
        }
        out += tag.selfClosing ? QStringLiteral("/>") : QStringLiteral(">");
    }
    return out;
}

QString rewriteBody(const QString& html) {
    // Runs on cleanHtml's output, whose tag and attribute names are lower case, so these
    // case-sensitive replacements reach every img, embed and video tag. "&nbsp;" is removed
    // outright, not turned into a plain space. The renames apply wherever "width=" or "height="
    // appears, and the renamed attributes no longer size their elements.
    QString out = html;
    out.remove(QStringLiteral("&nbsp;"));
    out.replace(QStringLiteral("<img"), QStringLiteral("<br><img"));
    out.replace(QStringLiteral("<embed"), QStringLiteral("<br><embed"));
    out.replace(QStringLiteral("<video"), QStringLiteral("<br><video"));
    out.replace(QStringLiteral("width="), QStringLiteral("width2="));
    out.replace(QStringLiteral("height="), QStringLiteral("height2="));
    return out;
}

// A number is written without a fraction when toIntegral gives a qint64 under Fraction::Refuse;
// otherwise it keeps up to 15 significant digits, so 0.1 gives "0.1". Null, arrays, objects and
// missing keys give an empty string.
QString fieldText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double: {
            const double d = value.toDouble();
            if (const auto whole = platform::values::toIntegral<qint64>(d, platform::values::Fraction::Refuse))
                return QString::number(*whole);
            return QString::number(d, 'g', 15);
        }
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return QLatin1String("");
    }
}

// Only kNews gets the news word; every other tag, including one that templateNameFor rejects, gets
// one of the other two words according to isRaider.
QString pageTypeWord(int detailTag, bool isRaider) {
    if (detailTag == kNews) return QStringLiteral("新闻");
    return isRaider ? QStringLiteral("攻略") : QStringLiteral("评测");
}

// The empty name marks input that no template serves: pageHtml then returns an empty page, and
// placeholderValues returns an empty map.
QString templateNameFor(const PageInput& input) {
    if (input.detailTag == kNews) return QStringLiteral("newsDetail");
    if (input.detailTag != kReview && input.detailTag != kGuide) return {};
    // A review or guide with an "App" object uses strategyDetail; without one it falls back to the
    // news layout.
    return input.detail.value(QStringLiteral("App")).isObject() ? QStringLiteral("strategyDetail")
                                                                : QStringLiteral("newsDetail");
}

QHash<QString, QString> placeholderValues(const PageInput& input) {
    QHash<QString, QString> values;
    const QString templateName = templateNameFor(input);
    if (templateName.isEmpty()) return values;
    const QJsonObject& d = input.detail;
    // The hosts are read here and again inside cleanHtml, once each per call.
    const QStringList hosts = platform::build::portalHosts();
    const auto text = [&](const QJsonObject& o, const char* key) {
        return escapedText(fieldText(o.value(QLatin1String(key))));
    };
    if (templateName == QLatin1String("strategyDetail")) {
        const QJsonObject app = d.value(QStringLiteral("App")).toObject();
        const QString icon = fieldText(app.value(QStringLiteral("IconUrl")));
        // The icon is written trimmed and escaped only when it is on the portal hosts. Otherwise
        // the placeholder is filled with an empty string rather than left in place.
        values.insert(QStringLiteral("icon"), ui::isAddressTextOnHosts(icon, hosts) ? escapedText(icon.trimmed()) : QString());
        values.insert(QStringLiteral("appName"), text(app, "Name"));
        values.insert(QStringLiteral("size"), text(app, "Size"));
        values.insert(QStringLiteral("language"), text(app, "Language"));
        values.insert(QStringLiteral("version"), text(app, "Version"));
        values.insert(QStringLiteral("categoryName"), text(app, "CategoryName"));
        values.insert(QStringLiteral("recommend"), text(app, "Recommend"));
    }
    // The fields from here on are filled for both templates. The app fields exist only for
    // strategyDetail, so app placeholders in the news template stay as written.
    const QString time = fieldText(d.value(QStringLiteral("ModifyTime")));
    values.insert(QStringLiteral("title"), text(d, "Title"));
    values.insert(QStringLiteral("modifyTime"),
                  escapedText(input.detailTag == kNews ? time : shortenedTime(time)));
    values.insert(QStringLiteral("commentCount"), text(d, "CommentCount"));
    values.insert(QStringLiteral("author"), text(d, "Author"));
    // The summary is markup: it is cleaned, then rewritten, and inserted without the escaping the
    // text fields get.
    values.insert(QStringLiteral("summary"), rewriteBody(cleanHtml(input.body)));
    // pageType is one of three fixed words and is inserted without escaping.
    values.insert(QStringLiteral("pageType"), pageTypeWord(input.detailTag, input.isRaider));
    values.insert(QStringLiteral("contentPolicy"),
                  escapedText(ui::contentSecurityPolicy(hosts)));
    return values;
}

// Each "[" starts a candidate name that runs to the next "]". A known name is replaced by its
// value, which is not scanned again, so brackets inside values stay. An unknown name writes only
// its '[' and reading resumes just after it: "[a[title]" gives "[a" followed by the title. When no
// "]" is left, the rest is copied as it is.
QString fillPlaceholders(const QString& text, const QHash<QString, QString>& values) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            out += QStringView(text).mid(open);
            break;
        }
        const QString name = text.mid(open + 1, close - open - 1);
        const auto it = values.constFind(name);
        if (it == values.constEnd()) {
            out += QLatin1Char('[');
            i = open + 1;
            continue;
        }
        out += *it;
        i = close + 1;
    }
    return out;
}

QString pageHtml(const QString& templateText, const PageInput& input) {
    // Checked first, so unsupported input yields an empty page rather than the template with its
    // placeholders unfilled.
    if (templateNameFor(input).isEmpty()) return {};
    return fillPlaceholders(templateText, placeholderValues(input));
}

QString webAddress(const QString& host, const QString& path) {
    QString h = host;
    while (h.endsWith(QLatin1Char('/'))) h.chop(1);
    QString p = path;
    while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
    const bool hasScheme = h.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                           h.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    return (hasScheme ? QString() : QStringLiteral("http://")) + h + QLatin1Char('/') + p;
}

QString articleWebAddress(qint64 detailID) {
    // The ID goes into the path in decimal, so 42 gives "review/view-42.html" on the web host.
    return webAddress(platform::build::webHost(), QStringLiteral("review/view-%1.html").arg(detailID));
}

}  // namespace article
