/*
 * Holds the behaviour of the app record. It builds a record from catalogue entries, dictionaries
 * or database rows. It derives the package file name, the status text and the state the download
 * queue restores. It stores the record in the DownloadingCache and DownloadedCache tables. The
 * store methods copy the record and queue the write on one serial thread. The save, delete and
 * move methods first wait for that queue to drain and then write on the caller's thread, so an
 * older queued state never lands after a newer direct one. Each write opens its own connection and
 * logs a SQLite failure instead of throwing it.
 */
#include "Download/LocalAppInfo.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <ostream>
#include <string_view>

#include "Download/PackageAddress.h"
#include "Model/AppDetailInfo.h"
#include "Model/AppInfoLite.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/SerialQueue.h"
#include "Platform/Net/HttpRequest.h"
#include "Service/ApiRequests.h"
#include "Service/AppDatabase.h"
#include "Service/SharedFunctions.h"

namespace {

Q_LOGGING_CATEGORY(lcLocalApp, "yoquel.download.record")

// Longest file name the file systems we run on accept, in bytes.
constexpr int kMaxFileNameBytes = 255;

// A server text as part of a file name: path separators and control characters cannot name anything
// outside the folder or break the name, so they become "_".
QString fileNamePart(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // Only slashes, backslashes and control characters change. For example, version "1.0/beta"
        // becomes "1.0_beta", while dots and spaces stay.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) {
            c = QLatin1Char('_');
        }
    }
    return out;
}

// The name when it stays a plain entry of its folder, else null.
QString checkedFileName(const QString& name) {
    // Empty, "." and ".." would name the folder itself or its parent. A name over 255 UTF-8 bytes
    // is also refused: for example, 100 three-byte CJK characters make 300 bytes.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.toUtf8().size() > kMaxFileNameBytes) {
        return {};
    }
    // The name is joined to a fixed probe folder and the path is normalized. If the cleaned path's
    // parent is no longer that folder, the name does not stay a single entry, and it is refused.
    const QString folder = QStringLiteral("/folder");
    if (QFileInfo(QDir::cleanPath(folder + QLatin1Char('/') + name)).path() != folder) return {};
    return name;
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

void bindText(SQLite::Statement& statement, int index, const QString& value) {
    // A null QString binds SQL NULL and an empty one binds an empty text, so textColumn reads each
    // back as it was written.
    if (value.isNull()) {
        statement.bind(index);
    } else {
        statement.bind(index, utf8(value));
    }
}

QString textColumn(SQLite::Statement& row, const char* name) {
    const SQLite::Column column = row.getColumn(name);
    // NULL comes back as a null QString, kept apart from an empty text.
    if (column.isNull()) return {};
    return QString::fromUtf8(column.getText());
}

// The thread the queued row writes run on, one after another. Never destroyed: writes may still be queued
// when the process ends.
platform::SerialQueue& rowWriter() {
    static auto* queue = new platform::SerialQueue(QStringLiteral("rows"));
    return *queue;
}

std::unique_ptr<SQLite::Database> openDatabase(const QString& path = appDatabasePath()) {
    // No schema, no rows: a missing file is not created here.
    try {
        return AppDatabase::connect(path, SQLite::OPEN_READWRITE);
    } catch (const SQLite::Exception& e) {
        qCWarning(lcLocalApp) << "cannot open the database:" << e.what();
        // Callers treat a null connection as "write nothing"; the warning above is the only trace.
        return nullptr;
    }
}

