#pragma once

#include <QString>
#include <QList>
#include <QStringList>

#include <memory>
#include <utility>

namespace SQLite {
class Database;
}

// The local database AppData.db: its schema and the key/value rows. Every operation opens the file, runs
// its statements with bound values and closes it again; no connection stays open, so any thread may call
// it (the settings may first be read on the install queue's thread).
class AppDatabase {
public:
    // The schema statements, in the order they run (the stored format; given exactly).
    static const QStringList& schemaStatements();

    // How long a connection waits for another one's lock before a statement fails as busy. The downloads'
    // rows commit on a thread of their own, so the client itself holds the lock for a moment now and then;
    // every connection waits at least as long as those writes do.
    static constexpr int kLockWaitMs = 2000;
    // The one way a connection to the file is made (flags: SQLite::OPEN_READONLY, OPEN_READWRITE, with or
    // without OPEN_CREATE): with the lock wait set. Throws SQLite::Exception when it cannot be opened.
    // The path names the file of a home that was current when a write was queued.
    static std::unique_ptr<SQLite::Database> connect(int flags);
    static std::unique_ptr<SQLite::Database> connect(const QString& path, int flags);
    // Opens the file for writing, creating it when missing; null when it cannot be opened.
    static std::unique_ptr<SQLite::Database> open();
    // Runs one statement without values; false when it failed (the caller may go on).
    static bool exec(SQLite::Database& db, const QString& sql);
    // Drops the four data tables and runs the schema statements; errors of single statements are ignored.
    // One transaction: a first start commits (and waits for the disk) once, not once per statement.
    static void rebuildSchema(SQLite::Database& db);

    // DownloadingCache rows also say whether the Wi-Fi-only rule held the transfer (1) or not (0, and a
    // NULL or missing value): a column added after the first stored format, so a file written before it
    // lacks the column and still loads.
    static constexpr const char* kHeldByRuleColumn = "heldByRule";
    // Adds what later versions added to the first stored format (the held column) where a file lacks it.
    // Errors are ignored: without the column, rows are stored and read without the mark.
    static void upgradeSchema(SQLite::Database& db);
    // Opens the file when it exists and upgrades it (the launch, for a database it keeps).
    static void upgradeExistingSchema();
    static bool hasColumn(SQLite::Database& db, const char* table, const char* column);

    enum class ValueState { Present, Missing, Unreadable };
    // Reads the value of a key without creating the file. Missing: a readable database without the row
    // (or without the table); Unreadable: the file cannot be opened or is not a database.
    static ValueState readValue(const QString& key, QString* value);
    // The value of a key, or a null QString.
    static QString valueForKey(const QString& key);
    static bool setValueForKey(const QString& value, const QString& key);
    static bool removeValueForKey(const QString& key);
    // Sets (a null value removes) several keys in one transaction: all of them or none.
    static bool setValuesForKeys(const QList<std::pair<QString, QString>>& values);
};
