#include "Service/AppDatabase.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include "Service/SharedFunctions.h"

namespace {

Q_LOGGING_CATEGORY(lcDatabase, "yoquel.database")

std::string utf8(const QString& s) {
    return s.toStdString();
}

}  // namespace

const QStringList& AppDatabase::schemaStatements() {
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE AdvertActivity(ID integer,title text,shortDesc text,description text,"
                       "thumb text,url text,joined integer,code text,beginTime text,endTime text,status int, "
                       "PRIMARY KEY(\"ID\"))"),
        QStringLiteral("Create Table DownloadingCache (ID integer,size zinteger,newVersionSize integer,"
                       "status integer,ipaUrl NVARCHAR(200),iconUrl NVARCHAR(200),bundleID NVARCHAR(50),"
                       "name NVARCHAR(50),englishName NVARCHAR(100),version NVARCHAR(20),"
                       "versionNew NVARCHAR(20),appPathOnDevice NVARCHAR(100),fileType integer default '0')"),
        QStringLiteral("Create Unique Index IDX_DownloadingCache ON DownloadingCache (bundleID ASC,"
                       "version ASC,fileType ASC)"),
        QStringLiteral("Create Table DownloadedCache (ID integer,size zinteger,newVersionSize integer,"
                       "status integer,ipaUrl NVARCHAR(200),iconUrl NVARCHAR(200),bundleID NVARCHAR(50),"
                       "name NVARCHAR(50),englishName NVARCHAR(100),version NVARCHAR(20),"
                       "versionNew NVARCHAR(20),appPathOnDevice NVARCHAR(100),fileType integer default '0')"),
        QStringLiteral("Create Unique Index IDX_DownloadedCache ON DownloadedCache (bundleID ASC,"
                       "version ASC,fileType ASC)"),
        QStringLiteral(
            "Create Table SearchHistoryCache(code NVARCHAR(200) ,name NVARCHAR(200),type integer )"),
        QStringLiteral("Create Unique Index IDX_SearchHistoryCache ON SearchHistoryCache (name ASC)"),
        QStringLiteral("create table KeyValue(Key NVARCHAR(200),Value NVARCHAR(200))"),
        QStringLiteral("Create Unique Index IDX_KeyValue ON KeyValue(Key ASC)"),
    };
    return statements;
}

std::unique_ptr<SQLite::Database> AppDatabase::connect(int flags) {
    return connect(appDatabasePath(), flags);
}

std::unique_ptr<SQLite::Database> AppDatabase::connect(const QString& path, int flags) {
    auto db = std::make_unique<SQLite::Database>(utf8(path), flags);
    db->setBusyTimeout(kLockWaitMs);
    return db;
}

std::unique_ptr<SQLite::Database> AppDatabase::open() {
    try {
        return connect(SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    } catch (const SQLite::Exception& e) {
        qCWarning(lcDatabase) << "cannot open the database:" << e.what();
        return nullptr;
    }
}

bool AppDatabase::exec(SQLite::Database& db, const QString& sql) {
    return db.tryExec(utf8(sql)) == SQLITE_OK;
}

void AppDatabase::rebuildSchema(SQLite::Database& db) {
    // A statement that fails inside the transaction fails alone; the others still commit.
    const bool inTransaction = exec(db, QStringLiteral("BEGIN"));
    for (const char* table :
         {"AdvertActivity", "DownloadingCache", "DownloadedCache", "SearchHistoryCache"}) {
        exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    }
    for (const QString& statement : schemaStatements()) exec(db, statement);
    upgradeSchema(db);
    if (inTransaction && !exec(db, QStringLiteral("COMMIT"))) exec(db, QStringLiteral("ROLLBACK"));
}

void AppDatabase::upgradeSchema(SQLite::Database& db) {
    if (hasColumn(db, "DownloadingCache", kHeldByRuleColumn)) return;
    exec(db, QStringLiteral("ALTER TABLE DownloadingCache ADD COLUMN %1 integer default 0")
                 .arg(QLatin1String(kHeldByRuleColumn)));
}

void AppDatabase::upgradeExistingSchema() {
    if (!QFileInfo::exists(appDatabasePath())) return;
    auto db = open();
    if (db) upgradeSchema(*db);
}

bool AppDatabase::hasColumn(SQLite::Database& db, const char* table, const char* column) {
    try {
        SQLite::Statement query(db, "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?");
        query.bind(1, table);
        query.bind(2, column);
        return query.executeStep() && query.getColumn(0).getInt() > 0;
    } catch (const SQLite::Exception& e) {
        qCWarning(lcDatabase) << "cannot read the columns of" << table << ":" << e.what();
        return false;
    }
}

AppDatabase::ValueState AppDatabase::readValue(const QString& key, QString* value) {
    if (value) *value = QString();
    if (!QFileInfo::exists(appDatabasePath())) return ValueState::Missing;
    try {
        const auto db = connect(SQLite::OPEN_READONLY);
        SQLite::Statement query(*db, "SELECT Value FROM KeyValue WHERE Key = ?");
        query.bind(1, utf8(key));
        if (!query.executeStep()) return ValueState::Missing;
        if (value) *value = QString::fromStdString(query.getColumn(0).getString());
        return ValueState::Present;
    } catch (const SQLite::Exception& e) {
        // A readable database without the table is simply without the row; anything else (not a database,
        // no access, locked, corrupt) says nothing about the row.
        if (e.getErrorCode() == SQLITE_ERROR) return ValueState::Missing;
        qCWarning(lcDatabase) << "cannot read the database:" << e.what();
        return ValueState::Unreadable;
    }
}

QString AppDatabase::valueForKey(const QString& key) {
    QString value;
    readValue(key, &value);
    return value;
}

bool AppDatabase::setValueForKey(const QString& value, const QString& key) {
    auto db = open();
    if (!db) return false;
    try {
        SQLite::Statement statement(*db, "replace into KeyValue(Key,Value) values(?,?)");
        statement.bind(1, utf8(key));
        if (value.isNull()) {
            statement.bind(2);
        } else {
            statement.bind(2, utf8(value));
        }
        statement.exec();
        return true;
    } catch (const SQLite::Exception& e) {
        qCWarning(lcDatabase) << "cannot store a value:" << e.what();
        return false;
    }
}

bool AppDatabase::setValuesForKeys(const QList<std::pair<QString, QString>>& values) {
    auto db = open();
    if (!db) return false;
    try {
        SQLite::Transaction transaction(*db);
        SQLite::Statement replace(*db, "replace into KeyValue(Key,Value) values(?,?)");
        SQLite::Statement remove(*db, "DELETE FROM KeyValue WHERE Key = ?");
        for (const auto& [key, value] : values) {
            SQLite::Statement& statement = value.isNull() ? remove : replace;
            statement.reset();
            statement.bind(1, utf8(key));
            if (!value.isNull()) statement.bind(2, utf8(value));
            statement.exec();
        }
        transaction.commit();
        return true;
    } catch (const SQLite::Exception& e) {
        qCWarning(lcDatabase) << "cannot store values:" << e.what();
        return false;
    }
}

bool AppDatabase::removeValueForKey(const QString& key) {
    auto db = open();
    if (!db) return false;
    try {
        SQLite::Statement statement(*db, "DELETE FROM KeyValue WHERE Key = ?");
        statement.bind(1, utf8(key));
        statement.exec();
        return true;
    } catch (const SQLite::Exception& e) {
        qCWarning(lcDatabase) << "cannot remove a value:" << e.what();
        return false;
    }
}
