// The entry rules, the display texts and the merge, bit for bit.
#include "engine/stamp.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/dosfs/fs_test_support.h"

namespace zv::test {
namespace {

using zv::test::PrintTo;  // NOLINT(misc-unused-using-decls): gtest finds it by ADL

// Checks the path from typed text to packed words and back: ParseStampEntry turns an entry into
// fields, MergeStamp puts them into the words whose option is on, and FormatStamp turns words into
// text. Fields must come from a successful parse before they are merged. The tables hold exact
// words, so a change in rounding, range or bit position shows up as a different number. They also
// fix the odd inputs the character-wise check lets through.
StampEntry DateEntry(std::string text) {
    return {1, 0, std::move(text), ""};
}
// The counterpart with the time option on; the empty date text must not matter, because its option
// is off.
StampEntry TimeEntry(std::string text) {
    return {0, 1, "", std::move(text)};
}

// yearOffset counts from 1980 and may be negative. dateWord packs it as offset << 9, month << 5
// and day.
struct DateCase {
    const char* name;
    const char* text;
    int yearOffset;
    int month;
    int day;
    std::uint16_t dateWord;
};

class AcceptedDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(AcceptedDate, ConvertsAndMerges) {
    const DateCase& row = GetParam();
    const StampEntry entry = DateEntry(row.text);
    StampFields fields;
    ASSERT_EQ(ParseStampEntry(entry, fields), 1);
    EXPECT_EQ(fields.yearOffset, row.yearOffset);
    EXPECT_EQ(fields.month, row.month);
    EXPECT_EQ(fields.day, row.day);
    // The stamp lists the time word first. The old date is all ones, so a bit the merge failed to
    // replace would show in the result.
    const FileStamp merged = MergeStamp({0x1234, 0xFFFF}, entry, fields);
    EXPECT_EQ(merged.date, row.dateWord);
    EXPECT_EQ(merged.time, 0x1234);  // the time word's option is off
}

// Latest is 120 << 9 | 12 << 5 | 31 = 0xF19F. Separators are not checked, and neither is the
// length of the month. "0:" sorts between "01" and "12" and converts to 0, giving a month or day
// of zero. "1:00" sorts between 1980 and 2100 as text but converts to 1, so the offset is -1979;
// its low seven bits are 69, and 69 << 9 | 1 << 5 | 1 = 0x8A21.
INSTANTIATE_TEST_SUITE_P(
    Engine, AcceptedDate,
    ::testing::Values(DateCase{"Latest", "2100/12/31", 120, 12, 31, 0xF19F},
                      DateCase{"Earliest", "1980/01/01", 0, 1, 1, 0x0021},
                      DateCase{"DashesNeverLooked", "1999-12-31", 19, 12, 31, 0x279F},
                      DateCase{"BlanksNeverLooked", "1999 12 31", 19, 12, 31, 0x279F},
                      DateCase{"February31", "1999/02/31", 19, 2, 31, 0x265F},
                      DateCase{"MonthColonSortsInRange", "1999/0:/15", 19, 0, 15, 0x260F},
                      DateCase{"DayColonSortsInRange", "1999/02/0:", 19, 2, 0, 0x2640},
                      DateCase{"MonthDigitAndBlank", "1999/1 /15", 19, 1, 15, 0x262F},
                      DateCase{"YearKeepsSevenBits", "1:00/01/01", -1979, 1, 1, 0x8A21}),
    RowName());

struct RefusedCase {
    const char* name;
    int newDate;
    int newTime;
    const char* date;
    const char* time;
};

class RefusedEntry : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedEntry, GivesZeroAndLeavesTheFields) {
    const RefusedCase& row = GetParam();
    StampFields fields;
    // No accepted day can be 77, so finding it afterwards shows that a refused entry wrote nothing
    // there, even when one of its two halves was good.
    fields.day = 77;
    EXPECT_EQ(ParseStampEntry({row.newDate, row.newTime, row.date, row.time}, fields), 0);
    EXPECT_EQ(fields.day, 77);
}

// Limits are tested one step outside the range, and lengths must be exactly ten and eight. "5 "
// fails as an hour because it sorts after "23", whereas "1 " in the accepted table sorts inside
// the range. In the last two rows one good half does not save the entry.
INSTANTIATE_TEST_SUITE_P(
    Engine, RefusedEntry,
    ::testing::Values(RefusedCase{"Year1979", 1, 0, "1979/12/31", ""},
                      RefusedCase{"Year2101", 1, 0, "2101/01/01", ""},
                      RefusedCase{"Month00", 1, 0, "1999/00/15", ""},
                      RefusedCase{"Month13", 1, 0, "1999/13/15", ""},
                      RefusedCase{"Day00", 1, 0, "1999/12/00", ""},
                      RefusedCase{"Day32", 1, 0, "1999/12/32", ""},
                      RefusedCase{"EightCharacters", 1, 0, "1999/1/5", ""},
                      RefusedCase{"TwoDigitYear", 1, 0, "99/12/31", ""},
                      RefusedCase{"ElevenCharacters", 1, 0, "1999/12/31 ", ""},
                      RefusedCase{"EmptyDate", 1, 0, "", "12:00:00"},
                      RefusedCase{"Hour24", 0, 1, "", "24:00:00"},
                      RefusedCase{"Minute60", 0, 1, "", "23:60:00"},
                      RefusedCase{"Second60", 0, 1, "", "23:59:60"},
                      RefusedCase{"HourDigitAndBlank", 0, 1, "", "5 :00:00"},
                      RefusedCase{"ShortTime", 0, 1, "", "1:00:00"},
                      RefusedCase{"EmptyTime", 0, 1, "1999/12/31", ""},
                      RefusedCase{"GoodDateBadTime", 1, 1, "1999/12/31", "25:00:00"},
                      RefusedCase{"BadDateGoodTime", 1, 1, "1999/13/31", "12:00:00"}),
    RowName());

// timeWord packs hour << 11, minute << 5 and half the seconds; shown is the text after the trip
// through the word.
struct TimeCase {
    const char* name;
    const char* text;
    std::uint16_t timeWord;
    const char* shown;
};

class AcceptedTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(AcceptedTime, MergesAndShows) {
    const StampEntry entry = TimeEntry(GetParam().text);
    StampFields fields;
    ASSERT_EQ(ParseStampEntry(entry, fields), 1);
    // Here the old time is all ones and the date word must come through untouched, the mirror of
    // the date test.
    const FileStamp merged = MergeStamp({0xFFFF, 0x2821}, entry, fields);
    EXPECT_EQ(merged.time, GetParam().timeWord);
    EXPECT_EQ(merged.date, 0x2821);
    EXPECT_EQ(FormatStamp(merged).time, GetParam().shown);
}

// 12:34:57 gives 12 << 11 | 34 << 5 | 28 = 0x645C, because 57 / 2 drops the remainder, and 28 is
// shown as 56. "1 :5 :00" converts to 1 and 5 and is shown with leading zeros.
INSTANTIATE_TEST_SUITE_P(
    Engine, AcceptedTime,
    ::testing::Values(TimeCase{"LastSecondRoundsDown", "23:59:59", 0xBF7D, "23:59:58"},
                      TimeCase{"OddSecondLosesOne", "12:34:57", 0x645C, "12:34:56"},
                      TimeCase{"Midnight", "00:00:00", 0x0000, "00:00:00"},
                      TimeCase{"DotsNeverLooked", "12.34.56", 0x645C, "12:34:56"},
                      TimeCase{"DigitsAndBlanks", "1 :5 :00", 0x08A0, "01:05:00"}),
    RowName());

TEST(StampEntry, AnOptionThatIsOffIgnoresItsText) {
    StampFields fields;
    EXPECT_EQ(ParseStampEntry({1, 0, "2001/02/03", "garbage that is far too long"}, fields), 1);
    EXPECT_EQ(ParseStampEntry({0, 1, "x", "01:02:03"}, fields), 1);
    const StampEntry neither{0, 0, "", "not a time"};
    ASSERT_EQ(ParseStampEntry(neither, fields), 1);
    // With both options off the merge returns the old words bit for bit, whatever fields holds
    // from the earlier parses.
    EXPECT_EQ(MergeStamp({0xABCD, 0xFEDC}, neither, fields), (FileStamp{0xABCD, 0xFEDC}));
}

TEST(FormatStamp, ShowsEveryFieldAsItIs) {
    struct Row {
        FileStamp stamp;
        const char* date;
        const char* time;
    };
    // The words are unpacked without a range check: all ones give year 1980 + 127, month 15, day
    // 31, hour 31, minute 63 and second 31 * 2 = 62. Zero words give month and day 00.
    for (const Row& row : {Row{{0xFFFF, 0xFFFF}, "2107/15/31", "31:63:62"},
                           Row{{0x0000, 0x0000}, "1980/00/00", "00:00:00"},
                           Row{{0xBF7D, 0xF19F}, "2100/12/31", "23:59:58"}}) {
        const StampTexts texts = FormatStamp(row.stamp);
        EXPECT_EQ(texts.date, row.date);
        EXPECT_EQ(texts.time, row.time);
    }
}

TEST(FormatStamp, EveryValidStampRoundTripsThroughTheEntry) {
    for (int year : {1980, 1999, 2038, 2100}) {
        // The step of 11 visits months 1 and 12, both of which have the day 31 used below.
        for (int month = 1; month <= 12; month += 11) {
            const FileStamp stamp{
                static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29),
                static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | 31)};
            const StampTexts texts = FormatStamp(stamp);
            const StampEntry entry{1, 1, texts.date, texts.time};
            StampFields fields;
            ASSERT_EQ(ParseStampEntry(entry, fields), 1) << texts.date << " " << texts.time;
            // Both options are on, so the zero words contribute nothing and the result must come
            // from the texts alone.
            EXPECT_EQ(MergeStamp({0, 0}, entry, fields), stamp);
        }
    }
}

}  // namespace
}  // namespace zv::test
