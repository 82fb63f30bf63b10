#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <limits>

#include <plist/plist.h>

#include "Platform/Core/PropertyList.h"

namespace plist = platform::plist;

namespace {

// A value touching every kind, nested, with Chinese text.
QVariant sampleValue() {
    QVariantMap inner;
    inner.insert(QStringLiteral("名称"), QStringLiteral("下载完成"));
    inner.insert(QStringLiteral("FileLength"), qint64(1) << 40);
    inner.insert(QStringLiteral("Completed"), true);
    QVariantMap root;
    root.insert(QStringLiteral("text"), QStringLiteral("Yoquel游戏中心"));
    root.insert(QStringLiteral("empty"), QStringLiteral(""));
    root.insert(QStringLiteral("negative"), qint64(-42));
    root.insert(QStringLiteral("real"), 0.1);
    root.insert(QStringLiteral("no"), false);
    root.insert(QStringLiteral("data"), QByteArray("\x00\x01\xff", 3));
    root.insert(QStringLiteral("date"), QDateTime(QDate(2013, 5, 17), QTime(8, 30, 15), Qt::UTC));
    root.insert(QStringLiteral("list"), QVariantList{inner, QVariantList{}, qint64(7), QStringLiteral("末")});
    root.insert(QStringLiteral("dict"), QVariantMap{});
    return root;
}

struct Format {
    const char* name;
    std::function<QByteArray(const QVariant&)> write;
};

TEST(PropertyListTest, XmlAndBinaryRoundTripEveryKind) {
    const Format formats[] = {{"xml", plist::toXml}, {"binary", plist::toBinary}};
    const QVariant value = sampleValue();
    for (const auto& f : formats) {
        const QByteArray bytes = f.write(value);
        ASSERT_FALSE(bytes.isEmpty()) << f.name;
        const std::optional<QVariant> back = plist::fromData(bytes);
        ASSERT_TRUE(back.has_value()) << f.name;
        EXPECT_EQ(*back, value) << f.name;
        const QVariantMap map = back->toMap();
        EXPECT_EQ(map.value(QStringLiteral("negative")).typeId(), QMetaType::LongLong) << f.name;
        EXPECT_EQ(map.value(QStringLiteral("date")).toDateTime().timeSpec(), Qt::UTC) << f.name;
        EXPECT_EQ(
            map.value(QStringLiteral("list")).toList().at(0).toMap().value(QStringLiteral("名称")).toString(),
            QStringLiteral("下载完成"))
            << f.name;
    }
    EXPECT_TRUE(plist::toBinary(value).startsWith("bplist00"));
    EXPECT_TRUE(plist::toXml(value).contains("<plist"));
}

TEST(PropertyListTest, RejectsWhatIsNotAPropertyList) {
    const QByteArray bad[] = {QByteArray(), QByteArray("not a plist"), QByteArray("bplist00\x01\x02\x03", 11),
                              QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>")};
    for (const QByteArray& bytes : bad) EXPECT_FALSE(plist::fromData(bytes).has_value()) << bytes.constData();
    // A value with no property-list form has no bytes either.
    EXPECT_TRUE(plist::toXml(QVariant()).isEmpty());
    EXPECT_TRUE(plist::toXml(QVariantList{QVariant::fromValue(QUrl(QStringLiteral("http://h/")))}).isEmpty());
}

TEST(PropertyListTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("AttentionLocal.plist"));
    ASSERT_TRUE(plist::writeXmlFileAtomically(path, sampleValue()));
    const QVariantList second{QStringLiteral("专题"), qint64(3)};
    ASSERT_TRUE(plist::writeXmlFileAtomically(path, second));
    EXPECT_EQ(plist::readFile(path), std::optional<QVariant>(second));

    // A value that cannot be written leaves the file as it was.
    EXPECT_FALSE(plist::writeXmlFileAtomically(path, QVariant::fromValue(QUrl(QStringLiteral("http://h/")))));
    EXPECT_EQ(plist::readFile(path), std::optional<QVariant>(second));
    EXPECT_FALSE(plist::writeXmlFileAtomically(dir.filePath(QStringLiteral("missing/x.plist")), second));

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("AttentionLocal.plist")});
}

