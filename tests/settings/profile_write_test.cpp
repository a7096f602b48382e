// Writing profile files: placement of new keys and sections, untouched lines, atomic replace.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "tests/settings/work_dir.h"
#include "tests/support/child_process.h"

namespace zv::test {
namespace {

// The tests write keys through WritePrivateProfileString or a ProfileBatch and then compare the
// whole file, so a stray change to any other line shows up. A table covers where new lines land,
// which line ends they get and when a value is quoted. The plain tests after it cover repeated
// writes, replacement by a new file, refused text, batches and targets that cannot be replaced.
constexpr const char kFile[] = "./TEST.INI";

struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyTheKeysLine) {
    const WriteCase& c = GetParam();
    WorkDir dir;
    if (c.before != nullptr) {
        WriteFile(kFile, c.before);
    }
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, kFile));
    EXPECT_EQ(ReadFile(kFile), c.after);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<none>", 255, kFile), c.value);
}

// A new key goes after the last line of its section that is not blank: the comment about B counts
// as such a line, so M lands below it, while plain blank lines stay behind the new key. A replaced
// line keeps its own line end, and added lines take the first one found in the file, so M=4 gets
// CR LF in the last row. Values with a blank at either end, or already in quotes, get one more
// pair, because the reader takes one pair off.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    ::testing::Values(
        WriteCase{"NewFile", nullptr, "Flags", "TOP", "1", "[Flags]\nTOP=1\n"},
        WriteCase{"ReplaceKeepsSpellingAndSpacing", "; mine\n[flags]\n  top = 0\nX=1\n", "Flags",
                  "TOP", "1", "; mine\n[flags]\n  top = 1\nX=1\n"},
        WriteCase{"NewKeyAtEndOfSection", "[A]\nK=1\n\n; about B\n[B]\nL=2\n", "A", "M", "3",
                  "[A]\nK=1\n\n; about B\nM=3\n[B]\nL=2\n"},
        WriteCase{"NewKeyBeforeBlankLines", "[A]\nK=1\n\n\n[B]\n", "A", "M", "3",
                  "[A]\nK=1\nM=3\n\n\n[B]\n"},
        WriteCase{"NewKeyInEmptyLastSection", "[A]", "A", "K", "1", "[A]\nK=1\n"},
        WriteCase{"NewSectionAtEnd", "[A]\nK=1", "B", "L", "2", "[A]\nK=1\n\n[B]\nL=2\n"},
        WriteCase{"KeepsCrLf", "[A]\r\nK=1\r\n", "B", "L", "-5",
                  "[A]\r\nK=1\r\n\r\n[B]\r\nL=-5\r\n"},
        WriteCase{"KeepsMixedLineEnds", "[A]\r\nK=1\nJ=2\r\n", "A", "K", "0",
                  "[A]\r\nK=0\nJ=2\r\n"},
        WriteCase{"EmptyValue", "[P]\nD=/x/\n", "P", "D", "", "[P]\nD=\n"},
        WriteCase{"BlankAtEndIsQuoted", "[P]\nD = old\n", "P", "D", "1999/12/3 ",
                  "[P]\nD = \"1999/12/3 \"\n"},
        WriteCase{"BlankAtStartIsQuoted", nullptr, "P", "D", "\t/a/", "[P]\nD=\"\t/a/\"\n"},
        WriteCase{"QuotedTextIsQuotedAgain", "[P]\nD=\" x\"\n", "P", "D", "\"y\"",
                  "[P]\nD=\"\"y\"\"\n"},
        WriteCase{"InnerBlanksNeedNoQuotes", "[P]\nD=\" x\"\n", "P", "D", "a b", "[P]\nD=a b\n"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[Flags]\nTOP=1\n", "Flags", "TOP", "0",
                  "\xEF\xBB\xBF[Flags]\nTOP=0\n"},
        WriteCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", "Flags", "TOP", "0",
                  "\xEF\xBB\xBF[Flags]\nTOP=0\n"},
        WriteCase{"LastLoneCrKeptBeforeANewKey", "[A]\nK=1\r", "A", "M", "2", "[A]\nK=1\rM=2\n"},
        WriteCase{"LoneCrOnlyLineEnd", "[A]\r", "B", "L", "2", "[A]\r\r[B]\rL=2\r"},
        WriteCase{"LoneCrKeptInPlace", "[A]\nK=1\r", "A", "K", "3", "[A]\nK=3\r"},
        WriteCase{"LoneCrFileKeyReplaced", "[A]\rK=1\r[B]\rK=2\r", "B", "K", "3",
                  "[A]\rK=1\r[B]\rK=3\r"},
        WriteCase{"LoneCrFileNewKey", "[A]\rK=1\r\r[B]\r", "A", "M", "2", "[A]\rK=1\rM=2\r\r[B]\r"},
        WriteCase{"LoneCrFileWithoutLastEnd", "[A]\rK=1", "B", "L", "2", "[A]\rK=1\r\r[B]\rL=2\r"},
        WriteCase{"MixedEndsKeptNewTakesTheFirst", "[A]\r\nK=1\rJ=2\n", "A", "M", "4",
                  "[A]\r\nK=1\rJ=2\nM=4\r\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// What is written reads back as it was, and rewriting it changes nothing.
TEST(ProfileWriteFile, RewritesAreStable) {
    WorkDir dir;
    WriteFile(kFile, "[P]\nD =  hand written \nT=x\n");
    ASSERT_EQ(GetPrivateProfileString("P", "D", "", 255, kFile), "hand written");
    // These values need quotes to keep their outer blanks; a second write that added another pair
    // or more blanks would change the bytes.
    for (const char* value : {" 1999/12/3", "1999/12/3 ", " a "}) {
        ASSERT_TRUE(WritePrivateProfileString("P", "D", value, kFile));
        const std::string once = ReadFile(kFile);
        ASSERT_TRUE(WritePrivateProfileString("P", "D", value, kFile));
        EXPECT_EQ(ReadFile(kFile), once) << "blanks piled up for '" << value << "'";
        EXPECT_EQ(GetPrivateProfileString("P", "D", "", 255, kFile), value);
    }
    EXPECT_EQ(GetPrivateProfileString("P", "T", "", 255, kFile), "x");
}

TEST(ProfileWriteFile, ReplacesAtomicallyAndKeepsTheMode) {
    WorkDir dir;
    WriteFile(kFile, "[A]\nK=1\n");
    // A mode unlike the 0644 a new file gets under a umask of 022, so a replacement that failed to
    // carry the mode over would show there.
    ASSERT_EQ(::chmod(kFile, 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(kFile, &before), 0);

    ASSERT_TRUE(WritePrivateProfileString("A", "K", "2", kFile));

    struct stat after {};
    ASSERT_EQ(::stat(kFile, &after), 0);
    // The old file still exists while its replacement is written, so the two cannot share an inode
    // number; an unchanged number means the old file was overwritten.
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
    EXPECT_EQ(after.st_mode & 07777, 0640U);
    EXPECT_EQ(CountEntries(dir.path()), 1) << "a temporary file was left behind";
}

// A new file gets what the umask leaves: others must not be able to rewrite the settings.
TEST(ProfileWriteFile, NewFileHonoursTheUmask) {
    WorkDir dir;
    const mode_t previous = ::umask(022);
    // The result is checked only after the umask is restored: a failed ASSERT_TRUE leaves the test
    // at once, and the umask belongs to the whole process.
    const bool written = WritePrivateProfileString("A", "K", "1", kFile);
    ::umask(previous);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(::stat(kFile, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644U);
}

TEST(ProfileWriteFile, RefusesTextThatWouldBreakALine) {
    WorkDir dir;
    const std::string original = "[Flags]\nPROMPT=0\n";
    WriteFile(kFile, original);
    // Stored as given, this value would spill into lines of its own and add a second Flags
    // section. The lone CR below is refused too, since the reader ends a line there.
    EXPECT_FALSE(WritePrivateProfileString("Processing", "DIR", "/a\n[Flags]\nPROMPT=1", kFile));
    EXPECT_FALSE(WritePrivateProfileString("Processing", "DIR", "/a\r/", kFile));
    // Stored, this would be the line PROMPT=1=x, which reads as the key PROMPT with the value 1=x.
    EXPECT_FALSE(WritePrivateProfileString("Flags", "PROMPT=1", "x", kFile));
    EXPECT_FALSE(WritePrivateProfileString("Flags]\n[X", "K", "x", kFile));
    EXPECT_EQ(ReadFile(kFile), original);

    // In a batch only the refused write is lost.
    ProfileBatch batch(kFile);
    batch.Write("Flags", "TOP", "1");
    batch.Write("Processing", "DIR", "/a\n/");
    // TextRefused does not mean that nothing was saved: the accepted key is in the file all the
    // same.
    EXPECT_EQ(batch.Commit(), SaveResult::TextRefused);
    EXPECT_EQ(ReadFile(kFile), "[Flags]\nPROMPT=0\nTOP=1\n");
}

TEST(ProfileWriteFile, BatchWritesInOrderLikeSingleWrites) {
    WorkDir dir;
    WriteFile(kFile, "[B]\nL=0\n");
    ProfileBatch batch(kFile);
    batch.Write("A", "K", "1");
    batch.Write("B", "L", "2");
    batch.Write("A", "J", "3");
    ASSERT_EQ(batch.Commit(), SaveResult::Saved);
    // K creates section A at the end, L is replaced where it stands, and J finds the section the
    // first write made and goes below K.
    EXPECT_EQ(ReadFile(kFile), "[B]\nL=2\n\n[A]\nK=1\nJ=3\n");
}

TEST(ProfileWriteFile, FailsWithoutHarmWhereTheFileCannotBeReplaced) {
    WorkDir dir;
    // Not a regular file: neither waited on nor replaced.
    ASSERT_EQ(::mkfifo("TEST.INI", 0600), 0);
    EXPECT_FALSE(WritePrivateProfileString("A", "K", "1", kFile));
    struct stat st {};
    ASSERT_EQ(::stat(kFile, &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::filesystem::remove(kFile);

    std::filesystem::create_directory(kFile);
    EXPECT_FALSE(WritePrivateProfileString("A", "K", "1", kFile));
    EXPECT_TRUE(std::filesystem::is_directory(kFile));

    EXPECT_FALSE(WritePrivateProfileString("A", "K", "1", "./no-such-dir/TEST.INI"));
    // The one entry is the directory TEST.INI, so the missing parent was not created either.
    EXPECT_EQ(CountEntries(dir.path()), 1) << "a temporary file was left behind";
}

TEST(ProfileWriteFile, ReadOnlyDirectoryLosesTheWrite) {
    WorkDir dir;
    WriteFile(kFile, "[A]\nK=1\n");
    ASSERT_EQ(::chmod(kFile, 0644), 0);
    // Without the write bit no entry can be created or renamed here, so neither a temporary file
    // nor a replacement is possible, though the file can still be read.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const auto lost = [] {
        // Root passes the access check whatever the mode, so this first condition makes the test
        // fail, not pass for nothing, if the privileges were not dropped.
        return ::access(".", W_OK) != 0 && !WritePrivateProfileString("A", "K", "2", kFile) &&
               GetPrivateProfileInt("A", "K", 0, kFile) == 1;
    };
    EXPECT_EQ(RunAsOrdinaryUser([&] { return lost() ? 0 : 1; }), 0);
    EXPECT_EQ(ReadFile(kFile), "[A]\nK=1\n");
    EXPECT_EQ(CountEntries(dir.path()), 1);
}

}  // namespace
}  // namespace zv::test
