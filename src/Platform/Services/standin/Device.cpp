#include "standin/Device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <vector>

#include "Platform/Core/PropertyList.h"
#include "Platform/Services/InstallationServiceAbi.h"
#include "Platform/Services/ZipReader.h"

namespace standin {

namespace {

using platform::services::EntryPath;
using platform::services::splitEntryPath;
using platform::services::ZipReader;

constexpr std::uint64_t kMaxInfoPlistBytes = 1 << 20;
constexpr std::uint64_t kMaxIconBytes = 4 << 20;
// A phone app larger than this is not one we stand in for; the caps keep a hostile package from filling
// the disk.
constexpr std::uint64_t kMaxEntryBytes = 4ull << 30;
constexpr std::uint64_t kMaxPackageBytes = 8ull << 30;
constexpr int kMaxEntries = 100000;
constexpr qsizetype kMaxSharedKeys = 4096;

const QString kPayload = QStringLiteral("Payload/");

struct Stamp {
    bool regular = false;
    qint64 mtimeNs = 0;
    qint64 size = -1;
};

// lstat: a link is never taken for the file it points at. A relative path is taken from the folder of
// folderFd.
Stamp stampOf(const char* encodedPath, int folderFd = AT_FDCWD) {
    struct stat st {};
    Stamp s;
    if (::fstatat(folderFd, encodedPath, &st, AT_SYMLINK_NOFOLLOW) != 0) return s;
    s.regular = S_ISREG(st.st_mode);
    s.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = static_cast<qint64>(st.st_size);
    return s;
}

Stamp stampOf(const QString& path) {
    return stampOf(QFile::encodeName(path).constData());
}

bool isRealFolder(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A bundle identifier that can name a home-screen entry and never a path.
bool isPlainIdentifier(const QString& id) {
    return !id.isEmpty() && id.size() <= 255 && !id.contains(QLatin1Char('/')) && !id.contains(QChar(0)) &&
           id != QLatin1String(".") && id != QLatin1String("..");
}

std::optional<QByteArray> readSmallFile(const QString& path, std::uint64_t maxBytes) {
    const Stamp s = stampOf(path);
    if (!s.regular || static_cast<std::uint64_t>(s.size) > maxBytes) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray data = file.read(static_cast<qint64>(maxBytes) + 1);
    if (static_cast<std::uint64_t>(data.size()) > maxBytes) return std::nullopt;
    return data;
}

QString textOf(const QVariantMap& info, const char* key) {
    const QVariant v = info.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

const QString kStagingPrefix = QStringLiteral(".staging-");

class StagingFolder {
public:
    explicit StagingFolder(const QString& root)
        : path_(root + QLatin1Char('/') + kStagingPrefix +
                QUuid::createUuid().toString(QUuid::WithoutBraces)) {}
    ~StagingFolder() { QDir(path_).removeRecursively(); }
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Unpacks every entry below Payload/<appFolder>/ into staging. Links are skipped, never made; files are
// created new (never through an existing name) and never executable.
int extractApp(ZipReader& zip, const QString& appFolder, const QString& staging,
               const Device::Progress& progress) {
    const QString prefix = kPayload + appFolder + QLatin1Char('/');
    std::uint64_t written = 0;
    int index = 0;
    for (bool more = zip.first(); more; more = zip.next()) {
        const ZipReader::Entry& entry = zip.current();
        ++index;
        if (!entry.name.startsWith(prefix) || entry.symlink) continue;
        const QString relative = entry.name.mid(prefix.size());
        if (relative.isEmpty()) continue;
        const std::optional<EntryPath> path = splitEntryPath(relative);
        if (!path) return YqInstallationErrorPackage;
        const QString target = staging + QLatin1Char('/') + appFolder + QLatin1Char('/') +
                               path->components.join(QLatin1Char('/'));
        if (path->folder) {
            if (!QDir().mkpath(target)) return YqInstallationErrorIo;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(target).path())) return YqInstallationErrorIo;
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return YqInstallationErrorPackage;
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        const std::uint64_t budget = std::min(kMaxEntryBytes, kMaxPackageBytes - written);
        const ZipReader::ReadResult r = zip.readCurrent(
            [&out](const char* data, std::size_t length) {
                return out.write(data, static_cast<qint64>(length)) == static_cast<qint64>(length);
            },
            budget);
        if (r == ZipReader::ReadResult::SinkFailed) return YqInstallationErrorIo;
        if (r != ZipReader::ReadResult::Ok) return YqInstallationErrorPackage;
        written += entry.declaredSize;
        if (progress && index % 64 == 0) progress(QStringLiteral("ExtractingPackage"), 40);
    }
    return YqInstallationOk;
}

}  // namespace

Device& Device::shared() {
    static Device device;
    return device;
}

void Device::setRoot(const QString& root) {
    std::lock_guard lock(mutex_);
    root_ = root.isEmpty() ? QString() : QDir::cleanPath(root);
}

QString Device::root() const {
    std::lock_guard lock(mutex_);
    return rootLocked();
}

QString Device::rootLocked() const {
    if (!root_.isEmpty()) return root_;
    const QString env = qEnvironmentVariable("YOQUEL_DEVICE_ROOT");
    if (!env.isEmpty()) return QDir::cleanPath(env);
    const QString home = qEnvironmentVariable("YOQUEL_HOME");
    if (!home.isEmpty()) return QDir::cleanPath(home) + QStringLiteral("/device");
    return QDir::homePath() + QStringLiteral("/.local/share/yoquel/device");
}

std::optional<Device::App> Device::readContainer(const QString& container) {
    const QDir dir(container);
    const QFileInfoList bundles =
        dir.entryInfoList({QStringLiteral("*.app")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& bundle : bundles) {
        if (bundle.isSymLink()) continue;
        App app;
        app.container = container;
        app.appPath = bundle.absoluteFilePath();
        const QString plistPath = app.appPath + QStringLiteral("/Info.plist");
        app.plistPath = QFile::encodeName(plistPath);
        const Stamp stamp = stampOf(app.plistPath.constData());
        const std::optional<QByteArray> bytes = readSmallFile(plistPath, kMaxInfoPlistBytes);
        if (!bytes) continue;
        const std::optional<QVariant> info = platform::plist::fromData(*bytes);
        if (!info || info->typeId() != QMetaType::QVariantMap) continue;
        // The keys every app's dictionary repeats are kept once: less memory, and an answer's writer finds
        // a key it has seen without reading it again. Bounded, as the apps choose their keys.
        const QVariantMap read = info->toMap();
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            const auto known = keys_.constFind(it.key());
            if (known != keys_.constEnd()) {
                app.info.insert(app.info.cend(), *known, it.value());
            } else {
                if (keys_.size() < kMaxSharedKeys) keys_.insert(it.key());
                app.info.insert(app.info.cend(), it.key(), it.value());
            }
        }
        if (!isPlainIdentifier(textOf(app.info, "CFBundleIdentifier"))) continue;
        app.info.insert(QStringLiteral("Path"), app.appPath);
        app.info.insert(QStringLiteral("Container"), app.container);
        app.info.insert(QStringLiteral("ApplicationType"), QStringLiteral("User"));
        app.plistStamp = stamp.mtimeNs;
        app.plistSize = stamp.size;
        return app;
    }
    return std::nullopt;
}

bool Device::stillValid(const App& app, int rootFd) const {
    // From the open root the walk skips the root's own path.
    const Stamp s = rootFd != AT_FDCWD && app.plistPathInRoot > 0
                        ? stampOf(app.plistPath.constData() + app.plistPathInRoot, rootFd)
                        : stampOf(app.plistPath.constData());
    return s.regular && s.mtimeNs == app.plistStamp && s.size == app.plistSize;
}

void Device::sweepStagingLocked(const QString& root) {
    if (root == sweptRoot_) return;
    sweptRoot_ = root;
    const QFileInfoList entries =
        QDir(root).entryInfoList({kStagingPrefix + QLatin1Char('*')},
                                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // A link goes itself, never what it points at.
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

bool Device::rescanLocked() {
    const QString root = rootLocked();
    sweepStagingLocked(root);
    if (root != indexedRoot_) {
        byContainer_.clear();
        indexStale_ = true;
        indexedRoot_ = root;
    }
    const quint64 scan = ++scans_;
    qsizetype seen = 0;
    // Read with readdir: the entries' types come with their names, so the walk costs no call per container.
    // Hidden entries (the staging folders) are not containers.
    DIR* dir = ::opendir(QFile::encodeName(root).constData());
    if (!dir) {
        // Only a store not made yet is an empty device; one that cannot be read as a folder (a plain file
        // in its place, no access) says nothing of the apps on it.
        if (errno != ENOENT) return false;
    } else {
        const QString prefix = root + QLatin1Char('/');
        const QByteArray encodedPrefix = QFile::encodeName(prefix);
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            const QString container = prefix + QFile::decodeName(entry->d_name);
            if (entry->d_type != DT_DIR && (entry->d_type != DT_UNKNOWN || !isRealFolder(container)))
                continue;
            const auto cached = byContainer_.find(container);
            if (cached != byContainer_.end() && stillValid(*cached, ::dirfd(dir))) {
                cached->seenAtScan = scan;
                ++seen;
                continue;
            }
            std::optional<App> app = readContainer(container);
            if (app) {
                app->seenAtScan = scan;
                app->plistPathInRoot = app->plistPath.startsWith(encodedPrefix) ? encodedPrefix.size() : 0;
                ++seen;
                byContainer_.insert(container, std::move(*app));
                indexStale_ = true;
            } else if (cached != byContainer_.end()) {
                byContainer_.erase(cached);
                indexStale_ = true;
            }
        }
        ::closedir(dir);
    }
    if (seen != byContainer_.size()) {
        byContainer_.removeIf(
            [scan](QHash<QString, App>::iterator it) { return it.value().seenAtScan != scan; });
        indexStale_ = true;
    }
    if (indexStale_) reindexLocked();
    return true;
}

void Device::reindexLocked() {
    // One identifier in two containers resolves to the container whose name sorts first, every time.
    byBundle_.clear();
    byBundle_.reserve(byContainer_.size());
    for (auto it = byContainer_.cbegin(); it != byContainer_.cend(); ++it) {
        const QString id = textOf(it->info, "CFBundleIdentifier");
        const auto known = byBundle_.find(id);
        if (known == byBundle_.end()) {
            byBundle_.insert(id, it.key());
        } else if (it.key() < *known) {
            *known = it.key();
        }
    }
    QStringList ids = byBundle_.keys();
    ids.sort();
    allApps_.clear();
    allApps_.reserve(ids.size());
    for (const QString& id : ids) allApps_.append(byContainer_.value(byBundle_.value(id)).info);
    indexStale_ = false;
}

const Device::App* Device::findLocked(const QString& bundleId) {
    if (!isPlainIdentifier(bundleId)) return nullptr;
    if (indexedRoot_ == rootLocked()) {
        const auto it = byBundle_.constFind(bundleId);
        if (it != byBundle_.constEnd()) {
            const auto app = byContainer_.constFind(*it);
            if (app != byContainer_.constEnd() && stillValid(*app, AT_FDCWD)) return &*app;
        }
    }
    if (!rescanLocked()) return nullptr;
    const auto it = byBundle_.constFind(bundleId);
    if (it == byBundle_.constEnd()) return nullptr;
    const auto app = byContainer_.constFind(*it);
    return app == byContainer_.constEnd() ? nullptr : &*app;
}

int Device::install(const QString& packagePath, const Progress& progress) {
    if (packagePath.isEmpty()) return YqInstallationErrorArgument;
    if (!QFileInfo(packagePath).isFile()) return YqInstallationErrorPackage;
    ZipReader zip(packagePath);
    if (!zip.isOpen()) return YqInstallationErrorPackage;
    if (progress) progress(QStringLiteral("PreflightingApplication"), 5);

    // The one application folder of the payload; names that could leave it refuse the package.
    QString appFolder;
    int entries = 0;
    for (bool more = zip.first(); more; more = zip.next()) {
        if (++entries > kMaxEntries) return YqInstallationErrorPackage;
        const ZipReader::Entry& entry = zip.current();
        if (!entry.nameValid) return YqInstallationErrorPackage;
        if (!entry.name.startsWith(kPayload)) continue;
        const QString relative = entry.name.mid(kPayload.size());
        if (relative.isEmpty()) continue;
        const std::optional<EntryPath> path = splitEntryPath(relative);
        if (!path) return YqInstallationErrorPackage;
        const QString top = path->components.first();
        if (top.size() <= 4 || !top.endsWith(QLatin1String(".app"), Qt::CaseInsensitive)) continue;
        if (appFolder.isEmpty()) {
            appFolder = top;
        } else if (top != appFolder) {
            return YqInstallationErrorPackage;
        }
    }
    if (appFolder.isEmpty()) return YqInstallationErrorPackage;

    if (!zip.locate(kPayload + appFolder + QStringLiteral("/Info.plist")))
        return YqInstallationErrorInfoPlist;
    const std::optional<QByteArray> plistBytes = zip.readCurrentWhole(kMaxInfoPlistBytes);
    if (!plistBytes) return YqInstallationErrorInfoPlist;
    const std::optional<QVariant> info = platform::plist::fromData(*plistBytes);
    if (!info || info->typeId() != QMetaType::QVariantMap) return YqInstallationErrorInfoPlist;
    const QString bundleId = textOf(info->toMap(), "CFBundleIdentifier");
    if (!isPlainIdentifier(bundleId)) return YqInstallationErrorInfoPlist;

    std::lock_guard lock(mutex_);
    const QString root = rootLocked();
    if (!QDir().mkpath(root)) return YqInstallationErrorIo;
    sweepStagingLocked(root);
    const StagingFolder staging(root);
    if (!QDir().mkpath(staging.path())) return YqInstallationErrorIo;
    if (progress) progress(QStringLiteral("ExtractingPackage"), 20);
    const int extracted = extractApp(zip, appFolder, staging.path(), progress);
    if (extracted != YqInstallationOk) return extracted;
    const QString fresh = staging.path() + QLatin1Char('/') + appFolder;
    if (!isRealFolder(fresh)) return YqInstallationErrorPackage;
    if (progress) progress(QStringLiteral("InstallingApplication"), 80);

    QString container;
    if (const App* existing = findLocked(bundleId)) {
        // An upgrade: the bundle is replaced, the data folder stays.
        container = existing->container;
        const QString old = existing->appPath;
        const QString aside = staging.path() + QStringLiteral("/previous.app");
        if (!QDir().rename(old, aside)) return YqInstallationErrorIo;
        if (!QDir().rename(fresh, container + QLatin1Char('/') + appFolder)) {
            QDir().rename(aside, old);
            return YqInstallationErrorIo;
        }
    } else {
        container = root + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QDir dir;
        for (const char* sub : {"Documents", "Library", "tmp"}) {
            if (!dir.mkpath(container + QLatin1Char('/') + QLatin1String(sub))) {
                QDir(container).removeRecursively();
                return YqInstallationErrorIo;
            }
        }
        if (!dir.rename(fresh, container + QLatin1Char('/') + appFolder)) {
            QDir(container).removeRecursively();
            return YqInstallationErrorIo;
        }
    }
    rescanLocked();
    if (progress) progress(QStringLiteral("Complete"), 100);
    return YqInstallationOk;
}

int Device::uninstall(const QString& bundleId, const Progress& progress) {
    if (bundleId.isEmpty()) return YqInstallationErrorArgument;
    std::lock_guard lock(mutex_);
    const App* app = findLocked(bundleId);
    if (!app) return YqInstallationErrorNotInstalled;
    if (progress) progress(QStringLiteral("RemovingApplication"), 50);
    const QString container = app->container;
    // removeRecursively removes links themselves, never what they point at.
    if (!QDir(container).removeRecursively()) return YqInstallationErrorIo;
    byContainer_.remove(container);
    byBundle_.remove(bundleId);
    indexStale_ = true;
    if (progress) progress(QStringLiteral("Complete"), 100);
    return YqInstallationOk;
}

std::optional<QVariantList> Device::lookup(const QString& applicationType,
                                           const std::optional<QStringList>& filter) {
    std::lock_guard lock(mutex_);
    if (!rescanLocked()) return std::nullopt;
    QVariantList answer;
    // Every app of this device is a user app.
    if (applicationType == QLatin1String("System")) return answer;
    if (!filter) return allApps_;
    QStringList ids;
    QSet<QString> seen;
    for (const QString& id : *filter) {
        if (byBundle_.contains(id) && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    ids.sort();
    answer.reserve(ids.size());
    for (const QString& id : ids) {
        const auto app = byContainer_.constFind(byBundle_.value(id));
        if (app == byContainer_.constEnd()) continue;
        answer.append(app->info);
    }
    return answer;
}

QString Device::localizedName(const QString& bundleId) {
    std::lock_guard lock(mutex_);
    const App* app = findLocked(bundleId);
    if (!app) return {};
    const QString display = textOf(app->info, "CFBundleDisplayName");
    if (!display.isEmpty()) return display;
    const QString name = textOf(app->info, "CFBundleName");
    return name.isEmpty() ? QString() : name;
}

QByteArray Device::iconPng(const QString& bundleId) {
    std::lock_guard lock(mutex_);
    const App* app = findLocked(bundleId);
    if (!app) return {};
    QStringList candidates;
    for (const QVariant& v : app->info.value(QStringLiteral("CFBundleIconFiles")).toList()) {
        if (v.typeId() == QMetaType::QString) candidates << v.toString();
    }
    QString single = textOf(app->info, "CFBundleIconFile");
    if (!single.isEmpty()) {
        if (QFileInfo(single).suffix().isEmpty()) single += QStringLiteral(".png");
        candidates << single;
    }
    candidates << QStringLiteral("Icon@2x.png") << QStringLiteral("Icon.png");
    static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
    for (const QString& name : candidates) {
        // A plain name inside the bundle; Info.plist is the app's own text, not a path we follow.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
            name == QLatin1String(".")) {
            continue;
        }
        const std::optional<QByteArray> data =
            readSmallFile(app->appPath + QLatin1Char('/') + name, kMaxIconBytes);
        if (data && data->startsWith(kPngSignature)) return *data;
    }
    return {};
}

}  // namespace standin
