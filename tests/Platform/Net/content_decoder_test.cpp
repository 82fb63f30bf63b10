#include <gtest/gtest.h>

#include <zlib.h>

#include "Platform/Net/ContentDecoder.h"

using platform::net::ContentDecoder;
using Result = platform::net::ContentDecoder::Result;

namespace {

// windowBits: 31 gzip, 15 zlib, -15 raw deflate.
QByteArray compress(const QByteArray& plain, int windowBits) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(plain.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray sample() {
    QByteArray text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "{\"ID\":" + QByteArray::number(i * 7919 % 100003) + "},";
    return text;
}

// Every coding read back whole, given at once and a byte at a time.
TEST(ContentDecoder, DecodesEachCodingWholeInAnyPieces) {
    const QByteArray plain = sample();
    struct Case {
        const char* coding;
        QByteArray coded;
    };
    const Case cases[] = {
        {"gzip", compress(plain, 31)},
        {"X-GZIP", compress(plain, 31)},
        {"deflate", compress(plain, 15)},
        {"deflate", compress(plain, -15)},  // without the zlib wrapper, as some servers send it
        {"", plain},
        {" identity ", plain},
        {"gzip", compress(plain.left(1000), 31) + compress(plain.mid(1000), 31)},  // two members
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coding);
        ContentDecoder whole(c.coding);
        QByteArray out;
        EXPECT_EQ(whole.decode(c.coded, out, -1), Result::Ok);
        EXPECT_TRUE(out == plain);
        EXPECT_TRUE(whole.isComplete());

        ContentDecoder bytewise(c.coding);
        QByteArray pieces;
        for (qsizetype i = 0; i < c.coded.size(); ++i) {
            ASSERT_EQ(bytewise.decode(c.coded.mid(i, 1), pieces, plain.size()), Result::Ok) << i;
        }
        EXPECT_TRUE(pieces == plain);
        EXPECT_TRUE(bytewise.isComplete());
    }
}

// Bodies of every length across the decoder's 64 KiB output steps, given at once: inflate can take in a
// stream's last bytes while output of a filled step is still held, and a raw stream has no trailer after
// them. Each must still come out whole and complete.
TEST(ContentDecoder, DecodesWholeWhereverTheOutputStepsEnd) {
    const struct {
        const char* coding;
        int windowBits;
    } codings[] = {{"deflate", -15}, {"deflate", 15}, {"gzip", 31}};
    for (const auto& c : codings) {
        int wrong = 0;
        for (qsizetype size = 65536 - 300; size <= 2 * 65536 + 300 && wrong < 3; ++size) {
            if (size == 65536 + 300) size = 2 * 65536 - 300;  // the lengths around the first two ends only
            const QByteArray plain(size, 'a');
            ContentDecoder decoder(c.coding);
            QByteArray out;
            const Result result = decoder.decode(compress(plain, c.windowBits), out, -1);
            if (result != Result::Ok || out != plain || !decoder.isComplete()) {
                ADD_FAILURE() << c.windowBits << " bits, " << size << " bytes: " << out.size() << " decoded";
                ++wrong;
            }
        }
    }
}

// The limit holds for the decoded bytes, exactly, and stops the work there: a stream of zeros that would
// decode to 64 MiB gives up a byte past the limit.
TEST(ContentDecoder, StopsOneBytePastTheLimit) {
    const QByteArray plain = sample();
    const QByteArray coded = compress(plain, 31);
    for (const qint64 limit : {qint64(plain.size()), qint64(plain.size() - 1), qint64(0)}) {
        SCOPED_TRACE(limit);
        ContentDecoder d("gzip");
        QByteArray out = "kept";
        const qint64 max = limit + out.size();
        const Result r = d.decode(coded, out, max);
        if (limit >= plain.size()) {
            EXPECT_EQ(r, Result::Ok);
            EXPECT_TRUE(out == "kept" + plain);
        } else {
            EXPECT_EQ(r, Result::TooLarge);
            EXPECT_EQ(out, "kept") << "what it made is dropped";
            EXPECT_EQ(d.decode(coded.left(10), out, -1), Result::TooLarge) << "and stays so";
            EXPECT_FALSE(d.isComplete());
        }
    }

    // 64 MiB of zeros is about 64 KiB deflated; given a few KiB at a time against a 4 MiB limit.
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray codedZeros;
    for (int i = 0; i < 64; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = static_cast<uInt>(zeros.size());
        char buffer[16384];
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, i == 63 ? Z_FINISH : Z_NO_FLUSH);
            codedZeros.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    ContentDecoder bomb("gzip");
    QByteArray out;
    qsizetype fed = 0;
    Result r = Result::Ok;
    for (; fed < codedZeros.size() && r == Result::Ok; fed += 4096)
        r = bomb.decode(codedZeros.mid(fed, 4096), out, 4 << 20);
    EXPECT_EQ(r, Result::TooLarge);
    EXPECT_LT(fed, 8 * 1024) << "about 4 MiB of zeros need about 4 KiB of the stream";
    EXPECT_LE(out.size(), 4 << 20);
}

// What is not of the coding named is damaged; a stream cut short is not complete; an empty body always is.
TEST(ContentDecoder, RefusesWhatIsNotItsCoding) {
    const QByteArray plain = sample();
    const QByteArray gzip = compress(plain, 31);
    struct Case {
        const char* what;
        QByteArray coding;
        QByteArray bytes;
        Result result;
        bool complete;
    };
    const Case cases[] = {
        {"plain bytes called gzip", "gzip", plain, Result::Damaged, false},
        {"a changed byte", "gzip", QByteArray(gzip).replace(gzip.size() / 2, 1, "\x5a"), Result::Damaged,
         false},
        {"cut short", "gzip", gzip.left(gzip.size() / 2), Result::Ok, false},
        {"trailing bytes", "gzip", gzip + "junk", Result::Damaged, false},
        {"a coding not asked for", "br", plain, Result::Damaged, false},
        {"two codings", "gzip, gzip", compress(gzip, 31), Result::Damaged, false},
        {"nothing at all", "gzip", QByteArray(), Result::Ok, true},
        {"nothing in a coding not asked for", "br", QByteArray(), Result::Ok, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentDecoder d(c.coding);
        QByteArray out;
        EXPECT_EQ(d.decode(c.bytes, out, -1), c.result);
        EXPECT_EQ(d.isComplete(), c.complete);
        if (c.result == Result::Damaged) {
            EXPECT_TRUE(out.isEmpty());
            EXPECT_EQ(d.decode(gzip, out, -1), Result::Damaged) << "and stays so";
        }
    }
}

}  // namespace
