// The search history: the SearchHistoryCache table of AppData.db, one row per searched word.
#include <QLoggingCategory>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include "Download/TApplicationManager.h"
#include "Platform/Core/MainThread.h"
#include "Service/AppDatabase.h"
#include "Service/SharedFunctions.h"

namespace {

Q_LOGGING_CATEGORY(lcHistory, "yoquel.download.history")

// What the history keeps of a word: no control characters or line breaks, and text that reads back as
// it was written (a lone surrogate is replaced now, as UTF-8 would on the way in).
QString storableText(const QString& text) {
    if (text.isNull()) return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            continue;
        out.append(c);
    }
    return QString::fromUtf8(out.toUtf8());
}

// A column's text whole: a NUL inside it (a row written before words were cleaned) does not cut it, so
// the name handed out is the one a removal finds.
QString wholeText(const SQLite::Column& column) {
    return QString::fromStdString(column.getString());
}

// Runs one statement on the database file; a missing file or table leaves the history empty.
template <class Work>
void withDatabase(Work&& work) {
    try {
        const auto db = AppDatabase::connect(SQLite::OPEN_READWRITE);
        work(*db);
    } catch (const SQLite::Exception& e) {
        qCWarning(lcHistory) << "search history:" << e.what();
    }
}

}  // namespace

QList<QVariantMap> TApplicationManager::searchArray() {
    YOQUEL_ASSERT_MAIN_THREAD();
    QList<QVariantMap> rows;
    withDatabase([&rows](SQLite::Database& db) {
        SQLite::Statement select(db, "select * from SearchHistoryCache");
        while (select.executeStep()) {
            const SQLite::Column name = select.getColumn("name");
            if (name.isNull()) continue;
            QVariantMap row;
            row.insert(QStringLiteral("name"), wholeText(name));
            const SQLite::Column code = select.getColumn("code");
            if (!code.isNull()) row.insert(QStringLiteral("code"), wholeText(code));
            row.insert(QStringLiteral("type"), QString::number(select.getColumn("type").getInt()));
            rows.append(row);
        }
    });
    return rows;
}

void TApplicationManager::addSearchHistoryToArray(const QString& rawCode, const QString& rawName, int type) {
    YOQUEL_ASSERT_MAIN_THREAD();
    const QString code = storableText(rawCode);
    const QString name = storableText(rawName);
    if ((!rawName.isEmpty() && name.isEmpty()) || name.size() > kMaxHistoryWordLength ||
        code.size() > kMaxHistoryWordLength) {
        qCInfo(lcHistory) << "search history: a word of" << rawName.size() << "characters is not kept";
        return;
    }
    withDatabase([&](SQLite::Database& db) {
        // "Replace" deletes the row of the same word and inserts a new one, so the word moves to the end.
        SQLite::Statement replace(db, " Replace into SearchHistoryCache(code,name,type) values(?,?,?)");
        if (code.isNull()) {
            replace.bind(1);
        } else {
            replace.bind(1, code.toStdString());
        }
        if (name.isNull()) {
            replace.bind(2);
        } else {
            replace.bind(2, name.toStdString());
        }
        replace.bind(3, type);
        replace.exec();
    });
}

void TApplicationManager::removeSigleHistory(const QString& name) {
    YOQUEL_ASSERT_MAIN_THREAD();
    withDatabase([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "delete from SearchHistoryCache where name=?");
        remove.bind(1, name.toStdString());
        remove.exec();
    });
}
