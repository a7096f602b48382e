// Local time to DOS words and back: ranges, exact kept parts and daylight-saving changes.
#include "platform/dosfs/dos_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tests/dosfs/fs_test_support.h"

namespace zv::test {
namespace {

using zv::test::PrintTo;  // NOLINT(misc-unused-using-decls): gtest finds it by ADL

using dosfs::DosStamp;
using dosfs::FsError;
using dosfs::PackLocalTime;
using dosfs::ResolveLocalTime;

// Checks the conversions between instants and DOS words against calendar cases in UTC and Berlin
// time. Words shifts its fields into place unchecked, so it can also form unreal stamps such as
// month 13, and it halves the seconds, so 56 and 57 give the same word. The conversions work in
// the process zone, so a ScopedTimeZone must be set up before them. PackLocalTime gives the words
// read from a file, and ResolveLocalTime compares them with the wanted ones to see which parts of
// the current instant to keep. The last test holds LocalTimeCache to the same answers.
constexpr DosStamp Words(int year, int month, int day, int hour, int minute, int second) {
    return {static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2)),
            static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day)};
}

struct PackCase {
    const char* name;
    time_t instant;
    DosStamp words;
};

class PackInUtc : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackInUtc, GivesTheLocalWords) {
    const ScopedTimeZone utc("UTC");
    // The largest nanosecond part shows that a fraction does not round the second up.
    const std::optional<DosStamp> words = PackLocalTime({GetParam().instant, 999999999});
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(words->time, GetParam().words.time);
    EXPECT_EQ(words->date, GetParam().words.date);
}

// 0xBF7D is hour 23, minute 59 and two-second count 29, which is 23:59:58; 0xFF9F is 127 years
// after 1980, month 12, day 31. Outside 1980 to 2107 only the date word becomes 0, and the time
// word is still packed.
INSTANTIATE_TEST_SUITE_P(
    Dosfs, PackInUtc,
    ::testing::Values(
        PackCase{"FirstDay", Utc(1980, 1, 1), {0x0000, 0x0021}},
        PackCase{"LastSecond", Utc(2107, 12, 31, 23, 59, 59), {0xBF7D, 0xFF9F}},
        PackCase{"OddSecondRoundsDown", Utc(2001, 2, 3, 12, 34, 57), Words(2001, 2, 3, 12, 34, 56)},
        PackCase{"BeforeRangeGivesDateZero", Utc(1979, 12, 31, 23, 59, 58), {0xBF7D, 0}},
        PackCase{"AfterRangeGivesDateZero", Utc(2108, 1, 1, 0, 0, 2), {0x0001, 0}},
        PackCase{"EpochGivesDateZero", 0, {0, 0}}),
    RowName());

// Noon UTC is 14:00 in July and 13:00 in January, so the offset has to be the one in force at the
// instant itself.
TEST(DosTime, PacksInTheProcessZone) {
    if (!ScopedTimeZone::Available("Europe/Berlin")) {
        GTEST_SKIP() << "no Europe/Berlin zone data";
    }
    const ScopedTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(PackLocalTime({Utc(2021, 7, 1, 12), 0}), Words(2021, 7, 1, 14, 0, 0));
    EXPECT_EQ(PackLocalTime({Utc(2021, 1, 1, 12), 0}), Words(2021, 1, 1, 13, 0, 0));
}

TEST(DosTime, AnInstantWithoutLocalTimeHasNoWords) {
    const ScopedTimeZone utc("UTC");
    // With a 64-bit time_t the year of this instant is too large for the int in struct tm, so the
    // result is empty rather than a stamp with date 0.
    EXPECT_FALSE(PackLocalTime({std::numeric_limits<time_t>::max(), 0}).has_value());
}