// Both throw SQLite::Exception, so a caller inside a transaction can roll the whole of it back.
// withHeld: a DownloadingCache row, which also stores whether the rule held the transfer.
void writeRow(SQLite::Database& db, const LocalAppInfo& app, const char* table, bool withHeld = false) {
    // The thirteen columns and placeholders follow the order of the binds below. The held column,
    // when present, is the fourteenth.
    std::string columns =
        "ID ,size ,newVersionSize ,status ,ipaUrl ,iconUrl ,bundleID ,name ,englishName ,version ,versionNew "
        ",appPathOnDevice ,fileType ";
    std::string values = "?,?,?,?,?,?,?,?,?,?,?,?,?";
    if (withHeld) {
        columns += std::string(",") + AppDatabase::kHeldByRuleColumn + " ";
        values += ",?";
    }
    // REPLACE INTO inserts the row, or replaces any row it clashes with on a uniqueness constraint
    // of the table.
    SQLite::Statement statement(db, std::string("Replace Into ") + table + " (" + columns + ") values(" +
                                        values + ")");
    statement.bind(1, static_cast<std::int64_t>(app.ID));
    statement.bind(2, app.size);
    statement.bind(3, app.newVersionSize);
    // The raw code is stored, so a value no enumerator names survives a save and a reload
    // unchanged.
    statement.bind(4, static_cast<std::uint32_t>(app.status.load()));
    bindText(statement, 5, app.ipaUrl);
    bindText(statement, 6, app.iconUrl);
    bindText(statement, 7, app.bundleID);
    bindText(statement, 8, app.name);
    bindText(statement, 9, app.englishName);
    bindText(statement, 10, app.version);
    bindText(statement, 11, app.versionNew);
    bindText(statement, 12, app.appPathOnDevice);
    statement.bind(13, static_cast<std::uint32_t>(app.fileType));
    // isHeldByRule is true only while the status is DownloadPaused. A held mark on a record in any
    // other status is therefore stored as 0.
    if (withHeld) statement.bind(14, app.isHeldByRule() ? 1 : 0);
    statement.exec();
}

void eraseRow(SQLite::Database& db, const LocalAppInfo& app, const char* table) {
    // "IS" also matches a NULL identity, which "=" never would, so such a row can still be removed.
    SQLite::Statement statement(db, std::string("delete from ") + table +
                                        " where bundleID IS ? and version IS ? and fileType=?");
    bindText(statement, 1, app.bundleID);
    bindText(statement, 2, app.version);
    statement.bind(3, static_cast<std::uint32_t>(app.fileType));
    statement.exec();
}

void saveRow(const LocalAppInfo& app, const char* table, const QString& path = appDatabasePath()) {
    auto db = openDatabase(path);
    // A missing file or a failed open means this row is not written.
    if (!db) return;
    try {
        // A DownloadingCache row carries the held mark, unless the file's table lacks its column (its
        // upgrade failed): the download is kept without it.
        const bool withHeld = std::string_view(table) == "DownloadingCache" &&
                              AppDatabase::hasColumn(*db, table, AppDatabase::kHeldByRuleColumn);
        writeRow(*db, app, table, withHeld);
    } catch (const SQLite::Exception& e) {
        qCWarning(lcLocalApp) << "cannot save the row of" << app.bundleID << "in" << table << ":" << e.what();
    }
}

void deleteRow(const LocalAppInfo& app, const char* table) {
    // Queued writes land first, so none of them can recreate the row after it is deleted here.
    LocalAppInfo::waitForRowWrites();
    auto db = openDatabase();
    if (!db) return;
    try {
        eraseRow(*db, app, table);
    } catch (const SQLite::Exception& e) {
        qCWarning(lcLocalApp) << "cannot delete the row of" << app.bundleID << "from" << table << ":"
                              << e.what();
    }
}

// The record as it is now, written later on the rows' thread into the database of the current home.
void queueRow(const LocalAppInfo& app, const char* table) {
    // copy() leaves fileType at 0 and heldByRule unset, so both are set on the snapshot. Otherwise
    // a save-data record would be written as an application package, and a held download as not
    // held.
    auto snapshot = app.copy();
    snapshot->fileType = app.fileType;
    snapshot->heldByRule = app.heldByRule;
    // The snapshot is made const and the database path is taken now, on the caller's thread. Later
    // edits to the record therefore never change what this write stores.
    rowWriter().async([snapshot = std::shared_ptr<const LocalAppInfo>(std::move(snapshot)), table,
                       path = appDatabasePath()] { saveRow(*snapshot, table, path); });
}

}  // namespace

