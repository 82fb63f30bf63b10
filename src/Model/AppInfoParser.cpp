/*
 * Builds AppInfoLite and AdvertActivity records from decoded replies: JSON list entries, XML
 * upgrade lists and XML activity lists each have their own entry point. The anonymous helpers
 * normalise XML text. They cut line breaks, turn site-relative icon paths into web-host addresses,
 * convert megabytes to clamped bytes and parse activity times. ParseAdvertActivity also writes the
 * HasNewsActivity setting through the catalogue hooks, so calling it has an effect beyond its
 * result.
 */
#include "Model/AppInfoParser.h"

#include <QJsonValue>

#include <cmath>
#include <cstdint>

#include "Model/CatalogueHooks.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Values.h"

using platform::values::floatValue;
using platform::values::intValue;
using platform::values::jsonFloat;
using platform::values::jsonInt;
using platform::values::jsonString;

namespace {

// 2^20 bytes.
constexpr std::int64_t kBytesPerMegabyte = 1048576;
// Whole megabytes whose byte count still fits 64 bits.
constexpr std::int64_t kMaxMegabytes = (std::int64_t{1} << 43) - 1;

bool isNewline(QChar c) {
    const char16_t u = c.unicode();
    // Covers LF, VT, FF and CR (0x0A to 0x0D), NEL and the Unicode line and paragraph separators.
    // Tab (0x09) and blanks are not included.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Cuts line breaks (not blanks) from both ends.
QString trimmedOfNewlines(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isNewline(text.at(begin))) ++begin;
    while (end > begin && isNewline(text.at(end - 1))) --end;
    // Returns the text itself when there is nothing to cut.
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

// "scheme://" at the start: an address that already names its scheme.
bool hasScheme(const QString& address) {
    const qsizetype colon = address.indexOf(QLatin1String("://"));
    // -1 means there is no "://"; 0 means an empty scheme. Neither counts as a scheme.
    if (colon <= 0) return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const char16_t u = address.at(i).unicode();
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        const bool other = (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.';
        if (!letter && (i == 0 || !other)) return false;
    }
    return true;
}

// An icon given as a path on the portal's web site becomes an address there.
QString iconAddress(const QString& text) {
    if (text.isEmpty() || hasScheme(text)) return text;
    const QString path = text.startsWith(QLatin1Char('/')) ? text : QLatin1Char('/') + text;
    return QStringLiteral("http://") + platform::build::webHost() + path;
}

// Megabytes (a decimal text) as bytes: the fraction of a megabyte is dropped first.
std::int64_t bytesOfMegabytes(const QString& text) {
    // The fraction is dropped before scaling: "12.9" gives 12, which becomes 12582912 bytes;
    // "-3.5" gives -3.
    const double megabytes = std::trunc(static_cast<double>(floatValue(text)));
    if (std::isnan(megabytes)) return 0;
    // Clamping before the multiplication keeps it from overflowing; infinity lands here too.
    if (megabytes >= static_cast<double>(kMaxMegabytes)) return kMaxMegabytes * kBytesPerMegabyte;
    if (megabytes <= -static_cast<double>(kMaxMegabytes)) return -kMaxMegabytes * kBytesPerMegabyte;
    return static_cast<std::int64_t>(megabytes) * kBytesPerMegabyte;
}

QDateTime activityTime(const QString& text) {
    if (text.isEmpty()) return QDateTime();
    // The format carries no zone, so the result is a local time. Text that does not match gives an
    // invalid QDateTime.
    return QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

std::shared_ptr<AppInfoLite> AppInfoParser::appInfoLiteFromDictionary(const QJsonObject& d) {
    auto app = std::make_shared<AppInfoLite>();
    // AppStar is the fallback. IntStar wins only when it is a number or a non-empty text, so a
    // missing, null or empty IntStar keeps AppStar.
    app->appStar = jsonFloat(d.value(QLatin1String("AppStar")));
    const QJsonValue intStar = d.value(QLatin1String("IntStar"));
    if (intStar.isDouble() || (intStar.isString() && !intStar.toString().isEmpty()))
        app->appStar = jsonFloat(intStar);

    app->BundleId = jsonString(d.value(QLatin1String("BundleID")));
    app->categoryName = jsonString(d.value(QLatin1String("CategoryName")));
    app->ID = jsonInt(d.value(QLatin1String("ID")));
    app->englishName = jsonString(d.value(QLatin1String("EnglishName")));
    app->downloadCount = jsonInt(d.value(QLatin1String("DownloadCount")));
    app->iconUrl = jsonString(d.value(QLatin1String("IconUrl")));
    app->ipaUrl = jsonString(d.value(QLatin1String("IpaUrl")));
    app->name = jsonString(d.value(QLatin1String("Name")));
    const QJsonValue size = d.value(QLatin1String("Size"));
    // Whole megabytes here, unlike the byte count that the XML path stores.
    app->size = jsonInt(size);
    app->version = jsonString(d.value(QLatin1String("Version")));

    // The text keeps the fraction the whole-megabyte size drops ("12.5MB" for 12).
    app->strSize = AppInfoLite::sizeFormat(platform::values::describe(size));
    // A negative count gives a null text.
    app->strDownloadCount = AppInfoLite::countFormat(app->downloadCount);
    return app;
}

QList<std::shared_ptr<AppInfoLite>> AppInfoParser::appLiteFromXMLDocument(const XmlDocument& document,
                                                                          const QString& xPath) {
    QList<std::shared_ptr<AppInfoLite>> apps;
    // Each selected element yields one record, even when none of its children are present.
    for (const XmlNode& node : document.selectNodes(xPath)) {
        auto app = std::make_shared<AppInfoLite>();
        // Each child is optional: a missing one leaves the property as it was.
        const auto with = [&node](const char* name, auto&& apply) {
            // Only a null text counts as absent, so an empty child still overwrites the property.
            const QString text = node.childText(QLatin1String(name));
            if (!text.isNull()) apply(text);
        };
        with("ID", [&](const QString& t) { app->ID = intValue(t); });
        with("Name", [&](const QString& t) { app->name = t; });
        with("EnglishName", [&](const QString& t) { app->englishName = t; });
        // Only HotValue is trimmed before it is parsed; the other integers are parsed as they
        // came.
        with("HotValue", [&](const QString& t) { app->hotValue = intValue(t.trimmed()); });
        with("Version", [&](const QString& t) { app->version = t; });
        // Example: "12.5" gives 12 * 1048576 = 12582912 bytes.
        with("Size", [&](const QString& t) { app->size = bytesOfMegabytes(t); });
        with("AppStar", [&](const QString& t) { app->appStar = floatValue(t); });
        with("ChineseDescription", [&](const QString& t) { app->chineseDescription = trimmedOfNewlines(t); });
        with("DownloadCount", [&](const QString& t) { app->downloadCount = intValue(t); });
        // Line breaks are cut before the scheme test, so a path that starts with a newline still
        // gets the host prepended.
        with("IconUrl", [&](const QString& t) { app->iconUrl = iconAddress(trimmedOfNewlines(t)); });
        with("AppStoreId", [&](const QString& t) { app->appStoreID = t; });
        with("AppStoreUrl", [&](const QString& t) { app->appStoreUrl = t; });
        with("PriceUnit", [&](const QString& t) { app->priceUnit = t; });
        with("CurrentPrice", [&](const QString& t) { app->currentPrice = floatValue(t); });
        with("CategoryName", [&](const QString& t) { app->categoryName = t; });
        with("CategoryEnglishName", [&](const QString& t) { app->categoryEnglishName = t; });
        with("ModifyTime", [&](const QString& t) { app->modifyTime = t; });
        with("BundleID", [&](const QString& t) { app->BundleId = t; });
        with("OriginalPrice", [&](const QString& t) { app->originalPrice = t; });
        apps.append(app);
    }
    return apps;
}

QList<std::shared_ptr<AdvertActivity>> AppInfoParser::ParseAdvertActivity(const XmlDocument& document,
                                                                          const QString& xPath) {
    // Reset first so that an empty or non-matching document leaves "NO".
    catalogue_hooks::updateSettingValue(QStringLiteral("NO"), kHasNewsActivityKey);
    QList<std::shared_ptr<AdvertActivity>> activities;
    // Read once so that every activity is compared with the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const XmlNode& node : document.selectNodes(xPath)) {
        auto activity = std::make_shared<AdvertActivity>();
        const auto text = [&node](const char* name) { return node.childText(QLatin1String(name)); };
        activity->ID = intValue(text("ID"));
        activity->title = text("Title");
        activity->shortDesc = text("Info");
        activity->description = text("Result");
        activity->thumb = text("Logo");
        activity->url = text("Url");
        activity->joined = platform::values::boolValue(text("Joined"));
        activity->status = platform::values::boolValue(text("Status"));
        // Keeps the ID as raw text, while ID holds its parsed integer.
        activity->code = text("ID");
        activity->beginTime = activityTime(text("StartTime"));
        activity->endTime = activityTime(text("EndTime"));
        // A missing or unparsable end time never sets "YES". Several running activities simply
        // write "YES" more than once.
        if (activity->endTime.isValid() && activity->endTime > now)
            catalogue_hooks::updateSettingValue(QStringLiteral("YES"), kHasNewsActivityKey);
        activities.append(activity);
    }
    return activities;
}
