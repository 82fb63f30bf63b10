// Packages: /packages/<app ID>.ipa and /packages/<app ID>_<variant>.ipa, the addresses the catalogue
// gives. A package holds the app's bundle identifier and version and is as large as the catalogue says;
// "?size=<bytes>" asks for another size. Bytes are made as they are sent, so a package of any size streams
// in constant memory. Answers Range with 206 and Content-Range, type "application/iphone", and shapes the
// body by the fault switches (trickle, drop, content type, no length, ignore Range, length delta). Every
// answer carries an ETag that changes with the package's bytes, and a Range whose If-Range names another
// tag gets the whole package with 200. The state knob "packageRevision" (a number, default 0) changes
// every package's bytes but not its size, as a portal that replaced its packages would.
#include <httplib.h>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "AppPackage.h"
#include "Catalogue.h"
#include "ImageStore.h"
#include "PackageBuilder.h"
#include "ReplyWriter.h"
#include "SimState.h"
#include "endpoints/Endpoints.h"

namespace portalsim {

namespace {

constexpr std::int64_t kMaxPackageSize = 64LL * 1024 * 1024 * 1024;
constexpr std::int64_t kSendChunk = 256 * 1024;
constexpr size_t kCachedPackages = 64;
const QByteArray kPackageType = QByteArrayLiteral("application/iphone");

// Built packages keep only their small entries, so many can be kept; building one reads its filler once.
class PackageCache {
public:
    using Key = std::tuple<int, int, std::int64_t, int>;

    std::shared_ptr<const Package> get(const Key& key, const std::function<PackageShape()>& shape) {
        {
            std::lock_guard lock(mutex_);
            const auto it = packages_.find(key);
            if (it != packages_.end()) return it->second;
        }
        std::shared_ptr<const Package> built = Package::build(shape());
        std::lock_guard lock(mutex_);
        if (packages_.size() >= kCachedPackages) packages_.clear();
        return packages_.emplace(key, built).first->second;
    }

private:
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<const Package>> packages_;
};

PackageCache& cache() {
    static PackageCache c;
    return c;
}

// Writes a package reply: Range, then the body-shaping fault switches.
void writePackage(const httplib::Request& request, httplib::Response& response, const Fault& fault,
                  ShutdownSignal& shutdown, const std::shared_ptr<const Package>& package) {
    const std::int64_t total = package->size();
    std::int64_t first = 0;
    std::int64_t last = total - 1;
    int status = 200;
    response.set_header("Accept-Ranges", "bytes");
    if (!fault.noValidators) response.set_header("ETag", package->etag().toStdString());
    // If-Range compares strongly: anything but this package's own tag asks for the whole package.
    const bool sameAsAsked = !request.has_header("If-Range") || fault.ignoreIfRange ||
                             request.get_header_value("If-Range") == package->etag().toStdString();
    if (!fault.ignoreRange && sameAsAsked && request.has_header("Range")) {
        if (const std::optional<ByteRange> range = parseRange(request.get_header_value("Range"))) {
            if (range->first >= total) {
                response.status = 416;
                response.set_header("Content-Range", QStringLiteral("bytes */%1").arg(total).toStdString());
                return;
            }
            first = range->first;
            last = range->last < 0 ? total - 1 : std::min<std::int64_t>(range->last, total - 1);
            status = 206;
            response.set_header(
                "Content-Range",
                QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(total).toStdString());
        }
    }
    response.status = status;

    // The range announced stays; lengthDelta changes how many bytes the body really carries (extra ones
    // are zero), and the framing follows the body.
    const std::int64_t announced = last - first + 1;
    const std::int64_t bodyLength = std::max<std::int64_t>(0, announced + fault.lengthDelta);
    const std::int64_t limit =
        fault.dropAfterBytes ? std::min<std::int64_t>(*fault.dropAfterBytes, bodyLength) : bodyLength;
    const bool drops = fault.dropAfterBytes.has_value() && limit < bodyLength;
    const int rate = fault.trickleBytesPerSec;
    const std::int64_t chunk = rate > 0 ? std::max(1, rate / 10) : kSendChunk;
    const std::string contentType =
        (fault.contentType.isEmpty() ? kPackageType : fault.contentType).toStdString();

    auto buffer = std::make_shared<std::vector<char>>(static_cast<size_t>(std::min(chunk, kSendChunk)));
    ShutdownSignal* stop = &shutdown;
    auto send = [package, buffer, first, announced, limit, drops, rate, chunk, stop](
                    std::int64_t offset, httplib::DataSink& sink) -> bool {
        if (offset >= limit) {
            if (drops) return false;  // cut the connection mid-body
            sink.done();
            return true;
        }
        const std::int64_t n = std::min({chunk, limit - offset, static_cast<std::int64_t>(buffer->size())});
        const std::int64_t real = std::clamp<std::int64_t>(announced - offset, 0, n);
        if (real > 0) package->read(first + offset, buffer->data(), real);
        std::fill(buffer->data() + real, buffer->data() + n, '\0');
        if (!sink.write(buffer->data(), static_cast<size_t>(n))) return false;
        if (rate > 0 && !stop->sleepFor(static_cast<int>(n * 1000 / rate))) return false;
        return true;
    };
    if (fault.noLength) {
        response.set_header("Connection", "close");
        response.set_content_provider(contentType, [send](size_t offset, httplib::DataSink& sink) {
            return send(static_cast<std::int64_t>(offset), sink);
        });
    } else {
        response.set_content_provider(static_cast<size_t>(bodyLength), contentType,
                                      [send](size_t offset, size_t, httplib::DataSink& sink) {
                                          return send(static_cast<std::int64_t>(offset), sink);
                                      });
    }
}

Reply packageReply(const SimContext& context, const SimRequest& r) {
    static const QRegularExpression name(QStringLiteral("^/packages/(\\d+)(?:_(\\d+))?\\.ipa$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = name.match(r.path);
    const AppRecord* app = m.hasMatch() ? context.catalogue.app(m.captured(1).toInt()) : nullptr;
    if (!app) return Reply::notFound(r.path);
    const int variant = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();

    std::int64_t size = std::llround(app->sizeMb * 1024.0 * 1024.0);
    if (const QString asked = r.field(QStringLiteral("size")); !asked.isNull()) {
        bool ok = false;
        size = asked.toLongLong(&ok);
        if (!ok || size < 0 || size > kMaxPackageSize) return Reply::errorPage(400);
    }

    const int revision = context.state.snapshot().value(QStringLiteral("packageRevision")).toInt();
    const Catalogue& catalogue = context.catalogue;
    ImageStore& images = context.images;
    const std::shared_ptr<const Package> package = cache().get({app->id, variant, size, revision}, [&] {
        return appPackageShape(catalogue, images, *app, variant, revision, size);
    });

    Reply reply;
    reply.contentType = kPackageType;
    reply.rangeable = true;
    reply.writeBody = [package](const httplib::Request& request, httplib::Response& response,
                                const Fault& fault, ShutdownSignal& shutdown) {
        writePackage(request, response, fault, shutdown, package);
    };
    return reply;
}

}  // namespace

void registerPackageEndpoints(Router& router, const SimContext& context) {
    router.addPrefix(QStringLiteral("/packages/"),
                     [context](const SimRequest& r) { return packageReply(context, r); });
}

}  // namespace portalsim
