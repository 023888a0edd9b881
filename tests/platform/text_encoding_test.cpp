/*
 * Checks the portable text conversions: UTF-16 to narrow text and back, with a byte that cannot be
 * decoded read as U+FFFD; the check that tells well-formed UTF-8 names from code page 949 ones,
 * rejecting overlong forms, surrogates and values past U+10FFFF; and cuts that stop only at a
 * character boundary.
 */
#include <gtest/gtest.h>

#include "platform/text_encoding.h"

namespace corvane::platform {
namespace {

TEST(TextEncoding, WideAndNarrowRoundTrip) {
    const std::u16string korean = u"서울 RTCM ε 🛰";
    const std::string narrow = WideToNarrow(korean);
    EXPECT_EQ(narrow, "서울 RTCM ε 🛰");
    EXPECT_EQ(NarrowToWide(narrow), korean);
    EXPECT_EQ(NarrowToWide("\xff"
                           "a"),
              u"\uFFFD"
              u"a");
}

TEST(TextEncoding, NamesReadAsUtf8OrElseCodePage949) {
    const struct {
        const char* bytes;
        bool utf8;
        std::u16string shown;
    } cases[] = {
        {"\xC7\xD1\xB1\xDB_CP949", false, u"한글_CP949"},
        {"\xEC\x84\x9C\xEC\x9A\xB8", true, u"서울"},  // UTF-8 stays UTF-8
        {"\xB0\xA1", false, u"가"},                   // also a UTF-8 lead byte: not UTF-8 here
        {"\xC0\xAF", false, u""},                     // overlong "/"
        {"\xED\xA0\x80", false, u""},                 // a surrogate
        {"\xF4\x90\x80\x80", false, u""},             // past U+10FFFF
        {"\x80", false, u"\uFFFD"},                   // neither UTF-8 nor code page 949
        {"AB\x7F", true, u"AB\x7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWellFormedUtf8(c.bytes), c.utf8) << c.bytes;
        // An empty `shown` marks a case that is checked only by IsWellFormedUtf8.
        if (!c.shown.empty()) {
            EXPECT_EQ(NameToWide(c.bytes), c.shown) << c.bytes;
        }
    }
}

TEST(TextEncoding, CutNeverSplitsACharacter) {
    const std::string s = "ab서울";  // 2 + 3 + 3 bytes
    // The string holds 8 bytes (2 + 3 + 3). A limit of 8 keeps it all; 7 and 5 both stop after the
    // first 3-byte character, at 5 bytes; 4 falls inside that character and drops it, leaving 2.
    EXPECT_EQ(CutAtCharBoundary(s, 8), s);
    EXPECT_EQ(CutAtCharBoundary(s, 7), "ab서");
    EXPECT_EQ(CutAtCharBoundary(s, 5), "ab서");
    EXPECT_EQ(CutAtCharBoundary(s, 4), "ab");
    char fixed[6];
    // A 6-byte buffer holds 5 bytes and a terminator, so "ab서" fits and the second character is
    // left out whole.
    CopyToFixed(fixed, sizeof fixed, s);
    EXPECT_STREQ(fixed, "ab서");
}

}  // namespace
}  // namespace corvane::platform