TEST(DosTime, UnchangedWordsKeepTheExactInstant) {
    const ScopedTimeZone utc("UTC");
    const timespec current{Utc(2001, 2, 3, 4, 5, 7), 123456789};
    // These words can say only 04:05:06, so converting them back without regard to current would
    // lose a second and the fraction.
    const DosStamp read = *PackLocalTime(current);

    const auto same = ResolveLocalTime(current, read, read);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value.tv_sec, current.tv_sec);
    EXPECT_EQ(same.value.tv_nsec, current.tv_nsec);

    // Only the date changes: the odd second and the nanoseconds of the time of day stay.
    const auto newDate =
        ResolveLocalTime(current, read, {read.time, Words(2010, 6, 7, 0, 0, 0).date});
    ASSERT_TRUE(newDate.ok());
    EXPECT_EQ(newDate.value.tv_sec, Utc(2010, 6, 7, 4, 5, 7));
    EXPECT_EQ(newDate.value.tv_nsec, 123456789);

    // Only the time changes: it is written exactly, the date stays.
    const auto newTime =
        ResolveLocalTime(current, read, {Words(1980, 1, 1, 23, 0, 10).time, read.date});
    ASSERT_TRUE(newTime.ok());
    EXPECT_EQ(newTime.value.tv_sec, Utc(2001, 2, 3, 23, 0, 10));
    // A changed time word brings its own second, and the old fraction goes with the old time of
    // day.
    EXPECT_EQ(newTime.value.tv_nsec, 0);
}

TEST(DosTime, AnUnchangedDateKeepsAYearTheWordsCannotHold) {
    const ScopedTimeZone utc("UTC");
    const timespec current{Utc(1970, 5, 6, 7, 8, 9), 42};
    const DosStamp read = *PackLocalTime(current);
    ASSERT_EQ(read.date, 0);
    // Date 0 equals the date read, so it means unchanged here and is not refused as an unreal
    // date; the day comes from current.
    const auto result = ResolveLocalTime(current, read, {Words(1980, 1, 1, 1, 2, 4).time, 0});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value.tv_sec, Utc(1970, 5, 6, 1, 2, 4));
}

struct UnrealCase {
    const char* name;
    DosStamp words;
};

class UnrealStamp : public ::testing::TestWithParam<UnrealCase> {};

TEST_P(UnrealStamp, IsNotRepresentable) {
    const ScopedTimeZone utc("UTC");
    // The time equals that of the date rows and the date equals that of the time rows, so each row
    // changes one word and is refused for that word alone.
    const timespec current{Utc(2001, 2, 3, 4, 5, 6), 0};
    const auto result = ResolveLocalTime(current, *PackLocalTime(current), GetParam().words);
    EXPECT_EQ(result.status.error, FsError::NotRepresentable);
}

// The bit fields are wider than the clock: the hour's five bits reach 31, the minute's six reach
// 63 and the two-second count's five reach 31. So 24, 60 and 30 fit into a word without being real
// times.
INSTANTIATE_TEST_SUITE_P(
    Dosfs, UnrealStamp,
    ::testing::Values(UnrealCase{"MonthZero", Words(1999, 0, 15, 4, 5, 6)},
                      UnrealCase{"MonthThirteen", Words(1999, 13, 15, 4, 5, 6)},
                      UnrealCase{"DayZero", Words(1999, 2, 0, 4, 5, 6)},
                      UnrealCase{"February31", Words(1999, 2, 31, 4, 5, 6)},
                      UnrealCase{"February29InCommonYear", Words(2021, 2, 29, 4, 5, 6)},
                      UnrealCase{"April31", Words(2021, 4, 31, 4, 5, 6)},
                      UnrealCase{"Hour24", Words(2001, 2, 3, 24, 0, 0)},
                      UnrealCase{"Minute60", Words(2001, 2, 3, 23, 60, 0)},
                      UnrealCase{"TwoSecondCount30", Words(2001, 2, 3, 23, 59, 60)}),
    RowName());

// 2000 is a century year, but it divides by 400 and so has a 29 February.
TEST(DosTime, LeapDayOfALeapYearIsReal) {
    const ScopedTimeZone utc("UTC");
    const timespec current{Utc(2001, 2, 3), 0};
    const auto result =
        ResolveLocalTime(current, *PackLocalTime(current), Words(2000, 2, 29, 0, 0, 0));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value.tv_sec, Utc(2000, 2, 29));
}