TEST(PropertyListTest, ReadsBinaryFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Info.plist"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QVariantMap info{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.game")},
                           {QStringLiteral("CFBundleDisplayName"), QStringLiteral("贪吃蛇")}};
    file.write(plist::toBinary(info));
    file.close();
    EXPECT_EQ(plist::readFile(path), std::optional<QVariant>(info));
    EXPECT_FALSE(plist::readFile(dir.filePath(QStringLiteral("absent.plist"))).has_value());
}

// The library's own binary form of a value (through its XML form), and the XML of binary bytes as the
// library reads them: the installation service's peers use the library.
QByteArray libraryBinary(const QVariant& value) {
    const QByteArray xml = plist::toXml(value);
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    if (!root) return QByteArray();
    char* buf = nullptr;
    uint32_t len = 0;
    plist_to_bin(root, &buf, &len);
    QByteArray out(buf, static_cast<qsizetype>(len));
    plist_to_bin_free(buf);
    plist_free(root);
    return out;
}

QByteArray libraryXmlOf(const QByteArray& binary) {
    plist_t root = nullptr;
    plist_from_bin(binary.constData(), static_cast<uint32_t>(binary.size()), &root);
    if (!root) return QByteArray();
    char* buf = nullptr;
    uint32_t len = 0;
    plist_to_xml(root, &buf, &len);
    QByteArray out(buf, static_cast<qsizetype>(len));
    plist_to_xml_free(buf);
    plist_free(root);
    return out;
}

QVariantList numbered(int count, const std::function<QVariant(int)>& item) {
    QVariantList list;
    for (int i = 0; i < count; ++i) list.append(item(i));
    return list;
}

}  // namespace

// Our binary form and the library's read the same both ways, across the widths a document's integers,
// counts, references and offsets take as it grows.
TEST(PropertyListTest, BinaryFormAgreesWithTheLibrary) {
    const std::pair<const char*, QVariant> cases[] = {
        {"every kind", sampleValue()},
        {"integer widths",
         QVariantList{qint64(0), qint64(255), qint64(256), qint64(65535), qint64(65536), qint64(0xFFFFFFFF),
                      qint64(1) << 32, qint64(-1), std::numeric_limits<qint64>::min(),
                      std::numeric_limits<qint64>::max()}},
        {"long texts and containers",
         QVariantMap{{QStringLiteral("ascii"), QString(300, QLatin1Char('a'))},
                     {QStringLiteral("中文"), QString(40, QChar(0x6E38))},
                     {QStringLiteral("list"), numbered(20, [](int i) { return QVariant(qint64(i)); })},
                     {QStringLiteral("data"), QByteArray(70000, '\x7f')}}},
        {"two-byte references", numbered(300, [](int i) { return QVariant(QStringLiteral("t%1").arg(i)); })},
        {"four-byte references and offsets",
         numbered(70000, [](int i) { return QVariant(QStringLiteral("app%1").arg(i)); })},
    };
    for (const auto& [name, value] : cases) {
        const QByteArray ours = plist::toBinary(value);
        ASSERT_TRUE(ours.startsWith("bplist00")) << name;
        EXPECT_EQ(plist::fromData(ours), std::optional<QVariant>(value)) << name;
        EXPECT_EQ(plist::fromData(libraryXmlOf(ours)), std::optional<QVariant>(value)) << name;
        const QByteArray theirs = libraryBinary(value);
        ASSERT_TRUE(theirs.startsWith("bplist00")) << name;
        EXPECT_EQ(plist::fromData(theirs), std::optional<QVariant>(value)) << name;
    }
}

