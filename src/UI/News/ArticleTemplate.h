#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

// Turning an article reply into the page the article screen shows: the template is chosen by the kind,
// its placeholders are filled in one pass (a value that holds a placeholder's name stays as it is), every
// portal value goes in HTML-escaped except the body HTML, which is cleaned instead.
namespace article {

// Article kinds (DetailController::detailTag).
inline constexpr int kNews = 1;
inline constexpr int kReview = 2;
inline constexpr int kGuide = 3;

struct PageInput {
    int detailTag = kGuide;
    bool isRaider = false;
    QJsonObject detail;  // the decoded page-1 reply
    QString body;        // the body HTML: page 1's Summary or a later page's text
};

// "newsDetail" or "strategyDetail"; empty for a kind that shows nothing.
QString templateNameFor(const PageInput& input);
// The placeholder values the kind uses (names without brackets), already escaped or cleaned, and
// "contentPolicy": the page's Content-Security-Policy for the portal's hosts as they stand now.
QHash<QString, QString> placeholderValues(const PageInput& input);
// Replaces every "[name]" whose name is a key, in one pass over the text.
QString fillPlaceholders(const QString& text, const QHash<QString, QString>& values);
// The body HTML made safe to show: no scripts, frames, forms, raw-text or style-changing elements, no
// event attributes, no script addresses; pictures, media and embeds only from the portal's hosts (no
// other address the page would load by itself, file: included); style attributes keep only what styles
// text, colours and boxes in the flow (nothing positioned or layered over the page); links stay, for the
// web view to hand to the browser; everything else kept.
QString cleanHtml(const QString& html);
// The body rewrites: "&nbsp;" dropped, pictures, embeds and videos on a line of their own, their own
// width and height attributes disabled.
QString rewriteBody(const QString& html);
// The value of a reply field as the page shows it: text as it is, numbers without needless digits,
// absent or null as empty.
QString fieldText(const QJsonValue& value);
// The kind word: "新闻", "攻略" or "评测".
QString pageTypeWord(int detailTag, bool isRaider);
// The whole page: template text filled; empty when the kind shows nothing.
QString pageHtml(const QString& templateText, const PageInput& input);

// "http://" + host + "/" + path with exactly one "/" between host and path.
QString webAddress(const QString& host, const QString& path);
// The article's page on the portal's web host ("review/view-<id>.html").
QString articleWebAddress(qint64 detailID);

}  // namespace article