TEST(DosTime, DaylightSavingChangesInBerlin) {
    if (!ScopedTimeZone::Available("Europe/Berlin")) {
        GTEST_SKIP() << "no Europe/Berlin zone data";
    }
    const ScopedTimeZone berlin("Europe/Berlin");
    // This is 01:00 on 1 January in Berlin, so each stamp below changes both words and nothing is
    // kept from the old instant.
    const timespec current{Utc(2021, 1, 1), 0};
    const DosStamp read = *PackLocalTime(current);
    auto resolve = [&](DosStamp wanted) { return ResolveLocalTime(current, read, wanted); };

    // Spring: 02:00 to 02:59 local do not exist on 2021-03-28.
    EXPECT_EQ(resolve(Words(2021, 3, 28, 2, 30, 0)).status.error, FsError::NotRepresentable);
    // The two sides of the gap: 01:59:58 is still one hour ahead of UTC and 03:00 is already two
    // ahead, so the results lie just two seconds apart.
    ASSERT_TRUE(resolve(Words(2021, 3, 28, 1, 59, 58)).ok());
    EXPECT_EQ(resolve(Words(2021, 3, 28, 1, 59, 58)).value.tv_sec, Utc(2021, 3, 28, 0, 59, 58));
    EXPECT_EQ(resolve(Words(2021, 3, 28, 3, 0, 0)).value.tv_sec, Utc(2021, 3, 28, 1, 0, 0));

    // Autumn: 02:00 to 02:59 local happen twice on 2021-10-31; the summer-time one comes first.
    ASSERT_TRUE(resolve(Words(2021, 10, 31, 2, 30, 0)).ok());
    // The first 02:30 is two hours ahead of UTC, hence 00:30; the second would be 01:30 UTC.
    EXPECT_EQ(resolve(Words(2021, 10, 31, 2, 30, 0)).value.tv_sec, Utc(2021, 10, 31, 0, 30, 0));
    EXPECT_EQ(resolve(Words(2021, 10, 31, 3, 0, 0)).value.tv_sec, Utc(2021, 10, 31, 2, 0, 0));
}

// A run's cache answers as the plain conversions do, file after file, whatever each file's own
// instant, and whichever word is kept, changed or out of range.
TEST(DosTime, ARunsCacheAnswersAsThePlainConversions) {
    if (!ScopedTimeZone::Available("Europe/Berlin")) {
        GTEST_SKIP() << "no Europe/Berlin zone data";
    }
    const ScopedTimeZone berlin("Europe/Berlin");
    // The first two files differ only in nanoseconds and the last repeats the first, so a reused
    // answer must still carry the file's own fraction. The years 2200 and 1970 give date word 0.
    const timespec files[] = {{Utc(2021, 3, 28, 12), 5}, {Utc(2021, 3, 28, 12), 7},
                              {Utc(2021, 10, 31, 1), 0}, {Utc(1999, 9, 9, 3, 17, 5), 250},
                              {Utc(2200, 1, 1), 9},      {Utc(1970, 5, 6, 7, 8, 9), 0},
                              {Utc(2021, 3, 28, 12), 5}};
    const DosStamp changes[] = {Words(2001, 2, 3, 4, 5, 6), Words(2021, 3, 28, 2, 30, 0),
                                Words(2021, 10, 31, 2, 30, 0), Words(2001, 2, 30, 4, 5, 6)};
    // One cache serves all files and changes, so anything wrongly carried over from an earlier
    // file would show in a later answer.
    dosfs::LocalTimeCache cache;
    for (const DosStamp change : changes) {
        for (const timespec& file : files) {
            const std::optional<DosStamp> read = PackLocalTime(file);
            ASSERT_EQ(cache.Pack(file), read);
            ASSERT_TRUE(read.has_value());
            // Both words, only the date, only the time, and neither.
            for (const DosStamp wanted : {change, DosStamp{read->time, change.date},
                                          DosStamp{change.time, read->date}, *read}) {
                const auto plain = ResolveLocalTime(file, *read, wanted);
                const auto cached = cache.Resolve(file, *read, wanted);
                ASSERT_EQ(cached.status, plain.status) << file.tv_sec << " " << wanted.date;
                // Values are compared after a refusal as well, so the cache must leave the same
                // value there as the plain call.
                ASSERT_EQ(cached.value.tv_sec, plain.value.tv_sec) << file.tv_sec;
                ASSERT_EQ(cached.value.tv_nsec, plain.value.tv_nsec) << file.tv_sec;
            }
        }
    }
}

}  // namespace
}  // namespace zv::test
