#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// The hostile-input corpus under tests/fixtures/hostile (written by make_corpus.py there).
namespace testsupport::hostile {

inline QString path(const QString& name) {
    return QDir(QStringLiteral(YOQUEL_HOSTILE_FIXTURES_DIR)).filePath(name);
}

inline QByteArray read(const QString& name) {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Names of the corpus files whose name begins with prefix, sorted.
inline QStringList names(const QString& prefix) {
    return QDir(QStringLiteral(YOQUEL_HOSTILE_FIXTURES_DIR))
        .entryList({prefix + QStringLiteral("*")}, QDir::Files, QDir::Name);
}

}  // namespace testsupport::hostile