// A lookup answer names the same keys and values for every app: each text is stored once and read once.
TEST(PropertyListTest, RepeatedTextsAreStoredAndReadOnce) {
    const QVariantList apps = numbered(1000, [](int i) {
        return QVariant(
            QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.%1").arg(i)},
                        {QStringLiteral("ApplicationType"), QStringLiteral("User")}});
    });
    const QByteArray bytes = plist::toBinary(apps);
    EXPECT_EQ(bytes.count("CFBundleIdentifier"), 1);
    EXPECT_EQ(bytes.count("User"), 1);
    const QVariantList back = plist::fromData(bytes).value_or(QVariant()).toList();
    ASSERT_EQ(back, apps);
    const QVariantMap first = back.first().toMap();
    const QVariantMap last = back.last().toMap();
    EXPECT_TRUE(first.firstKey().isSharedWith(last.firstKey()));
    EXPECT_TRUE(first.value(QStringLiteral("ApplicationType"))
                    .toString()
                    .isSharedWith(last.value(QStringLiteral("ApplicationType")).toString()));
}

// Dates before 2001 with a fraction of a second came back a second or more off: the fraction was added
// to the whole seconds as though the date were after 2001.
TEST(PropertyListTest, BinaryDatesBefore2001KeepTheirMilliseconds) {
    for (const QDateTime& date : {QDateTime(QDate(2000, 12, 31), QTime(23, 59, 58, 500), Qt::UTC),
                                  QDateTime(QDate(1999, 6, 1), QTime(12, 0, 0, 250), Qt::UTC),
                                  QDateTime(QDate(2013, 5, 17), QTime(8, 30, 15, 125), Qt::UTC)}) {
        const QVariant back = plist::fromData(plist::toBinary(date)).value_or(QVariant());
        EXPECT_EQ(back.toDateTime(), date) << date.toString(Qt::ISODateWithMs).toStdString();
    }
}

// Hashes and string lists are written through converted copies, and a text ends at U+0000 as it always
// has: the written texts stay those of the value (the sanitizers watch the writer's references to them).
TEST(PropertyListTest, ConvertedContainersAndCutTextsWriteTheirOwnTexts) {
    QVariantHash hash;
    for (int i = 0; i < 40; ++i) {
        hash.insert(QStringLiteral("key%1").arg(i),
                    QStringList{QStringLiteral("v%1").arg(i), QStringLiteral("共同"),
                                QStringLiteral("key%1").arg(i)});
    }
    hash.insert(QStringLiteral("cut"),
                QString(QStringLiteral("before") + QChar(0) + QStringLiteral("after")));
    hash.insert(QStringLiteral("before"), QStringLiteral("before"));
    QVariantMap expected;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) expected.insert(it.key(), it.value().toList());
    expected.insert(QStringLiteral("cut"), QStringLiteral("before"));
    expected.insert(QStringLiteral("before"), QStringLiteral("before"));
    EXPECT_EQ(plist::fromData(plist::toBinary(hash)), std::optional<QVariant>(expected));
}

// An array's items one at a time, from binary and XML alike; what is not an array hands over nothing.
TEST(PropertyListTest, ArrayItemsOneAtATime) {
    const QVariantList items{sampleValue(), QStringLiteral("末"), qint64(3), QVariantList{}, sampleValue()};
    for (const QByteArray& bytes : {plist::toBinary(items), plist::toXml(items)}) {
        QVariantList seen;
        EXPECT_TRUE(plist::forEachArrayItem(bytes, [&](const QVariant& v) { seen.append(v); }));
        EXPECT_EQ(seen, items);
    }
    const QByteArray notArrays[] = {plist::toBinary(sampleValue()), plist::toXml(sampleValue()), QByteArray(),
                                    plist::toBinary(items).left(40)};
    for (const QByteArray& bytes : notArrays) {
        int handed = 0;
        EXPECT_FALSE(plist::forEachArrayItem(bytes, [&](const QVariant&) { ++handed; }));
        EXPECT_EQ(handed, 0);
    }
}