std::shared_ptr<LocalAppInfo> LocalAppInfo::init() {
    return std::make_shared<LocalAppInfo>();
}

std::shared_ptr<LocalAppInfo> LocalAppInfo::initWithAppInfoLite(const AppInfoLite& app) {
    auto info = init();
    info->ID = app.ID;
    info->name = app.name;
    info->englishName = app.englishName;
    info->version = app.version;
    info->iconUrl = app.iconUrl;
    info->size = app.size;
    info->bundleID = app.BundleId;
    info->ipaUrl = app.ipaUrl;
    return info;
}

std::shared_ptr<LocalAppInfo> LocalAppInfo::appInfoWithAppDetailInfo(const AppDetailInfo& app) {
    auto info = init();
    info->ID = app.ID;
    info->name = app.Name;
    info->englishName = app.EnglishName;
    info->version = app.Version;
    info->iconUrl = app.IconUrl;
    info->bundleID = app.BundleID;
    info->ipaUrl = app.IpaUrl;
    return info;
}

std::shared_ptr<LocalAppInfo> LocalAppInfo::initWithAppInfo(const AppInfo& app) {
    auto info = initWithAppInfoLite(app);
    // The fields are the same as from AppInfoLite, except that the package address is reset to a
    // null text.
    info->ipaUrl = QString();
    return info;
}

std::shared_ptr<LocalAppInfo> LocalAppInfo::initWithDictionary(const QVariantMap& dictionary) {
    auto text = [&dictionary](const char* key) {
        const QVariant v = dictionary.value(QLatin1String(key));
        // Only a string value is taken. For example, a number stored under "Name" gives a null
        // text, not its digits.
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    };
    auto info = init();
    // toLongLong gives 0 for a missing or non-numeric ID, and the result is narrowed to 32 bits.
    info->ID = static_cast<std::int32_t>(dictionary.value(QStringLiteral("ID")).toLongLong());
    info->name = text("Name");
    info->englishName = text("EnglishName");
    info->version = text("Version");
    info->iconUrl = text("IconUrl");
    info->bundleID = text("BundleID");
    return info;
}

std::shared_ptr<LocalAppInfo> LocalAppInfo::initWithRow(SQLite::Statement& row) {
    auto info = init();
    // A column that fails to read stops the filling there. The record comes back with the fields
    // read so far and defaults for the rest.
    try {
        info->ID = static_cast<std::int32_t>(row.getColumn("ID").getInt64());
        info->size = row.getColumn("size").getInt64();
        info->newVersionSize = row.getColumn("newVersionSize").getInt64();
        info->status = static_cast<Status>(row.getColumn("status").getInt());
        info->ipaUrl = textColumn(row, "ipaUrl");
        info->iconUrl = textColumn(row, "iconUrl");
        info->bundleID = textColumn(row, "bundleID");
        info->name = textColumn(row, "name");
        info->englishName = textColumn(row, "englishName");
        info->version = textColumn(row, "version");
        info->versionNew = textColumn(row, "versionNew");
        info->appPathOnDevice = textColumn(row, "appPathOnDevice");
        info->fileType = row.getColumn("fileType").getInt();
        // Rows written before the held column, and DownloadedCache rows, have none: not held.
        for (int i = 0; i < row.getColumnCount(); ++i) {
            if (std::string_view(row.getColumnName(i)) != AppDatabase::kHeldByRuleColumn) continue;
            info->heldByRule = row.getColumn(i).getInt() != 0;
        }
    } catch (const SQLite::Exception& e) {
        qCWarning(lcLocalApp) << "cannot read a record row:" << e.what();
    }
    return info;
}

bool LocalAppInfo::isEqualTo(const LocalAppInfo* other) const {
    // IDs are not compared, and a null other is never equal.
    return other && other->bundleID == bundleID && other->version == version;
}

