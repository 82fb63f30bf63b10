// The switch that makes the windows compose through GL is the client's own: a link opened in the desktop's
// browser starts that program without it, while the client keeps it. It is decided from the platform Qt
// will take, read from the command line and the environment as Qt reads them.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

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
    // Puts a script named xdg-open in a fresh temporary folder and puts that folder first on PATH,
    // so the client's opener runs this script instead of any system one.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QFile script(folder.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes the environment to env.tmp and renames it to env only after args is
        // written, so once the test sees env, both files are complete. printf puts each argument
        // on its own line.
        script.write(
            "#!/bin/sh\nenv > \"$(dirname \"$0\")/env.tmp\"\nprintf '%s\\n' \"$@\" > \"$(dirname "
            "\"$0\")/args\"\n"
            "mv \"$(dirname \"$0\")/env.tmp\" \"$(dirname \"$0\")/env\"\n");
        script.close();
        // Without the execute bit the script could not be run as the opener.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedPath = qgetenv("PATH");
        qputenv("PATH", folder.path().toUtf8() + ':' + savedPath);
    }
    void TearDown() override {
        ui::glcomposition::detail::clearSwitch();
        // PATH goes back to what it was, since SetUp changed it for the whole process.
        qputenv("PATH", savedPath);
    }
    QByteArray read(const QString& name) const {
        QFile file(folder.filePath(name));
        // A missing file reads as empty, so a check against it fails with a message instead of
        // stopping the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    QByteArray savedPath;
};

TEST_F(DesktopOpener, TheBrowserStartsWithoutTheClientsGlSwitchAndTheClientKeepsIt) {
    ui::glcomposition::detail::setSwitch();
    const QUrl link(QStringLiteral("https://example.com/a page?x=1&y=-2"));
    // The opener runs as its own process, so the test waits up to 10000 ms for the env file rather
    // than reading it at once.
    ASSERT_TRUE(ui::Application::shared().openURL(link));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return QFile::exists(folder.filePath(QStringLiteral("env"))); }, 10000))
        << "no browser started";
    const QByteArray environment = read(QStringLiteral("env"));
    EXPECT_TRUE(environment.contains("PATH=")) << "the browser gets the rest of the environment";
    EXPECT_FALSE(environment.contains("QT_WIDGETS_RHI")) << environment.toStdString();
    // FullyEncoded turns the space into %20. Exactly one line equal to the link shows that the
    // address arrived as one argument.
    EXPECT_EQ(read(QStringLiteral("args")), link.toString(QUrl::FullyEncoded).toUtf8() + '\n')
        << "the address is one argument";
    EXPECT_EQ(qgetenv("QT_WIDGETS_RHI"), QByteArray("1")) << "the client keeps its switch";
}

// ---- the platform Qt will take

struct PlatformCase {
    const char* name;
    std::vector<const char*> arguments;  // after the program's name
    const char* qpaPlatform;              // QT_QPA_PLATFORM; none when null
    const char* sessionType;              // XDG_SESSION_TYPE; none when null
    const char* expected;                 // empty: not plainly X, nothing decided
};

// gtest prints the parameter with this in failure messages, so only the case's name appears.
void PrintTo(const PlatformCase& c, std::ostream* os) {
    *os << c.name;
}

class PlatformQtWillTake : public ::testing::TestWithParam<PlatformCase> {
protected:
    // Records an unset variable as nullopt, kept apart from one set to an empty value, so TearDown
    // can restore each exactly.
    void SetUp() override {
        for (const char* name : {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }
    // A null value in a case stands for an absent variable.
    static void setOrUnset(const char* name, const char* value) {
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST_P(PlatformQtWillTake, IsReadAsQtReadsIt) {
    const PlatformCase& c = GetParam();
    setOrUnset("QT_QPA_PLATFORM", c.qpaPlatform);
    setOrUnset("XDG_SESSION_TYPE", c.sessionType);
    // argv points into storage, so storage must outlive the call. argv[0] is the program's name
    // and the list ends with a null pointer, as main receives it; argc does not count the null.
    std::vector<QByteArray> storage{QByteArrayLiteral("yoquel")};
    for (const char* argument : c.arguments) storage.emplace_back(argument);
    std::vector<char*> argv;
    for (QByteArray& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    EXPECT_EQ(ui::glcomposition::detail::platformQtWillTake(int(storage.size()), argv.data()), QByteArray(c.expected));
}

// When nothing names a platform and the session is not Wayland, xcb is expected. A Wayland session
// decides nothing. A trailing --platform with no value falls back to QT_QPA_PLATFORM. A -platform
// that follows -platformtheme is read as that option's value.
const PlatformCase kPlatformCases[] = {
    {"SingleDash", {"-platform", "offscreen"}, nullptr, nullptr, "offscreen"},
    {"DoubleDash", {"--platform", "offscreen"}, nullptr, nullptr, "offscreen"},
    {"CommandLineOverEnvironment", {"--platform", "xcb:nomitshm"}, "offscreen", nullptr, "xcb:nomitshm"},
    {"LastOneWins", {"-platform", "minimal", "--platform", "offscreen"}, nullptr, nullptr, "offscreen"},
    {"WithEqualsSignIsNotQts", {"--platform=offscreen"}, nullptr, nullptr, "xcb"},
    {"ValueOfAnotherOption", {"-platformtheme", "-platform", "offscreen"}, nullptr, nullptr, "xcb"},
    {"WithoutValue", {"--platform"}, "offscreen", nullptr, "offscreen"},
    {"Environment", {"--verbose"}, "offscreen", nullptr, "offscreen"},
    {"WaylandSession", {}, nullptr, "wayland", ""},
    {"XSession", {}, nullptr, "x11", "xcb"},
};

// Each case is reported under its own name, such as SingleDash.
INSTANTIATE_TEST_SUITE_P(GlComposition, PlatformQtWillTake, ::testing::ValuesIn(kPlatformCases),
                         [](const ::testing::TestParamInfo<PlatformCase>& info) { return std::string(info.param.name); });

}  // namespace
