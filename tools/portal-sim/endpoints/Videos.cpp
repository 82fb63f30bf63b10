// Films for the video player: /video/<n>.avi, a Motion-JPEG AVI of a few coloured frames, type
// "video/x-msvideo". "?seconds=<1..60>" asks another length (default 2). Ranges are answered, as a static
// file server would, so a player may seek.
#include <QRegularExpression>

#include "VideoBuilder.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr int kMaxSeconds = 60;

Reply video(const SimRequest& r) {
    static const QRegularExpression name(QStringLiteral("^/video/([1-9][0-9]{0,5})\\.avi$"));
    const QRegularExpressionMatch m = name.match(r.path);
    if (!m.hasMatch()) return Reply::notFound(r.path);
    VideoShape shape;
    shape.number = m.captured(1).toInt();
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

}  // namespace

void registerVideoEndpoints(Router& router, const SimContext& context) {
    Q_UNUSED(context);
    router.addPrefix(QStringLiteral("/video/"), [](const SimRequest& r) { return video(r); });
}

}  // namespace portalsim
