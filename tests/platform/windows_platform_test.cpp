/*
 * Checks the Windows build of the platform layer: backslash paths and the fixed output folder,
 * text-mode files that write CR LF, an atomic write that replaces an existing file, UTC calendar
 * conversion both ways, narrow text in the active ANSI code page, names read as UTF-8 or code page
 * 949 whatever that page is, and serial ports listed in the registry. Two tests run only when the
 * environment variable they name is set.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/serial.h"
#include "platform/text_encoding.h"
#include "tests/support/test_data.h"

namespace corvane::platform {
namespace {

TEST(WindowsPlatform, PathsUseBackslashAndLocalAppData) {
    EXPECT_EQ(kPathSeparator, '\\');
    EXPECT_EQ(JoinPath("C:\\temp", "a.txt"), "C:\\temp\\a.txt");
    EXPECT_EQ(DefaultOutputFolder(), "C:\\temp");
    const std::string data = DataFolder();
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.substr(data.size() - 7), "\\Halvex");
    EXPECT_EQ(MaxPathLength(), 259u);
}

TEST(WindowsPlatform, TextModeWritesCrLf) {
    test::TempDir dir;
    OutputFile f;
    // Open must succeed on a path in a subfolder that does not exist yet. WriteText turns each
    // "\n" into "\r\n", so 4 bytes written become 6 on disk.
    ASSERT_TRUE(f.Open(dir.File("sub\\t.txt"), FileMode::WriteText));
    f.Write("a\nb\n");
    f.Close();
    std::string content;
    ASSERT_TRUE(ReadWholeFile(dir.File("sub\\t.txt"), &content));
    EXPECT_EQ(content, "a\r\nb\r\n");
    ASSERT_TRUE(WriteFileAtomically(dir.File("x.ini"), "1", 1));
    // The second atomic write replaces the first file whole, so reading back gives only "22".
    ASSERT_TRUE(WriteFileAtomically(dir.File("x.ini"), "22", 2));
    ASSERT_TRUE(ReadWholeFile(dir.File("x.ini"), &content));
    EXPECT_EQ(content, "22");
}

TEST(WindowsPlatform, CalendarAndClock) {
    const CalendarTime c = UtcTime(1767225600);
    EXPECT_EQ(c.year, 2026);
    // UtcTime and FromUtc must round-trip the same second count exactly.
    EXPECT_EQ(FromUtc(c), 1767225600);
    EXPECT_EQ(FormatTime("%Y-%m-%d %H:%M:%S", c), "2026-01-01 00:00:00");
    EXPECT_GT(Now(), 1700000000);
}

TEST(WindowsPlatform, NarrowTextIsTheAnsiCodePage) {
    // ε in the code page in use: 0xA5 0xE5 in Korean code page 949.
    const std::string epsilon = WideToNarrow(u"ε");
    const char* expected = std::getenv("CORVANE_EXPECT_EPSILON");
    // Byte values depend on the active code page, so they are checked only when the environment
    // says 949 is in use.
    if (expected && std::string(expected) == "949") {
        EXPECT_EQ(epsilon, "\xA5\xE5");
        // A cut never splits a double-byte character.
        const std::string text = "a" + WideToNarrow(u"서울");
        // "a" is 1 byte and each of the two characters takes 2, giving 5. A cut at 4 falls inside
        // the second character, so 3 bytes remain.
        EXPECT_EQ(text.size(), 5u);
        EXPECT_EQ(CutAtCharBoundary(text, 4).size(), 3u);
        EXPECT_EQ(NarrowToWide(epsilon), u"ε");
    } else {
        GTEST_SKIP() << "the Korean code page is not in use";
    }
}

TEST(WindowsPlatform, NamesReadAsUtf8OrElseCodePage949) {
    // Whatever the code page in use.
    EXPECT_EQ(NameToWide("\xC7\xD1\xB1\xDB_CP949"), u"한글_CP949");
    EXPECT_EQ(NameToWide("\xEC\x84\x9C\xEC\x9A\xB8"), u"서울");
}

TEST(WindowsPlatform, SerialPortsFromTheRegistry) {
    // The CI stage lists COM35 under HARDWARE\DEVICEMAP\SERIALCOMM.
    if (!std::getenv("CORVANE_EXPECT_COM35")) GTEST_SKIP() << "no test serial key written";
    EXPECT_NE(SerialPortMask() & (1u << 3), 0u);
}

}  // namespace
}  // namespace corvane::platform
