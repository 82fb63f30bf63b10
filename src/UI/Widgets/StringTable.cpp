#include "UI/Widgets/StringTable.h"

#include "Platform/Ui/Image.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

QString unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar c = s[++i];
            out += c == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

QHash<QString, QString> loadTable() {
    QHash<QString, QString> table;
    QFile file(ui::Image::resourceRoot() + QStringLiteral("/strings/Localizable.strings"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression entry(QStringLiteral(R"re("((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;)re"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("//")))
            continue;
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch())
            table.insert(unescape(m.captured(1)), unescape(m.captured(2)));
    }
    return table;
}

}  // namespace

QString localizedString(const QString& key) {
    static const QHash<QString, QString> table = loadTable();
    const auto it = table.constFind(key);
    return it == table.constEnd() ? QString() : *it;
}
