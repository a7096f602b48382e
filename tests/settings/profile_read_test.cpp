// Reading profile files: name matching, trimming, comments, line ends, numbers and caps.
#include <climits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "tests/settings/work_dir.h"

namespace zv::test {
namespace {

// The tests put small profile files in a working directory of their own and read single keys back
// by section and name. One table drives the string reader and one the number reader, while two
// plain tests cover paths with no regular file behind them and the length cap. The file name is
// relative, so a WorkDir has to be alive before anything is written or read.
constexpr const char kFile[] = "./TEST.INI";
// No row stores this text as a value, so getting it back means the key was not found, while an
// empty result means it was found with nothing after the equals sign.
constexpr const char kMissing[] = "<default>";

struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // kMissing when the default comes back
};

class ProfileReadString : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadString, FindsTheValueAsWritten) {
    const ReadCase& c = GetParam();
    WorkDir dir;
    WriteFile(kFile, c.text);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, kMissing, 255, kFile), c.expected);
}

// Blanks go before quotes: in K = " a b " the outer blanks are trimmed, then one pair of quotes is
// taken off, which leaves the blanks inside. A CR alone ends a line, so K=1 CR CR LF is that line
// and an empty one, and in LoneCrEndsTheSection the key L belongs to B and is not found under A.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadString,
    ::testing::Values(
        ReadCase{"Plain", "[Flags]\nTOP=1\n", "Flags", "TOP", "1"},
        ReadCase{"SectionAndKeyIgnoreCase", "[fLaGs]\ntop=yes\n", "FLAGS", "Top", "yes"},
        ReadCase{"BlanksTrimmed", "  [ Flags ]  \n \t TOP \t=  a b \t\n", "Flags", "TOP", "a b"},
        ReadCase{"CrLfLineEnds", "[Flags]\r\nTOP=1\r\nMINSTART=0\r\n", "Flags", "TOP", "1"},
        ReadCase{"LastLineWithoutEnd", "[Flags]\nTOP=7", "Flags", "TOP", "7"},
        ReadCase{"CommentIsNoKey", "[Flags]\n;TOP=1\n  ; TOP=2\n", "Flags", "TOP", kMissing},
        ReadCase{"EmptyValueIsNotDefault", "[Flags]\nTOP=\n", "Flags", "TOP", ""},
        ReadCase{"ValueKeepsLaterEquals", "[P]\nDIR=/a=b/\n", "P", "DIR", "/a=b/"},
        ReadCase{"KeyOfOtherSection", "[A]\nK=1\n[B]\nX=2\n", "B", "K", kMissing},
        ReadCase{"FirstDuplicateWins", "[A]\nK=1\nK=2\n[A]\nK=3\n", "A", "K", "1"},
        ReadCase{"LinesBeforeAnySection", "K=0\n[A]\nK=1\n", "A", "K", "1"},
        ReadCase{"MissingSection", "[A]\nK=1\n", "B", "K", kMissing},
        ReadCase{"EmptyFile", "", "A", "K", kMissing},
        ReadCase{"QuotesTakenOff", "[A]\nK = \" a b \"\n", "A", "K", " a b "},
        ReadCase{"OnlyOnePairOfQuotes", "[A]\nK=\"\"x\"\"\n", "A", "K", "\"x\""},
        ReadCase{"EmptyQuotes", "[A]\nK=\"\"\n", "A", "K", ""},
        ReadCase{"LoneQuoteKept", "[A]\nK=\"\n", "A", "K", "\""},
        ReadCase{"QuoteAtOneEndKept", "[A]\nK=\"x\n", "A", "K", "\"x"},
        ReadCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[Flags]\r\nTOP=1\r\n", "Flags", "TOP", "1"},
        ReadCase{"LastLineEndingInCr", "[A]\nK=1\r", "A", "K", "1"},
        ReadCase{"LoneCrLineEnds", "[Flags]\rTOP=1\rMINSTART=0\r", "Flags", "MINSTART", "0"},
        ReadCase{"LoneCrEndsTheSection", "[A]\rK=1\r[B]\rL=2", "A", "L", kMissing},
        ReadCase{"MixedLineEnds", "[A]\r\nK=1\rJ=2\nI=3", "A", "J", "2"},
        ReadCase{"CrBeforeCrLfEndsItsOwnLine", "[A]\nK=1\r\r\nJ=2\n", "A", "K", "1"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProfileRead, MissingFileOrNonRegularFileGivesDefaults) {
    WorkDir dir;
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 42, kFile), 42);
    EXPECT_EQ(GetPrivateProfileString("A", "K", "d", 255, kFile), "d");

    // A FIFO must not block the reader.
    ASSERT_EQ(::mkfifo("TEST.INI", 0600), 0);
    // Nobody holds the FIFO open for writing, so a plain blocking open for reading would hang the
    // test here.
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 42, kFile), 42);
    std::filesystem::remove("TEST.INI");
    std::filesystem::create_directory("TEST.INI");
    EXPECT_EQ(GetPrivateProfileString("A", "K", "d", 255, kFile), "d");
}

struct IntCase {
    const char* name;
    const char* value;
    int expected;
};

class ProfileReadInt : public ::testing::TestWithParam<IntCase> {};

// No row expects the default of 99, so a key whose text has no leading number must read as 0 and
// not fall back to the default.
TEST_P(ProfileReadInt, TakesTheLeadingNumber) {
    WorkDir dir;
    WriteFile(kFile, std::string("[A]\nK=") + GetParam().value + "\n");
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 99, kFile), GetParam().expected);
}

// Reading stops at the first character that is no digit: 12abc gives 12, and 0x10 gives the 0
// before the x. Twenty nines exceed even 64 bits, so a plain sum would overflow before a clamp at
// the end could act.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadInt,
    ::testing::Values(IntCase{"Digits", "123", 123}, IntCase{"Negative", "-32768", -32768},
                      IntCase{"PlusSign", "+5", 5}, IntCase{"BlanksBefore", "   -7", -7},
                      IntCase{"TrailingText", "12abc", 12}, IntCase{"Text", "abc", 0},
                      IntCase{"Empty", "", 0}, IntCase{"SignOnly", "-", 0},
                      IntCase{"BlankAfterSign", "- 4", 0}, IntCase{"Hex", "0x10", 0},
                      IntCase{"IntMax", "2147483647", INT_MAX},
                      IntCase{"IntMin", "-2147483648", INT_MIN},
                      IntCase{"ClampHigh", "99999999999999999999", INT_MAX},
                      IntCase{"ClampLow", "-99999999999999999999", INT_MIN}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProfileRead, StringIsCutToTheCapWithoutSplittingACharacter) {
    WorkDir dir;
    // "é" is two bytes, at offsets 4 and 5.
    WriteFile(kFile, "[A]\nK=abcd\xC3\xA9xyz\n");
    // The cap counts bytes. A cap of 5 would end inside the two-byte character, so it is dropped
    // whole and 4 bytes come back; 6 takes it in full.
    EXPECT_EQ(GetPrivateProfileString("A", "K", "", 3, kFile), "abc");
    EXPECT_EQ(GetPrivateProfileString("A", "K", "", 5, kFile), "abcd");
    EXPECT_EQ(GetPrivateProfileString("A", "K", "", 6, kFile), "abcd\xC3\xA9");
    // The key is missing here, and the default is cut to the cap like a stored value.
    EXPECT_EQ(GetPrivateProfileString("A", "Z", "default", 3, kFile), "def");
}

}  // namespace
}  // namespace zv::test
