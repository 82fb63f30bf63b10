// The general pasteboard over the desktop clipboard: texts and addresses round-trip, absent stays absent.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "Platform/Media/Pasteboard.h"
#include "support/TestSupport.h"

namespace {

using media::Pasteboard;

class PasteboardTest : public testsupport::SandboxTest {
protected:
    // Each test starts with an empty clipboard, which AnEmptyBoardHasNoText depends on.
    void SetUp() override {
        SandboxTest::SetUp();
        QGuiApplication::clipboard()->clear();
    }
    // A reference to the one shared general pasteboard, so all tests use the same board.
    Pasteboard& board = Pasteboard::generalPasteboard();
};

TEST_F(PasteboardTest, TextRoundTrips) {
    board.setString(QStringLiteral("ABCD-1234-兑换码"));
    EXPECT_EQ(board.string(), QStringLiteral("ABCD-1234-兑换码"));
    // Plain text that is not set as an address leaves url() empty.
    EXPECT_TRUE(board.url().isEmpty());
}

TEST_F(PasteboardTest, AnAddressIsAlsoItsText) {
    const QUrl link(QStringLiteral("http://127.0.0.1:8080/review/view-42.html"));
    board.setUrl(link);
    EXPECT_EQ(board.url(), link);
    EXPECT_EQ(board.string(), link.toString());
}

TEST_F(PasteboardTest, AnEmptyBoardHasNoText) {
    // A cleared board gives a null string. An empty text is stored as empty but not null, and
    // setting a null string clears it back to null.
    EXPECT_TRUE(board.string().isNull());
    board.setString(QStringLiteral(""));
    EXPECT_FALSE(board.string().isNull()) << "an empty text is still a text";
    EXPECT_TRUE(board.string().isEmpty());
    board.setString(QString());
    EXPECT_TRUE(board.string().isNull());
}

}  // namespace
