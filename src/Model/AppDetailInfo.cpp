/*
 * Turns one decoded app-detail dictionary into an AppDetailInfo. Integer, float and text keys are
 * read through the platform JSON helpers, and the three lists are kept as raw arrays. Afterwards
 * three values are derived rather than copied: SubjectCount is taken from the albums array, the
 * video address is rewritten into a playlist address on the video host, and a Version that is not
 * a JSON string is replaced.
 */
#include "Model/AppDetailInfo.h"

#include <QStringList>
#include <QUrl>

#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Values.h"

using platform::values::jsonFloat;
using platform::values::jsonInt;
using platform::values::jsonString;

namespace {

// The video's identifier is the part of the address second from the end ("http://h/v/<id>/x.swf"). An
// address without such a part is kept as it came rather than pointed at a video that does not exist.
QString playlistAddress(const QString& videoUrl) {
    const QStringList parts = videoUrl.split(QLatin1Char('/'));
    // An address without a slash is a single part and has no part second from the end.
    if (parts.size() < 2) return videoUrl;
    const QString part = parts.at(parts.size() - 2);
    // Empty when two slashes sit just before the last part, as in "a//x.swf".
    if (part.isEmpty()) return videoUrl;
    return QStringLiteral("http://") + platform::build::videoHost() +
           QStringLiteral("/player/getRealM3U8/vid/") + QString::fromLatin1(QUrl::toPercentEncoding(part)) +
           QStringLiteral("/type/mp4/v.m3u8");
}

// A missing key or a value of another type gives an empty array, so callers can iterate without
// checking.
QJsonArray arrayFor(const QJsonObject& d, const char* key) {
    const QJsonValue v = d.value(QLatin1String(key));
    return v.isArray() ? v.toArray() : QJsonArray();
}

}  // namespace

std::shared_ptr<AppDetailInfo> AppDetailInfo::appDetailInfoWithDictionary(const QJsonObject& d) {
    auto info = std::make_shared<AppDetailInfo>();
    // The lambdas capture the dictionary by reference and are used only inside this function.
    const auto integer = [&d](const char* key) { return jsonInt(d.value(QLatin1String(key))); };
    const auto real = [&d](const char* key) { return jsonFloat(d.value(QLatin1String(key))); };
    const auto text = [&d](const char* key) { return jsonString(d.value(QLatin1String(key))); };

    info->ID = integer("ID");
    info->AppStoreID = integer("AppStoreID");
    info->CompanyID = integer("CompanyID");
    info->CommentCount = integer("CommentCount");
    info->DownloadCount = integer("DownloadCount");
    info->VisitCount = integer("VisitCount");
    info->Did = integer("Did");
    info->HotValue = integer("HotValue");
    info->HasLink = integer("HasLink");
    info->GradeUserCount = integer("GradeUserCount");
    info->AppType = integer("AppType");
    info->CompanyAppCount = integer("CompanyAppCount");
    info->RequiresVersion = integer("RequiresVersion");
    info->GameGrade = integer("GameGrade");
    info->MusicGrade = integer("MusicGrade");
    info->OperationGrade = integer("OperationGrade");
    info->GamePlayGrade = integer("GamePlayGrade");

    info->Size = real("Size");
    info->AppStar = real("AppStar");
    info->CurrentPrice = real("CurrentPrice");
    info->TotalPoints = real("TotalPoints");

    info->Name = text("Name");
    info->EnglishName = text("EnglishName");
    info->AppStoreUrl = text("AppStoreUrl");
    info->Version = text("Version");
    info->IconUrl = text("IconUrl");
    info->CategoryName = text("CategoryName");
    info->CategoryEnglishName = text("CategoryEnglishName");
    info->Language = text("Language");
    info->CompanyName = text("CompanyName");
    info->ReleaseDate = text("ReleaseDate");
    info->ModifyTime = text("ModifyTime");
    info->Requirements = text("Requirements");
    info->OriginalDescription = text("OriginalDescription");
    info->ChineseDescription = text("ChineseDescription");
    info->Recommend = text("Recommend");
    info->PriceUnit = text("PriceUnit");
    info->BundleID = text("BundleID");
    info->TotalPointsDesc = text("TotalPointsDesc");
    info->VideoUrl = text("VideoUrl");
    info->IpaUrl = text("IpaUrl");

    info->relateApps = arrayFor(d, "RelateApps");
    info->subjects = arrayFor(d, "AppSubjects");
    info->images = arrayFor(d, "AppImages");
    // Counted from the albums actually present, so it always matches subjects.
    info->SubjectCount = static_cast<std::int32_t>(info->subjects.size());

    // An empty address stays empty instead of being sent through the rewrite.
    if (!info->VideoUrl.isEmpty()) info->VideoUrl = playlistAddress(info->VideoUrl);
    // Absent, JSON null or not a text: the version the portal means by leaving it out. An empty text stays.
    if (!d.value(QLatin1String("Version")).isString()) info->Version = QStringLiteral("1.0");
    return info;
}
