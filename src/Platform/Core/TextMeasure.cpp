#include "Platform/Core/TextMeasure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/Core/BuildSettings.h"

namespace platform::text {

namespace {

const QString kFamily = QStringLiteral("WenQuanYi Micro Hei");
const QString kSystemCopy = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");

// Width of a line when the box sets no limit: far beyond any text, well inside QTextLayout's fixed-point
// range.
constexpr double kUnlimited = 1.0e6;

// Floating-point noise of the layout must not push a whole number of points up to the next one.

bool haveGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Font files to try, best first: the application's own copy, then the system's.
QStringList fontCandidates() {
    QStringList files;
    const QDir fonts(build::resourcesPath() + QStringLiteral("/fonts"));
    if (fonts.exists()) {
        const QString preferred = fonts.filePath(QStringLiteral("wqy-microhei.ttc"));
        if (QFile::exists(preferred)) files << preferred;
        const QStringList others =
            fonts.entryList({QStringLiteral("*.ttc"), QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                            QDir::Files, QDir::Name);
        for (const QString& name : others) {
            const QString path = fonts.filePath(name);
            if (!files.contains(path)) files << path;
        }
    }
    files << kSystemCopy;
    return files;
}

// Registers the face with the font database once; answers the family to ask for.
QString loadedFamily() {
    // The font database needs the GUI application; before it exists only the name can be given.
    if (!haveGuiApplication()) return kFamily;
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] {
        for (const QString& path : fontCandidates()) {
            if (!QFile::exists(path)) continue;
            const int id = QFontDatabase::addApplicationFont(path);
            if (id < 0) continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (families.contains(kFamily)) {
                family = kFamily;
                return;
            }
        }
        // Not loadable from a file: the system's font configuration may still know the family.
        family = kFamily;
    });
    return family;
}

QFont makeFont(double pointSize, bool bold) {
    QFont font(loadedFamily());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize))));
    // Unhinted outlines keep advances the same at every scale the window draws at.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setBold(bold);
    return font;
}

// The font measured in scene units: a point-sized font is taken at pixel size == point size.
QFont unitFont(const QFont& font) {
    if (font.pixelSize() > 0) return font;
    QFont copy(font);
    copy.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSizeF()))));
    return copy;
}

QSizeF measureOneLine(const QString& text, const QFont& font, double maxWidth) {
    qsizetype end = 0;
    while (end < text.size() && !isLineBreak(text.at(end))) ++end;
    QTextLayout layout(text.left(end), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    double width = 0;
    double height = 0;
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(kUnlimited);
        width = std::min(line.naturalTextWidth(), maxWidth);
        height = line.height();
    }
    layout.endLayout();
    return {roundUp(width), roundUp(height)};
}

QSizeF measureWrapped(const QString& text, const QFont& font, double maxWidth, double maxHeight,
                      QTextOption::WrapMode wrap) {
    QTextLayout layout(withLineSeparators(text), font);
    QTextOption option;
    option.setWrapMode(wrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    double width = 0;
    double height = 0;
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLeadingIncluded(true);
        line.setLineWidth(maxWidth);
        const double lineHeight = line.height();
        // Only whole lines that fit count, but the first line always does.
        if (lines > 0 && height + lineHeight > maxHeight + kRoundingSlack) break;
        line.setPosition(QPointF(0, height));
        height += lineHeight;
        width = std::max(width, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    return {roundUp(std::min(width, maxWidth)), roundUp(height)};
}

}  // namespace

double roundUp(double v) {
    return std::max(0.0, std::ceil(v - kRoundingSlack));
}

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

QString withLineSeparators(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) continue;
        out.append(isLineBreak(c) ? QChar(QChar::LineSeparator) : c);
    }
    return out;
}

QString systemFontFamily() {
    return loadedFamily();
}

QFont systemFont(double pointSize) {
    return makeFont(pointSize, false);
}

QFont boldSystemFont(double pointSize) {
    return makeFont(pointSize, true);
}

bool isSingleLine(LineBreakMode mode) {
    switch (mode) {
        case LineBreakMode::WordWrap:
        case LineBreakMode::CharacterWrap:
            return false;
        case LineBreakMode::Clip:
        case LineBreakMode::HeadTruncation:
        case LineBreakMode::TailTruncation:
        case LineBreakMode::MiddleTruncation:
            return true;
    }
    return true;
}

QSizeF sizeWithFont(const QString& text, const QFont& font, QSizeF box, LineBreakMode mode) {
    if (text.isEmpty() || !haveGuiApplication()) return {0, 0};
    loadedFamily();
    const QFont measured = unitFont(font);
    const double maxWidth = box.width() > 0 ? std::min(box.width(), kUnlimited) : kUnlimited;
    const double maxHeight = box.height() > 0 ? box.height() : kUnlimited;
    if (isSingleLine(mode)) return measureOneLine(text, measured, maxWidth);
    return measureWrapped(text, measured, maxWidth, maxHeight,
                          mode == LineBreakMode::CharacterWrap ? QTextOption::WrapAnywhere
                                                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

}  // namespace platform::text
