// Atoms: find, add, delete with reference counts, in one process and across processes.
#include "platform/qt/process/atom_store.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/platform_qt_process/process_runner.h"
#include "tests/platform_qt_process/temp_dir.h"
#include "tests/support/child_process.h"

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

// What keeps the store from working is told, naming the file, so that the guard is never off in
// silence; a damaged table is not among those causes, as the next Add replaces it.
TEST_F(AtomStoreTest, TroubleNamesTheFileAndTheCause) {
    const std::filesystem::path lock = temp_.path() / "atoms.lock";
    ASSERT_NE(atoms_.Add(kName), 0U);
    EXPECT_EQ(atoms_.Trouble(), "");
    std::ofstream(temp_.path() / "atoms") << "garbage";
    EXPECT_EQ(atoms_.Find(kName), 0U);
    EXPECT_EQ(atoms_.Trouble(), "") << "a damaged table";

    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    EXPECT_EQ(atoms_.Find(kName), 0U);
    EXPECT_EQ(atoms_.Trouble(), lock.string() + " is a directory");
    EXPECT_EQ(atoms_.Add(kName), 0U);
    EXPECT_EQ(atoms_.Trouble(), lock.string() + " is a directory");

    std::filesystem::remove(lock);
    std::filesystem::create_symlink(temp_.path() / "elsewhere", lock);
    EXPECT_EQ(atoms_.Add(kName), 0U);
    EXPECT_EQ(atoms_.Trouble(), lock.string() + " is a symbolic link");
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "elsewhere")) << "the link was followed";

    std::filesystem::remove(lock);
    std::filesystem::remove(temp_.path() / "atoms");
    std::filesystem::create_directory(temp_.path() / "atoms");
    EXPECT_EQ(atoms_.Add(kName), 0U);
    EXPECT_EQ(atoms_.Trouble(), (temp_.path() / "atoms").string() + " is a directory");
}

// A full file system is the one cause a user cannot see in the directory itself. Mounting needs
// root; the child's own mount namespace keeps the mount from outliving it.
TEST_F(AtomStoreTest, FullFileSystemIsTold) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const std::filesystem::path dir = temp_.path() / "full";
    std::filesystem::create_directory(dir);
    const std::optional<int> status = RunInChild([&dir] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0) {
            return kChildSetupFailed;
        }
        {
            std::ofstream filler(dir / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            for (int i = 0; i < 16 && filler; ++i) {
                filler << block << std::flush;
            }
        }
        qt::AtomStore full{dir};
        if (full.Add(kName) != 0) {
            return 1;
        }
        const std::string expected =
            (dir / "atoms").string() + " cannot be written: No space left on device";
        if (full.Trouble() != expected) {
            std::fprintf(stderr, "trouble: %s\n", full.Trouble().c_str());
            return 2;
        }
        return std::filesystem::directory_iterator(dir) == std::filesystem::directory_iterator()
                   ? 3
                   : 0;
    });
    ASSERT_TRUE(status.has_value()) << "the child could not mount a tmpfs";
    EXPECT_EQ(*status, 0);
}

// A copy killed between writing its temporary table and renaming it leaves the temporary behind;
// whoever next holds the lock removes such files, and only such files.
TEST_F(AtomStoreTest, TemporariesOfAKilledCopyAreRemoved) {
    const std::filesystem::path dir = temp_.path();
    for (const char* name : {"atoms.Ab12Cd", "atoms.zzzzzz"}) {
        std::ofstream(dir / name) << "zarvelin-atoms 1\n";
    }
    const char* kept[] = {"atoms.tmp", "atoms.Ab12Cde", "atomsXAb12Cd", "atoms.Ab-2Cd", "other"};
    for (const char* name : kept) {
        std::ofstream(dir / name) << "someone else's";
    }
    std::filesystem::create_directory(dir / "atoms.dir123");
    ASSERT_NE(atoms_.Add(kName), 0U);
    EXPECT_FALSE(std::filesystem::exists(dir / "atoms.Ab12Cd"));
    EXPECT_FALSE(std::filesystem::exists(dir / "atoms.zzzzzz"));
    for (const char* name : kept) {
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "atoms.dir123"));

    std::ofstream(dir / "atoms.Q1w2E3") << "";
    atoms_.Delete(atoms_.Find(kName));
    EXPECT_FALSE(std::filesystem::exists(dir / "atoms.Q1w2E3")) << "a delete sweeps too";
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
