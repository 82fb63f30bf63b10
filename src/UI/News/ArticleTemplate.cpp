#include "UI/News/ArticleTemplate.h"

#include <QJsonValue>
#include <QSet>

#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Values.h"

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

// Elements dropped while their text stays.
const QSet<QString>& droppedTags() {
    static const QSet<QString> names{
        QStringLiteral("html"),   QStringLiteral("head"),   QStringLiteral("body"),
        QStringLiteral("meta"),   QStringLiteral("link"),   QStringLiteral("base"),
        QStringLiteral("form"),   QStringLiteral("input"),  QStringLiteral("button"),
        QStringLiteral("select"), QStringLiteral("option"), QStringLiteral("textarea"),
        QStringLiteral("dialog"), QStringLiteral("portal"), QStringLiteral("isindex"),
        QStringLiteral("keygen"),
    };
    return names;
}

// Attributes that hold an address the page would load or follow.
const QSet<QString>& addressAttributes() {
    static const QSet<QString> names{
        QStringLiteral("href"),       QStringLiteral("src"),        QStringLiteral("data"),
        QStringLiteral("action"),     QStringLiteral("formaction"), QStringLiteral("poster"),
        QStringLiteral("background"), QStringLiteral("xlink:href"), QStringLiteral("codebase"),
        QStringLiteral("cite"),       QStringLiteral("longdesc"),   QStringLiteral("dynsrc"),
        QStringLiteral("lowsrc"),     QStringLiteral("srcset"),     QStringLiteral("ping"),
    };
    return names;
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':') ||
           c == QLatin1Char('.');
}

bool isSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// Character references as the browser reads them in an attribute, enough to see through a disguised
// scheme ("jav&#x61;script&colon;").
QString decodeReferences(const QString& text) {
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
            if (ok && code > 0 && code <= 0x10FFFF) {
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                if (j < text.size() && text.at(j) == QLatin1Char(';')) ++j;
                i = j - 1;
                continue;
            }
        } else {
            while (j < text.size() && text.at(j).isLetter()) ++j;
            const QString name = text.mid(i + 1, j - i - 1).toLower();
            if (named.contains(name)) {
                out += named.value(name);
                if (j < text.size() && text.at(j) == QLatin1Char(';')) ++j;
                i = j - 1;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// Web addresses (absolute or relative) pass; any other scheme (javascript:, vbscript:, data:, file: ...)
// does not.
bool isSafeAddress(const QString& value) {
    QString plain;
    for (QChar c : decodeReferences(value)) {
        if (c.unicode() > 0x20) plain += c.toLower();
    }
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

bool isSafeStyle(const QString& value) {
    QString plain;
    for (QChar c : decodeReferences(value)) {
        if (!isSpace(c) && c.unicode() > 0x20 && c != QLatin1Char('\\')) plain += c.toLower();
    }
    return !plain.contains(QLatin1String("javascript:")) && !plain.contains(QLatin1String("expression(")) &&
           !plain.contains(QLatin1String("vbscript:")) && !plain.contains(QLatin1String("-moz-binding")) &&
           !plain.contains(QLatin1String("behavior:"));
}

QString escapedAttribute(const QString& value) {
    QString out = value;
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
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
        if (c == QLatin1Char('/')) {
            tag.selfClosing = i + 1 < text.size() && text.at(i + 1) == QLatin1Char('>');
            ++i;
            continue;
        }
        const qsizetype attrStart = i;
        while (i < text.size() && !isSpace(text.at(i)) && text.at(i) != QLatin1Char('>') &&
               text.at(i) != QLatin1Char('=') && !(text.at(i) == QLatin1Char('/') && i > attrStart))
            ++i;
        if (i == attrStart) ++i;  // a lone '=' or the like
        const QString name = text.mid(attrStart, i - attrStart).toLower();
        while (i < text.size() && isSpace(text.at(i))) ++i;
        QString value;
        if (i < text.size() && text.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < text.size() && isSpace(text.at(i))) ++i;
            if (i < text.size() && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
                const QChar quote = text.at(i);
                const qsizetype valueStart = ++i;
                while (i < text.size() && text.at(i) != quote) ++i;
                value = text.mid(valueStart, i - valueStart);
                if (i < text.size()) ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < text.size() && !isSpace(text.at(i)) && text.at(i) != QLatin1Char('>')) ++i;
                value = text.mid(valueStart, i - valueStart);
            }
        }
        tag.attributes.append({name, value});
    }
    tag.end = text.size();  // unterminated: the rest belongs to the tag
    return true;
}

bool keepAttribute(const QString& name, const QString& value) {
    if (name.isEmpty()) return false;
    for (QChar c : name) {
        if (!isNameChar(c)) return false;
    }
    if (name.startsWith(QLatin1String("on")) || name == QLatin1String("srcdoc") ||
        name == QLatin1String("formaction") || name == QLatin1String("http-equiv"))
        return false;
    if (addressAttributes().contains(name) && !isSafeAddress(value)) return false;
    if (name == QLatin1String("style") && !isSafeStyle(value)) return false;
    return true;
}