std::shared_ptr<LocalAppInfo> LocalAppInfo::copy() const {
    auto c = init();
    c->ID = ID;
    c->size = size;
    c->newVersionSize = newVersionSize;
    c->status = status.load();
    c->ipaUrl = ipaUrl;
    c->iconUrl = iconUrl;
    c->bundleID = bundleID;
    c->name = name;
    c->englishName = englishName;
    c->version = version;
    c->versionNew = versionNew;
    c->appPathOnDevice = appPathOnDevice;
    c->icon = icon;
    return c;
}

QString LocalAppInfo::getSaveFileNameEn() const {
    // A null English name becomes "__", while an empty one stays empty. For example, ID 42 with a
    // null name and version "1.0" gives "42____1.0.ipa", and the name "My Game" gives
    // "42_My_Game_1.0.ipa".
    QString english = englishName.isNull() ? QStringLiteral("__") : englishName;
    english.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString extension =
        fileType == kFileTypeSaveData ? QStringLiteral("yqsave") : QStringLiteral("ipa");
    const QString versionText = version.isNull() ? QStringLiteral("(null)") : version;
    // The three texts are filled in one multi-argument arg call, so a "%2"-like sequence inside a
    // server text is not substituted a second time.
    return checkedFileName(QStringLiteral("%1_%2_%3.%4")
                               .arg(ID)
                               .arg(fileNamePart(english), fileNamePart(versionText), extension));
}

QString LocalAppInfo::getLocalFilePath() const {
    const QString fileName = getSaveFileNameEn();
    // A name that failed the check gives null without looking at the disk.
    if (fileName.isNull()) return {};
    const QString path = QDir(platform::sandbox::documentsPath()).filePath(fileName);
    return QFileInfo::exists(path) ? path : QString();
}

QString LocalAppInfo::statusDescription(Status status, bool packageExists) {
    switch (status) {
        case Status::None:
        case Status::Uninstalled:
            return {};
        case Status::Downloading:
            return QStringLiteral("正在下载");
        case Status::DownloadPaused:
            return QStringLiteral("下载已暂停");
        case Status::DownloadFailed:
            return QStringLiteral("下载失败");
        case Status::DownloadComplete:
            return QStringLiteral("下载完成");
        case Status::WaitingDownload:
            return QStringLiteral("等待");
        case Status::WaitingInstall:
            return QStringLiteral("等待安装");
        case Status::Installing:
            return QStringLiteral("正在安装");
        case Status::Installed:
            // An installed app whose package file is gone shows the same text as
            // InstalledPackageDeleted.
            return packageExists ? QStringLiteral("已安装") : QStringLiteral("已安装且安装包已删除");
        case Status::Failed:
            return QStringLiteral("安装失败");
        case Status::NotInstalled:
            return QStringLiteral("未安装");
        case Status::WaitingUninstall:
            return QStringLiteral("等待卸载");
        case Status::Uninstalling:
            return QStringLiteral("正在卸载");
        case Status::UninstallFailed:
            return QStringLiteral("卸载失败");
        case Status::InstalledPackageDeleted:
            return QStringLiteral("已安装且安装包已删除");
        case Status::DownloadError:
            return QStringLiteral("下载出错");
    }
    return {};  // a stored code no enumerator names
}

QString LocalAppInfo::getStatusDescription() const {
    const Status s = status.load();
    // The file is looked up only for Installed, the one status whose text depends on it.
    return statusDescription(s, s == Status::Installed && !getLocalFilePath().isNull());
}

QString LocalAppInfo::getSizeDescription() const {
    return formatByteSize(size);
}

QString LocalAppInfo::getDownloadId() const {
    // Zero and negative IDs give null, as for a record built from a dictionary without "ID".
    return ID >= 1 ? QString::number(ID) : QString();
}

// For example, ID 42 and version "1.0" give "42__1.0.plist", and a null version reads "(null)".
QString LocalAppInfo::getMetadataFileName() const {
    return QStringLiteral("%1__%2.plist")
        .arg(ID)
        .arg(fileNamePart(version.isNull() ? QStringLiteral("(null)") : version));
}

