// Re-stamping one file: what each step leaves behind, exact kept times, refusals that root
// does not see, and daylight-saving changes.
#include "engine/restamp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/engine/mutating_dialog.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {
namespace {

using zv::test::PrintTo;  // NOLINT(misc-unused-using-decls): gtest finds it by ADL

// Runs RestampFile on real files and compares what it leaves behind: the result, the file's time
// and mode, the entry's texts and the dialog's current fields. A test types a date and time into
// the fake dialog, calls Restamp and looks at the file again. The failure tests together pin the
// order of steps: kind of target, read-only mode, taking the texts, checking them, writing the
// time. A refused entry or write leaves the earlier effects in place, while a name lost midway
// leaves the entry's old texts. The Berlin test builds its own objects because it needs another
// time zone.
class RestampFileTest : public ::testing::Test {
  protected:
    // Fills the two input fields and leaves the current-stamp fields alone, so a test can tell
    // whether RestampFile wrote those.
    void Type(const std::string& date, const std::string& time) {
        dialog.texts[ids::kNewDateField] = date;
        dialog.texts[ids::kNewTimeField] = time;
    }
    int Restamp(const std::string& path) { return RestampFile(dialog, path, entry); }

    // Under UTC the typed local time and the Utc(...) expectations are the same instant, whatever
    // zone the machine uses.
    ScopedTimeZone utc{"UTC"};
    TempDir dir;
    FakeDialog dialog;
    // Both options start switched on. The old texts act as markers: if they survive a call, the
    // entry was not updated from the dialog.
    StampEntry entry{1, 1, "old date", "old time"};
    // Needs dir to be constructed first, so it must stay declared after it. The path is a name and
    // nothing more until a test calls WriteFile.
    const std::string file = dir / "file";
};

TEST_F(RestampFileTest, StampsAReadOnlyFileAndShowsTheTextsAsTyped) {
    WriteFile(file);
    ::chmod(file.c_str(), 0444);
    Type("2001/02/03", "04:05:07");
    ASSERT_EQ(Restamp(file), 1);
    // Seconds are stored in steps of two, so the typed 04:05:07 reaches the file as 04:05:06,
    // while the texts below keep the 7.
    EXPECT_EQ(ModificationTime(file).tv_sec, Utc(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(ModificationTime(file).tv_nsec, 0);
    // The owner's write bit is added to 0444 and stays on after the stamp; the read-only mode is
    // not put back.
    EXPECT_EQ(Mode(file), 0644u);
    EXPECT_EQ(entry.dateText, "2001/02/03");
    EXPECT_EQ(entry.timeText, "04:05:07");
    EXPECT_EQ(dialog.Text(ids::kCurrentDateField), "2001/02/03");
    EXPECT_EQ(dialog.Text(ids::kCurrentTimeField), "04:05:07");
}

// The cut happens when the fields are read: ten characters for the date, eight for the time.
// Without it the longer text would reach the entry check, which refuses a date of eleven
// characters.
TEST_F(RestampFileTest, TakesAtMostTenAndEightCharacters) {
    WriteFile(file);
    Type("2001/02/03 and more", "04:05:06 and more");
    ASSERT_EQ(Restamp(file), 1);
    EXPECT_EQ(entry.dateText, "2001/02/03");
    EXPECT_EQ(entry.timeText, "04:05:06");
}

TEST_F(RestampFileTest, AHiddenFileAndALinkedTargetAreStamped) {
    WriteFile(dir / ".hidden");
    WriteFile(dir / "real");
    MakeSymlink(dir / "real", dir / "link");
    Type("2001/02/03", "04:05:06");
    EXPECT_EQ(Restamp(dir / ".hidden"), 1);
    EXPECT_EQ(ModificationTime(dir / ".hidden").tv_sec, Utc(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(Restamp(dir / "link"), 1);
    EXPECT_EQ(ModificationTime(dir / "real").tv_sec, Utc(2001, 2, 3, 4, 5, 6));
}

// One row for a pair of options, with the file's time before and after. All rows start with
// 123456789 nanoseconds, so nanosecondsAfter tells whether the time of day was kept exactly or
// replaced.
struct KeptCase {
    const char* name;
    int newDate;
    int newTime;
    time_t before;
    time_t after;
    long nanosecondsAfter;
};

class KeptTime : public RestampFileTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptTime, AWordWhoseOptionIsOffKeepsTheExactTime) {
    const KeptCase& row = GetParam();
    WriteFile(file);
    SetModificationTime(file, row.before, 123456789);
    entry.newDate = row.newDate;
    entry.newTime = row.newTime;
    // The same texts are typed for all rows, so a difference in the result comes from the options
    // and the starting time alone.
    Type("2010/06/07", "08:09:10");
    ASSERT_EQ(Restamp(file), 1);
    EXPECT_EQ(ModificationTime(file).tv_sec, row.after);
    EXPECT_EQ(ModificationTime(file).tv_nsec, row.nanosecondsAfter);
    EXPECT_EQ(dialog.Text(ids::kCurrentTimeField), "08:09:10");  // shown whichever is on
}

// With DateOnly, 2001/02/03 04:05:07 becomes 2010/06/07 04:05:07: the odd second and the
// nanoseconds survive, which a trip through a two-second time word would lose. With TimeOnly the
// day stays and the time becomes 08:09:10 with zero nanoseconds. The 1970 and 2200 rows lie
// outside 1980 to 2107, the years a date word can hold, so a kept date cannot have passed through
// that word.
INSTANTIATE_TEST_SUITE_P(
    Engine, KeptTime,
    ::testing::Values(
        KeptCase{"NeitherOption", 0, 0, Utc(2001, 2, 3, 4, 5, 7), Utc(2001, 2, 3, 4, 5, 7),
                 123456789},
        KeptCase{"DateOnly", 1, 0, Utc(2001, 2, 3, 4, 5, 7), Utc(2010, 6, 7, 4, 5, 7), 123456789},
        KeptCase{"TimeOnly", 0, 1, Utc(2001, 2, 3, 4, 5, 7), Utc(2001, 2, 3, 8, 9, 10), 0},
        KeptCase{"TimeOnlyKeepsAYearBefore1980", 0, 1, Utc(1970, 5, 6, 7, 8, 9),
                 Utc(1970, 5, 6, 8, 9, 10), 0},
        KeptCase{"NeitherKeepsAYearAfter2107", 0, 0, Utc(2200, 1, 1), Utc(2200, 1, 1), 123456789}),
    RowName());

// The file loses its name while it is worked on (the entry is read between its opening and the
// write): gone, the re-stamp fails as for a missing file; replaced, the file now under the name is
// the one stamped.
struct LostNameCase {
    const char* name;
    bool viaLink;  // the target is a link, and the link is what changes
    bool removed;  // else replaced
};

class LostName : public RestampFileTest, public ::testing::WithParamInterface<LostNameCase> {};

TEST_P(LostName, IsTakenAgainByName) {
    const LostNameCase& row = GetParam();
    const time_t old = Utc(1999, 9, 9);
    WriteFile(file);
    ::chmod(file.c_str(), 0444);
    SetModificationTime(file, old);
    const std::string target = row.viaLink ? dir / "link" : file;
    MakeSymlink(file, dir / "link");
    WriteFile(dir / "new");
    ::chmod((dir / "new").c_str(), 0444);
    SetModificationTime(dir / "new", old);
    MutatingDialog changing(0, [&] {
        if (row.removed) {
            ::unlink(target.c_str());
        } else if (row.viaLink) {
            ::unlink(target.c_str());
            MakeSymlink(dir / "new", target);
        } else {
            ::rename((dir / "new").c_str(), target.c_str());
        }
    });
    changing.texts[ids::kNewDateField] = "2001/02/03";
    changing.texts[ids::kNewTimeField] = "04:05:06";
    changing.texts[ids::kCurrentDateField] = "shown";
    EXPECT_EQ(RestampFile(changing, target, entry), row.removed ? 0 : 1);
    if (row.removed) {
        EXPECT_EQ(entry.dateText, "old date");
        EXPECT_EQ(entry.timeText, "old time");
        EXPECT_EQ(changing.Text(ids::kCurrentDateField), "shown");
    } else {
        const std::string stamped = row.viaLink ? dir / "new" : file;
        EXPECT_EQ(ModificationTime(stamped).tv_sec, Utc(2001, 2, 3, 4, 5, 6));
        EXPECT_EQ(Mode(stamped), 0644u);
        EXPECT_EQ(entry.dateText, "2001/02/03");
        EXPECT_EQ(changing.Text(ids::kCurrentDateField), "2001/02/03");
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, LostName,
                         ::testing::Values(LostNameCase{"Removed", false, true},
                                           LostNameCase{"Replaced", false, false},
                                           LostNameCase{"LinkRemoved", true, true},
                                           LostNameCase{"LinkRetargeted", true, false}),
                         RowName());

TEST_F(RestampFileTest, AMissingTargetChangesNothing) {
    Type("2001/02/03", "04:05:06");
    dialog.texts[ids::kCurrentDateField] = "shown";
    EXPECT_EQ(Restamp(dir / "missing"), 0);
    EXPECT_EQ(entry.dateText, "old date");
    EXPECT_EQ(dialog.Text(ids::kCurrentDateField), "shown");
}

// Month 13 is found wrong after the mode was cleared and the texts were taken, and neither is
// undone. The time is unchanged and the current fields stay empty, since they are filled on
// success.
TEST_F(RestampFileTest, ARefusedEntryLeavesClearedAttributesAndTakenTexts) {
    WriteFile(file);
    ::chmod(file.c_str(), 0444);
    SetModificationTime(file, Utc(2001, 2, 3));
    Type("2001/13/03", "04:05:06");
    EXPECT_EQ(Restamp(file), 0);
    EXPECT_EQ(Mode(file), 0644u);
    EXPECT_EQ(ModificationTime(file).tv_sec, Utc(2001, 2, 3));
    EXPECT_EQ(entry.dateText, "2001/13/03");
    EXPECT_TRUE(dialog.Text(ids::kCurrentDateField).empty());
}

TEST_F(RestampFileTest, AnAcceptedEntryNamingNoRealDateFailsLikeAFailedWrite) {
    WriteFile(file);
    SetModificationTime(file, Utc(2001, 2, 3), 5);
    // These pass the entry check, which compares characters and does not know month lengths. The
    // colon follows 9 in ASCII, so "0:" sorts between "01" and "12" but converts to 0. The failure
    // comes when the fields have to become a real time, after the texts were taken.
    for (const char* date : {"1999/02/31", "1999/0:/15", "1999/02/0:", "2021/02/29"}) {
        Type(date, "04:05:06");
        EXPECT_EQ(Restamp(file), 0) << date;
        EXPECT_EQ(ModificationTime(file).tv_sec, Utc(2001, 2, 3)) << date;
        EXPECT_EQ(entry.dateText, date);
    }
}

TEST_F(RestampFileTest, AnythingButARegularFileIsRefusedWithoutBlocking) {
    MakeFifo(dir / "fifo");
    ::mkdir((dir / "sub").c_str(), 0755);
    Type("2001/02/03", "04:05:06");
    // Opening a FIFO for reading normally waits for a writer, so a blocking open would hang the
    // test here instead of failing it.
    for (const std::string& path : {dir / "fifo", dir / "sub", std::string("/dev/null")}) {
        EXPECT_EQ(Restamp(path), 0) << path;
    }
    EXPECT_EQ(entry.dateText, "old date");
}

TEST_F(RestampFileTest, APathBeyondThePlatformLimitIsRefused) {
    Type("2001/02/03", "04:05:06");
    // The slash makes this PATH_MAX + 1 characters, and it is refused before the texts are taken.
    EXPECT_EQ(Restamp("/" + std::string(PATH_MAX, 'a')), 0);
    EXPECT_EQ(entry.dateText, "old date");
}

TEST_F(RestampFileTest, AnotherUsersFileFailsAtTheStepThatMustChangeIt) {
    ::chmod(dir.path().c_str(), 0755);
    WriteFile(dir / "readonly");
    ::chmod((dir / "readonly").c_str(), 0444);
    WriteFile(dir / "writable");
    ::chmod((dir / "writable").c_str(), 0666);
    SetModificationTime(dir / "writable", Utc(2001, 2, 3));
    Type("2010/06/07", "08:09:10");
    // The steps run as another user, so the outcome comes back as a number: 1 for the read-only
    // file, 2 for the writable one, 0 when both fail where they should.
    const auto code = RunAsNobody([&] {
        StampEntry taken{1, 1, "old", "old"};
        if (RestampFile(dialog, dir / "readonly", taken) != 0 || taken.dateText != "old") {
            return 1;  // refused at the attributes, before the texts are taken
        }
        // Mode 0666 lets anyone write the contents, but setting a chosen modification time needs
        // the owner or privilege, so the failure comes at the last step, with the texts already
        // taken.
        if (RestampFile(dialog, dir / "writable", taken) != 0 || taken.dateText != "2010/06/07") {
            return 2;  // nothing to clear; refused at the write
        }
        return 0;
    });
    if (!code) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(Mode(dir / "readonly"), 0444u);
    EXPECT_EQ(ModificationTime(dir / "writable").tv_sec, Utc(2001, 2, 3));
}

TEST_F(RestampFileTest, AWritableFileKeepsItsSetgidBit) {
    ::chmod(dir.path().c_str(), 0755);
    WriteFile(file);
    // The owner is changed before the mode because chown may clear the set-id bits.
    if (::chown(file.c_str(), 65534, 0) != 0 || ::chmod(file.c_str(), 02764) != 0) {
        GTEST_SKIP() << "cannot hand the file to nobody";
    }
    Type("2010/06/07", "08:09:10");
    const auto code = RunAsNobody([&] { return RestampFile(dialog, file, entry) == 1 ? 0 : 1; });
    if (!code) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(*code, 0);
    // On Linux, chmod by an unprivileged owner outside the file's group drops the setgid bit, even
    // when the mode asked for is the current one. The bit survives if an already writable file
    // gets no chmod at all.
    EXPECT_EQ(Mode(file), 02764u);
    EXPECT_EQ(ModificationTime(file).tv_sec, Utc(2010, 6, 7, 8, 9, 10));
}

TEST_F(RestampFileTest, AReadOnlyMountFails) {
    const std::string mount = dir / "mnt";
    ::mkdir(mount.c_str(), 0755);
    Type("2010/06/07", "08:09:10");
    // The first callback creates the file while the mount can still be written; the second expects
    // the re-stamp to return 0.
    const auto code = RunOnReadOnlyMount(
        mount, [&] { WriteFile(mount + "/file"); },
        [&] { return RestampFile(dialog, mount + "/file", entry) == 0 ? 0 : 1; });
    if (!code) {
        GTEST_SKIP() << "no private mounts here";
    }
    EXPECT_EQ(*code, 0);
}

TEST(RestampFileBerlin, StampsOnBothSidesOfTheDaylightSavingChanges) {
    // An unknown zone name is commonly treated as UTC without an error, which would shift the
    // expected times by an hour or two.
    if (!ScopedTimeZone::Available("Europe/Berlin")) {
        GTEST_SKIP() << "no Europe/Berlin zone data";
    }
    const ScopedTimeZone berlin("Europe/Berlin");
    const TempDir dir;
    const std::string file = dir / "file";
    WriteFile(file);
    FakeDialog dialog;
    StampEntry entry{1, 1, "", ""};
    struct Row {
        const char* date;
        const char* time;
        int result;
        time_t after;
    };
    const time_t before = Utc(2000, 1, 1);
    // Berlin is one hour ahead of UTC in winter and two in summer. On 2021/03/28 the clock jumps
    // from 02:00 to 03:00, so 02:30 does not exist and is refused. On 2021/10/31 the time 02:30
    // comes twice, and the first, in summer time, is taken: 00:30 UTC.
    for (const Row& row : {Row{"2021/03/28", "01:59:58", 1, Utc(2021, 3, 28, 0, 59, 58)},
                           Row{"2021/03/28", "02:30:00", 0, before},
                           Row{"2021/03/28", "03:00:00", 1, Utc(2021, 3, 28, 1, 0, 0)},
                           Row{"2021/10/31", "01:59:58", 1, Utc(2021, 10, 30, 23, 59, 58)},
                           Row{"2021/10/31", "02:30:00", 1, Utc(2021, 10, 31, 0, 30, 0)},
                           Row{"2021/10/31", "03:00:00", 1, Utc(2021, 10, 31, 2, 0, 0)}}) {
        // Resets the time for each row, so the refused row is compared with a known value and not
        // with the stamp of the row before.
        SetModificationTime(file, before);
        dialog.texts[ids::kNewDateField] = row.date;
        dialog.texts[ids::kNewTimeField] = row.time;
        EXPECT_EQ(RestampFile(dialog, file, entry), row.result) << row.date << " " << row.time;
        EXPECT_EQ(ModificationTime(file).tv_sec, row.after) << row.date << " " << row.time;
    }
}

}  // namespace
}  // namespace zv::test