QString escapedText(const QString& text) {
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

QString shortenedTime(const QString& time) {
    return time.size() > 3 ? time.left(time.size() - 3) : time;
}

}  // namespace

QString cleanHtml(const QString& html) {
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        if (i + 1 < html.size() &&
            (html.at(i + 1) == QLatin1Char('!') || html.at(i + 1) == QLatin1Char('?'))) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), i);
            i = end < 0 ? html.size() : end + 1;
            continue;
        }
        Tag tag;
        if (!readTag(html, i, tag)) {
            out += QStringLiteral("&lt;");
            ++i;
            continue;
        }
        i = tag.end;
        if (droppedWithContent().contains(tag.name)) {
            if (tag.closing || tag.selfClosing) continue;
            // Skip to the matching end tag (or the end of the text).
            const QString closing = QStringLiteral("</") + tag.name;
            qsizetype at = i;
            while (true) {
                at = html.indexOf(closing, at, Qt::CaseInsensitive);
                if (at < 0) {
                    i = html.size();
                    break;
                }
                const qsizetype after = at + closing.size();
                if (after >= html.size() || !isNameChar(html.at(after))) {
                    const qsizetype end = html.indexOf(QLatin1Char('>'), after);
                    i = end < 0 ? html.size() : end + 1;
                    break;
                }
                at = after;
            }
            continue;
        }
        if (droppedTags().contains(tag.name)) continue;
        if (tag.closing) {
            out += QStringLiteral("</") + tag.name + QLatin1Char('>');
            continue;
        }
        out += QLatin1Char('<') + tag.name;
        for (const auto& [name, value] : tag.attributes) {
            if (!keepAttribute(name, value)) continue;
            out +=
                QLatin1Char(' ') + name + QStringLiteral("=\"") + escapedAttribute(value) + QLatin1Char('"');
        }
        out += tag.selfClosing ? QStringLiteral("/>") : QStringLiteral(">");
    }
    return out;
}

QString rewriteBody(const QString& html) {
    QString out = html;
    out.remove(QStringLiteral("&nbsp;"));
    out.replace(QStringLiteral("<img"), QStringLiteral("<br><img"));
    out.replace(QStringLiteral("<embed"), QStringLiteral("<br><embed"));
    out.replace(QStringLiteral("<video"), QStringLiteral("<br><video"));
    out.replace(QStringLiteral("width="), QStringLiteral("width2="));
    out.replace(QStringLiteral("height="), QStringLiteral("height2="));
    return out;
}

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

QString pageTypeWord(int detailTag, bool isRaider) {
    if (detailTag == kNews) return QStringLiteral("新闻");
    return isRaider ? QStringLiteral("攻略") : QStringLiteral("评测");
}

QString templateNameFor(const PageInput& input) {
    if (input.detailTag == kNews) return QStringLiteral("newsDetail");
    if (input.detailTag != kReview && input.detailTag != kGuide) return {};
    return input.detail.value(QStringLiteral("App")).isObject() ? QStringLiteral("strategyDetail")
                                                                : QStringLiteral("newsDetail");
}

QHash<QString, QString> placeholderValues(const PageInput& input) {
    QHash<QString, QString> values;
    const QString templateName = templateNameFor(input);
    if (templateName.isEmpty()) return values;
    const QJsonObject& d = input.detail;
    const auto text = [&](const QJsonObject& o, const char* key) {
        return escapedText(fieldText(o.value(QLatin1String(key))));
    };
    if (templateName == QLatin1String("strategyDetail")) {
        const QJsonObject app = d.value(QStringLiteral("App")).toObject();
        const QString icon = fieldText(app.value(QStringLiteral("IconUrl")));
        values.insert(QStringLiteral("icon"), isSafeAddress(icon) ? escapedText(icon) : QString());
        values.insert(QStringLiteral("appName"), text(app, "Name"));
        values.insert(QStringLiteral("size"), text(app, "Size"));
        values.insert(QStringLiteral("language"), text(app, "Language"));
        values.insert(QStringLiteral("version"), text(app, "Version"));
        values.insert(QStringLiteral("categoryName"), text(app, "CategoryName"));
        values.insert(QStringLiteral("recommend"), text(app, "Recommend"));
    }
    const QString time = fieldText(d.value(QStringLiteral("ModifyTime")));
    values.insert(QStringLiteral("title"), text(d, "Title"));
    values.insert(QStringLiteral("modifyTime"),
                  escapedText(input.detailTag == kNews ? time : shortenedTime(time)));
    values.insert(QStringLiteral("commentCount"), text(d, "CommentCount"));
    values.insert(QStringLiteral("author"), text(d, "Author"));
    values.insert(QStringLiteral("summary"), rewriteBody(cleanHtml(input.body)));
    values.insert(QStringLiteral("pageType"), pageTypeWord(input.detailTag, input.isRaider));
    return values;
}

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
    return webAddress(platform::build::webHost(), QStringLiteral("review/view-%1.html").arg(detailID));
}

}  // namespace article
