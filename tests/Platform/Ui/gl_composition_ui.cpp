// The switch that makes the windows compose through GL is the client's own: a link opened in the desktop's
// browser starts that program without it, while the client keeps it.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QUrl>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/GlComposition.h"
#include "support/TestSupport.h"

namespace {

// The desktop's opener stood in for by a script first on PATH, which writes down its arguments and its
// environment.
class DesktopOpener : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QFile script(folder.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\nenv > \"$(dirname \"$0\")/env.tmp\"\nprintf '%s\\n' \"$@\" > \"$(dirname "
            "\"$0\")/args\"\n"
            "mv \"$(dirname \"$0\")/env.tmp\" \"$(dirname \"$0\")/env\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedPath = qgetenv("PATH");
        qputenv("PATH", folder.path().toUtf8() + ':' + savedPath);
    }
    void TearDown() override {
        ui::glcomposition::detail::clearSwitch();
        qputenv("PATH", savedPath);
    }
    QByteArray read(const QString& name) const {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    QByteArray savedPath;
};

TEST_F(DesktopOpener, TheBrowserStartsWithoutTheClientsGlSwitchAndTheClientKeepsIt) {
    ui::glcomposition::detail::setSwitch();
    const QUrl link(QStringLiteral("https://example.com/a page?x=1&y=-2"));
    ASSERT_TRUE(ui::Application::shared().openURL(link));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return QFile::exists(folder.filePath(QStringLiteral("env"))); }, 10000))
        << "no browser started";
    const QByteArray environment = read(QStringLiteral("env"));
    EXPECT_TRUE(environment.contains("PATH=")) << "the browser gets the rest of the environment";
    EXPECT_FALSE(environment.contains("QT_WIDGETS_RHI")) << environment.toStdString();
    EXPECT_EQ(read(QStringLiteral("args")), link.toString(QUrl::FullyEncoded).toUtf8() + '\n')
        << "the address is one argument";
    EXPECT_EQ(qgetenv("QT_WIDGETS_RHI"), QByteArray("1")) << "the client keeps its switch";
}

}  // namespace