void LocalAppInfo::saveDownloadingState() {
    // Pending queued writes drain first, so this direct save is the last one to reach the row.
    LocalAppInfo::waitForRowWrites();
    saveRow(*this, "DownloadingCache");
}
void LocalAppInfo::storeDownloadingState() {
    queueRow(*this, "DownloadingCache");
}
void LocalAppInfo::storeDownloadedState() {
    queueRow(*this, "DownloadedCache");
}
// On the rows' own thread the wait is skipped, because waiting there for its own queue would never
// finish.
void LocalAppInfo::waitForRowWrites() {
    // A synchronous write lands after the queued ones, so an older queued state never overwrites it.
    if (!rowWriter().isOnQueue()) rowWriter().waitUntilAllOperationsAreFinished();
}
void LocalAppInfo::downloadComplete() {
    // downloadCanceled also comes here, so a finished and a cancelled transfer both drop their
    // DownloadingCache row.
    deleteRow(*this, "DownloadingCache");
}
void LocalAppInfo::saveDownloadedState() {
    LocalAppInfo::waitForRowWrites();
    saveRow(*this, "DownloadedCache");
}
bool LocalAppInfo::moveToDownloadedState() {
    LocalAppInfo::waitForRowWrites();
    auto db = openDatabase();
    if (!db) return false;
    try {
        // A Transaction that is not committed rolls back when it leaves scope. A throw from either
        // statement therefore undoes both, and the catch below reports false.
        SQLite::Transaction transaction(*db);
        writeRow(*db, *this, "DownloadedCache");
        eraseRow(*db, *this, "DownloadingCache");
        transaction.commit();
        return true;
    } catch (const SQLite::Exception& e) {
        qCWarning(lcLocalApp) << "cannot move the row of" << bundleID << "to the downloaded list:" << e.what();
        return false;
    }
}
void LocalAppInfo::removeDownloadedState() {
    deleteRow(*this, "DownloadedCache");
}

QUrl LocalAppInfo::getDownloadUrl() const {
    // Only a web address is fetched; anything else (no address, another scheme) makes the transfer ask
    // the portal for the real one.
    return download::packageAddress(ipaUrl);
}

void LocalAppInfo::setDownloadUrl(const QString& url) {
    ipaUrl = url;
}

void LocalAppInfo::setRemoteFileSize(std::int64_t bytes) {
    size = bytes;
}

void LocalAppInfo::setDownloadState(TransferState transferState) {
    // GettingAddress counts as downloading. Finished and Cancelled leave the status as it is.
    switch (transferState) {
        case TransferState::Waiting:
            status = Status::WaitingDownload;
            break;
        case TransferState::GettingAddress:
        case TransferState::Downloading:
            status = Status::Downloading;
            break;
        case TransferState::Paused:
            status = Status::DownloadPaused;
            break;
        case TransferState::Failed:
            // A transfer that gives up sets Failed, the code shared with failed installations, not
            // DownloadFailed.
            status = Status::Failed;
            break;
        case TransferState::SizeError:
            status = Status::DownloadError;
            break;
        case TransferState::Finished:
        case TransferState::Cancelled:
            break;
    }
}

bool LocalAppInfo::isDownloadingMe(const TDownloadItem* item) const {
    // Items that are not LocalAppInfo never match.
    const auto* other = dynamic_cast<const LocalAppInfo*>(item);
    if (!other) return false;
    // IDs decide only when both are known. For example, ID 42 against ID 0 falls back to bundleID,
    // and the version must match either way.
    if (ID != 0 && other->ID != 0) return ID == other->ID && version == other->version;
    return bundleID == other->bundleID && version == other->version;
}

