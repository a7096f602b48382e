// Atoms: find, add, delete with reference counts, in one process and across processes.
#include "platform/qt/process/atom_store.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/platform_qt_process/process_runner.h"
#include "tests/platform_qt_process/temp_dir.h"

namespace zv::test {
namespace {

constexpr const char* kName = "ZARVELIN - File Date/Time-Stamp Modification Application";

class AtomStoreTest : public ::testing::Test {
  protected:
    TempDir temp_;
    qt::AtomStore atoms_{temp_.path()};
};

TEST_F(AtomStoreTest, CountsAddsUntilDeletedAsOften) {
    EXPECT_EQ(atoms_.Find(kName), 0U);
    const Atom atom = atoms_.Add(kName);
    ASSERT_NE(atom, 0U);
    EXPECT_EQ(atoms_.Add(kName), atom) << "the value is stable while the atom exists";
    EXPECT_EQ(atoms_.Find(kName), atom);
    EXPECT_EQ(atoms_.ReferenceCount(atom), 2U);

    atoms_.Delete(atom);
    EXPECT_EQ(atoms_.Find(kName), atom);
    EXPECT_EQ(atoms_.ReferenceCount(atom), 1U);
    atoms_.Delete(atom);
    EXPECT_EQ(atoms_.Find(kName), 0U);
    atoms_.Delete(atom);  // deleting what is gone does nothing
    EXPECT_EQ(atoms_.Find(kName), 0U);
}

TEST_F(AtomStoreTest, DistinctNamesKeepDistinctValues) {
    const Atom first = atoms_.Add("first");
    const Atom second = atoms_.Add("second");
    ASSERT_NE(first, 0U);
    ASSERT_NE(second, 0U);
    EXPECT_NE(first, second);
    atoms_.Delete(first);
    EXPECT_EQ(atoms_.Find("second"), second);
    EXPECT_EQ(atoms_.Find("first"), 0U);
    EXPECT_NE(atoms_.Add("third"), first) << "a deleted value is not handed out again at once";
    EXPECT_EQ(atoms_.Find("First"), 0U) << "names compare byte for byte";
}

TEST_F(AtomStoreTest, NamesAreArbitraryUtf8UpToTheLimit) {
    const std::string names[] = {
        std::string(qt::AtomStore::kMaxNameBytes, 'x'),
        "Zeit\xC3\xA4nderung \xE2\x8F\xB0",  // UTF-8
        "two\nlines 3 4 ",                   // what the file's own syntax uses
        " leading and trailing ",
    };
    for (const std::string& name : names) {
        const Atom atom = atoms_.Add(name);
        EXPECT_NE(atom, 0U) << name;
        EXPECT_EQ(qt::AtomStore(temp_.path()).Find(name), atom) << name;
    }
    EXPECT_EQ(atoms_.Add(std::string(qt::AtomStore::kMaxNameBytes + 1, 'x')), 0U);
    EXPECT_EQ(atoms_.Add(""), 0U);
    EXPECT_EQ(atoms_.Find(std::string(qt::AtomStore::kMaxNameBytes + 1, 'x')), 0U);
}

TEST_F(AtomStoreTest, StoreWithoutDirectoryFailsSafely) {
    qt::AtomStore none{std::filesystem::path{}};
    EXPECT_EQ(none.Add(kName), 0U);
    EXPECT_EQ(none.Find(kName), 0U);
    none.Delete(0xC000);
}

TEST_F(AtomStoreTest, DamagedFileIsNotTrustedAndIsStartedAfresh) {
    std::ofstream(temp_.path() / "atoms") << "zarvelin-atoms 1\nnext 49152\n49152 1 40 short\n";
    EXPECT_EQ(atoms_.Find("short"), 0U);
    const Atom atom = atoms_.Add(kName);
    ASSERT_NE(atom, 0U);
    EXPECT_EQ(atoms_.ReferenceCount(atom), 1U);
}

// Run in a helper, so that a start-up that would block fails the test instead of hanging it.
TEST_F(AtomStoreTest, AnythingButAPlainFileIsADamagedTable) {
    const std::filesystem::path table = temp_.path() / "atoms";
    ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0);
    EXPECT_EQ(RunHelper(HelperArguments("find", temp_.path(), {kName})).output, "0");
    const HelperResult added = RunHelper(HelperArguments("add", temp_.path(), {kName}));
    ASSERT_EQ(added.exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(table)) << "the damaged table was not replaced";
    EXPECT_EQ(std::to_string(atoms_.Find(kName)), added.output);

    // A link there is not followed, and a lock file of another kind does not hang anyone.
    std::filesystem::remove(table);
    std::filesystem::create_symlink("/dev/zero", table);
    EXPECT_EQ(atoms_.Find(kName), 0U);
    const std::filesystem::path lock = temp_.path() / "atoms.lock";
    std::filesystem::remove(lock);
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    EXPECT_NE(RunHelper(HelperArguments("add", temp_.path(), {kName})).exitCode, -1);
}

TEST_F(AtomStoreTest, AtomOfAnotherProcessIsSharedAndCounted) {
    const HelperResult added = RunHelper(HelperArguments("add", temp_.path(), {kName}));
    ASSERT_EQ(added.exitCode, 0);
    const Atom atom = atoms_.Find(kName);
    ASSERT_NE(atom, 0U);
    EXPECT_EQ(added.output, std::to_string(atom));

    EXPECT_EQ(atoms_.Add(kName), atom);
    EXPECT_EQ(RunHelper(HelperArguments("find", temp_.path(), {kName})).output,
              std::to_string(atom));
    ASSERT_EQ(RunHelper(HelperArguments("delete", temp_.path(), {QString::number(atom)})).exitCode,
              0);
    EXPECT_EQ(atoms_.ReferenceCount(atom), 1U);
}

// The helper ends without deleting its atom, as a crashed copy would; the atom stays until
// someone deletes it, which is what lets the next start recognise the leftover.
TEST_F(AtomStoreTest, LeftoverAtomOfEndedProcessStaysUntilDeleted) {
    ASSERT_EQ(RunHelper(HelperArguments("add", temp_.path(), {kName})).exitCode, 0);
    const Atom atom = atoms_.Find(kName);
    ASSERT_NE(atom, 0U);
    atoms_.Delete(atoms_.Find(kName));
    EXPECT_EQ(atoms_.Find(kName), 0U);
    EXPECT_EQ(RunHelper(HelperArguments("find", temp_.path(), {kName})).output, "0");
}

// Without the lock, two processes' read-modify-write cycles overwrite each other's counts.
TEST_F(AtomStoreTest, ConcurrentAddsFromTwoProcessesAreAllCounted) {
    constexpr int kTimes = 150;
    QProcess first;
    QProcess second;
    const QStringList arguments =
        HelperArguments("add", temp_.path(), {kName, QString::number(kTimes)});
    StartHelper(first, arguments);
    StartHelper(second, arguments);
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(atoms_.ReferenceCount(atoms_.Find(kName)), 2U * kTimes);
}

}  // namespace
}  // namespace zv::test
