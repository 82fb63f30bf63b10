// Films for the video player: /video/<n>.avi, a Motion-JPEG AVI of a few coloured frames, type
// "video/x-msvideo". "?seconds=<1..60>" asks another length (default 2). Ranges are answered, as a static
// file server would, so a player may seek.
// The outside video service's playlist address the client rewrites an app's video to,
// /player/getRealM3U8/vid/<id>/type/mp4/v.m3u8, answers the film itself: the player fetches the whole
// address before it plays, so a playlist of relative segments would point at nothing.
#include <QRegularExpression>

#include "VideoBuilder.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr int kMaxSeconds = 60;

Reply film(const SimRequest& r, int number) {
    VideoShape shape;
    shape.number = number;
    shape.seconds = r.intField(QStringLiteral("seconds"), shape.seconds);
    if (shape.seconds < 1 || shape.seconds > kMaxSeconds)
        return Reply::errorPage(400, QStringLiteral("seconds: 1 to 60"));
    Reply reply;
    reply.contentType = QByteArrayLiteral("video/x-msvideo");
    reply.body = buildMotionJpegAvi(shape);
    if (reply.body.isEmpty()) return Reply::errorPage(500);
    reply.rangeable = true;
    return reply;
}

Reply video(const SimRequest& r) {
    static const QRegularExpression name(QStringLiteral("^/video/([1-9][0-9]{0,5})\\.avi$"));
    const QRegularExpressionMatch m = name.match(r.path);
    if (!m.hasMatch()) return Reply::notFound(r.path);
    return film(r, m.captured(1).toInt());
}

Reply playlist(const SimRequest& r) {
    static const QRegularExpression name(QStringLiteral("^/player/getRealM3U8/vid/([A-Za-z0-9_-]{1,40})/type/mp4/v\\.m3u8$"));
    const QRegularExpressionMatch m = name.match(r.path);
    if (!m.hasMatch()) return Reply::notFound(r.path);
    // The same video always gives the same film.
    unsigned sum = 0;
    for (const QChar ch : m.captured(1)) sum = sum * 31 + ch.unicode();
    return film(r, static_cast<int>(sum % 999) + 1);
}

}  // namespace

void registerVideoEndpoints(Router& router, const SimContext& context) {
    Q_UNUSED(context);
    router.addPrefix(QStringLiteral("/video/"), [](const SimRequest& r) { return video(r); });
    router.addPrefix(QStringLiteral("/player/getRealM3U8/"), [](const SimRequest& r) { return playlist(r); });
}

}  // namespace portalsim