TransferState LocalAppInfo::getTDownloadQueueItemCorrespondingStatus() const {
    switch (status.load()) {
        case Status::DownloadPaused:
            // Held by the Wi-Fi-only rule, not paused by the user: queued again in its place, as a waiting
            // row is; the queue asks the rule before it starts it and holds it again while the rule refuses.
            return heldByRule ? TransferState::Waiting : TransferState::Paused;
        case Status::DownloadError:
            // A download error is restored as a paused transfer rather than a waiting one.
            return TransferState::Paused;
        case Status::Failed:
            return TransferState::Failed;
        case Status::None:
        case Status::Downloading:
        case Status::DownloadFailed:
        case Status::DownloadComplete:
        case Status::WaitingDownload:
        case Status::WaitingInstall:
        case Status::Installing:
        case Status::Installed:
        case Status::NotInstalled:
        case Status::WaitingUninstall:
        case Status::Uninstalling:
        case Status::UninstallFailed:
        case Status::Uninstalled:
        case Status::InstalledPackageDeleted:
            return TransferState::Waiting;
    }
    return TransferState::Waiting;  // a stored code no enumerator names is queued again
}

std::shared_ptr<platform::HttpRequest> LocalAppInfo::getPathForDownload(
    platform::HttpRequestDelegate* delegate) {
    // The portal is asked for the package address with the app ID, the device identifier, the
    // partner code and type "2". Its answer goes to the given delegate.
    auto request = platform::HttpRequest::formPost(apiUrlForName(QStringLiteral("IphoneDownLoad.ashx")));
    request->addPostValue(QStringLiteral("appid"), QString::number(ID));
    request->addPostValue(QStringLiteral("p_UniqueIdentifier"), deviceUniqueIdentifier());
    request->addPostValue(QStringLiteral("p_Partners"), partnerCode());
    request->addPostValue(QStringLiteral("type"), QStringLiteral("2"));
    request->setDelegate(delegate);
    return request;
}

bool LocalAppInfo::canBeQueued() const {
    // An empty or null bundleID or version, or a file name that fails the check, keeps the record
    // out of the queue.
    return !bundleID.isEmpty() && !version.isEmpty() && !getSaveFileNameEn().isNull();
}

const char* toString(LocalAppInfo::Status status) {
    using S = LocalAppInfo::Status;
    switch (status) {
        case S::None:
            return "None";
        case S::Downloading:
            return "Downloading";
        case S::DownloadPaused:
            return "DownloadPaused";
        case S::DownloadFailed:
            return "DownloadFailed";
        case S::DownloadComplete:
            return "DownloadComplete";
        case S::WaitingDownload:
            return "WaitingDownload";
        case S::WaitingInstall:
            return "WaitingInstall";
        case S::Installing:
            return "Installing";
        case S::Installed:
            return "Installed";
        case S::Failed:
            return "Failed";
        case S::NotInstalled:
            return "NotInstalled";
        case S::WaitingUninstall:
            return "WaitingUninstall";
        case S::Uninstalling:
            return "Uninstalling";
        case S::UninstallFailed:
            return "UninstallFailed";
        case S::Uninstalled:
            return "Uninstalled";
        case S::InstalledPackageDeleted:
            return "InstalledPackageDeleted";
        case S::DownloadError:
            return "DownloadError";
    }
    // A code no enumerator names gives nullptr, and both stream operators then print it as
    // "unknown(N)", for example "unknown(99)".
    return nullptr;
}

std::ostream& operator<<(std::ostream& os, LocalAppInfo::Status status) {
    if (const char* name = toString(status)) return os << name;
    return os << "unknown(" << static_cast<int>(status) << ')';
}

QDebug operator<<(QDebug debug, LocalAppInfo::Status status) {
    // The saver restores the stream's quoting and spacing when it goes out of scope, so the
    // noquote and nospace here do not affect the caller's later output.
    const QDebugStateSaver saver(debug);
    if (const char* name = toString(status)) {
        debug.noquote().nospace() << name;
    } else {
        debug.nospace() << "unknown(" << static_cast<int>(status) << ')';
    }
    return debug;
}
