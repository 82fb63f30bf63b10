#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Service/SharedFunctions.h"
#include "Service/UIDeviceHardware.h"

namespace {

struct SizeCase {
    std::int64_t bytes;
    const char* size;
    const char* speed;
};

TEST(ByteFormats, SizeAndSpeedTextsByThreshold) {
    const SizeCase cases[] = {
        {0, "0.00 KB", "0.00 KB/s"},
        {512, "0.50 KB", "0.50 KB/s"},
        {1048576, "1024.00 KB", "1024.00 KB/s"},  // k = 1024 is not above 1024
        {1048577, "1.00 MB", "1.00 MB/s"},
        {1073741824, "1024.00 MB", "1024.00 MB/s"},  // k = 1048576 is not above it
        {2147483647, "2.00 GB", "2.00 GB/s"},
        {5368709120LL, "5.00 GB", "5.00 GB/s"},  // beyond 32 bits: a 5 GB package
        {12884901888LL, "12.00 GB", "12.00 GB/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatByteSize(c.bytes), QString::fromLatin1(c.size));
        EXPECT_EQ(formatByteSpeed(static_cast<std::uint64_t>(c.bytes)), QString::fromLatin1(c.speed));
    }
    // A negative size (a reply's -1) is no size, not "-2.00 KB".
    for (const std::int64_t bytes : {std::int64_t{-1}, std::int64_t{-2048}, std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_TRUE(formatByteSize(bytes).isNull()) << bytes;
        EXPECT_TRUE(formatMegabyteSize(bytes).isNull()) << bytes;
    }
}

TEST(ByteFormats, MegabyteTexts) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 MB"},       {512, "512 MB"},   {1024, "1024 MB"},
        {1025, "1.00 GB"}, {3072, "3.00 GB"}, {5242880, "5120.00 GB"},
    };
    for (const auto& [megabytes, text] : cases) {
        EXPECT_EQ(formatMegabyteSize(megabytes), QString::fromLatin1(text)) << megabytes;
    }
}

TEST(Colours, SixHexDigitsGiveAnOpaqueColour) {
    const QColor c = colorFromHexString(QStringLiteral("536C6B"));
    EXPECT_EQ(c.red(), 0x53);
    EXPECT_EQ(c.green(), 0x6C);
    EXPECT_EQ(c.blue(), 0x6B);
    EXPECT_EQ(c.alpha(), 255);
    EXPECT_EQ(colorFromHexString(QStringLiteral("ffffff")), QColor(255, 255, 255));
}

TEST(TextWidth, UnitsAbove127CountTwice) {
    EXPECT_EQ(displayWidthOfString(QString()), 0);
    EXPECT_EQ(displayWidthOfString(QStringLiteral("ab中")), 4);
    EXPECT_EQ(displayWidthOfString(QStringLiteral("é")), 2);
    // A character outside the basic plane is two UTF-16 units, each counted twice.
    EXPECT_EQ(displayWidthOfString(QString::fromUtf8("\xF0\x9F\x98\x80")), 4);
}

TEST(DeviceHardware, DisplayNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"iPad1,1", "iPad 1"},        {"iPad2,4", "iPad 2"},        {"iPad2,5", "iPad mini"},
        {"iPad2,7", "iPad mini"},     {"iPad3,4", "iPad 3"},        {"iPad4,1", "iPad 4"},
        {"iPad5,1", "iPad5,1"},       {"iPhone1,1", "iPhone 1G"},   {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},  {"iPhone3,3", "iPhone 4"},    {"iPhone4,1", "iPhone 4S"},
        {"iPhone5,2", "iPhone 5"},    {"iPhone6,1", "iPhone6,1"},   {"iPod1,1", "iPod Touch 1G"},
        {"iPod5,1", "iPod Touch 5G"}, {"iPod7,1", "iPod7,1"},       {"i386", "iOS Simulator"},
        {"x86_64", "iOS Simulator"},  {"AppleTV2,1", "AppleTV2,1"},
    };
    for (const auto& [machine, name] : cases) {
        EXPECT_EQ(UIDeviceHardware::platformString(QString::fromLatin1(machine)), QString::fromLatin1(name))
            << machine;
    }
}

TEST(DeviceHardware, ThisDeviceIsNamedFromItsMachine) {
    qputenv("YOQUEL_DEVICE_MACHINE", "iPhone4,1");
    UIDeviceHardware hardware;
    EXPECT_EQ(hardware.platform(), QStringLiteral("iPhone4,1"));
    EXPECT_EQ(hardware.platformString(), QStringLiteral("iPhone 4S"));
    qunsetenv("YOQUEL_DEVICE_MACHINE");
}

}  // namespace
