// Large directory runs: changes in listing order, nothing after a failing file, no descriptor kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/restamp.h"
#include "platform/dosfs/find.h"
#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/engine/mutating_dialog.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {
namespace {

using zv::test::PrintTo;  // NOLINT(misc-unused-using-decls): gtest finds it by ADL

// The directory and its files handed to nobody, for a run with that user's rights.
bool GiveToNobody(const std::string& dir, const std::vector<std::string>& paths) {
    bool given = ::chown(dir.c_str(), 65534, 65534) == 0;
    for (const std::string& path : paths) {
        given = given && ::chown(path.c_str(), 65534, 65534) == 0;
    }
    return given;
}

// A dialog that, each time the run reads its entry for a file, checks that exactly the files
// before it in listing order carry the new stamp and that this file's attributes are cleared.
class WatchingDialog final : public FakeDialog {
  public:
    WatchingDialog(const std::vector<std::string>& paths, const std::string& target, time_t stamped)
        : paths_(paths), target_(target), stamped_(stamped) {}

    std::string GetItemText(int id, std::size_t cap) const override {
        if (id == ids::kNewDateField) {
            Check();
        }
        return FakeDialog::GetItemText(id, cap);
    }
    mutable std::size_t reads = 0;
    mutable std::string firstMismatch;

  private:
    void Check() const {
        const std::size_t at = reads++;
        if (!firstMismatch.empty() || at >= paths_.size()) {
            firstMismatch = firstMismatch.empty() ? "more reads than files" : firstMismatch;
            return;
        }
        if (target_ != paths_[at] || (Mode(paths_[at]) & S_IWUSR) == 0) {
            firstMismatch = "file " + std::to_string(at) + " is not the one worked on";
        }
        for (std::size_t i = 0; i < paths_.size() && firstMismatch.empty(); ++i) {
            if ((ModificationTime(paths_[i]).tv_sec == stamped_) != (i < at)) {
                firstMismatch = "at file " + std::to_string(at) + ", file " + std::to_string(i);
            }
        }
    }
    const std::vector<std::string>& paths_;
    const std::string& target_;
    time_t stamped_;
};

class RestampDirectoryOrderTest : public ::testing::Test {
  protected:
    // count read-only files stamped old, and their paths in listing order.
    void MakeFiles(int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%05d", i);
            WriteFile(dir / name);
            ::chmod((dir / name).c_str(), 0444);
            SetModificationTime(dir / name, old);
        }
        dosfs::DirectoryFind find;
        for (dosfs::FsStatus status = find.First(dir / "*.*", dosfs::attr::kHidden); status.ok();
             status = find.Next()) {
            paths.push_back(dir / find.Name());
        }
        ASSERT_EQ(paths.size(), static_cast<std::size_t>(count));
    }
    int Run(Dialog& dialog) {
        return RestampDirectory(dialog, dir.path() + "/", entry, targetPath);
    }
    // Files from index on keep their old stamp and their read-only mode.
    void ExpectUntouchedFrom(std::size_t index) const {
        for (std::size_t i = index; i < paths.size(); ++i) {
            ASSERT_EQ(ModificationTime(paths[i]).tv_sec, old) << i;
            ASSERT_EQ(Mode(paths[i]), 0444u) << i;
        }
    }

    ScopedTimeZone utc{"UTC"};
    TempDir dir;
    std::vector<std::string> paths;
    StampEntry entry{1, 1, "", ""};
    std::string targetPath;
    const time_t old = Utc(1999, 9, 9);
    const time_t stamped = Utc(2001, 2, 3, 4, 5, 6);
    const int baseDescriptors = OpenDescriptorCount();
};

TEST_F(RestampDirectoryOrderTest, ChangesEveryFileInListingOrder) {
    MakeFiles(600);
    WatchingDialog dialog(paths, targetPath, stamped);
    dialog.texts[ids::kNewDateField] = "2001/02/03";
    dialog.texts[ids::kNewTimeField] = "04:05:06";
    ASSERT_EQ(Run(dialog), 1);
    EXPECT_EQ(dialog.firstMismatch, "");
    EXPECT_EQ(dialog.reads, paths.size());
    EXPECT_EQ(dialog.boxes.at(0).text, "Total number of files re-stamped = 600");
    EXPECT_EQ(OpenDescriptorCount(), baseDescriptors);
}

// A new time inside the hour skipped in spring fails only for a file dated that day.
TEST_F(RestampDirectoryOrderTest, AFailingFileMidwayLeavesEveryLaterFileUntouched) {
    if (!ScopedTimeZone::Available("Europe/Berlin")) {
        GTEST_SKIP() << "no Europe/Berlin zone data";
    }
    const ScopedTimeZone berlin("Europe/Berlin");
    MakeFiles(1000);
    const std::size_t failing = 400;
    SetModificationTime(paths[failing], Utc(2021, 3, 28, 12));
    FakeDialog dialog;
    dialog.texts[ids::kNewTimeField] = "02:30:00";
    entry = {0, 1, "", ""};
    EXPECT_EQ(Run(dialog), 0);
    EXPECT_TRUE(dialog.boxes.empty());
    EXPECT_EQ(targetPath, paths[failing]);
    for (std::size_t i = 0; i < failing; ++i) {
        // 02:30 CEST, from 02:00
        ASSERT_EQ(ModificationTime(paths[i]).tv_sec, old + 30L * 60) << i;
    }
    EXPECT_EQ(Mode(paths[failing]), 0644u);  // its attributes were cleared before the write
    EXPECT_EQ(ModificationTime(paths[failing]).tv_sec, Utc(2021, 3, 28, 12));
    ExpectUntouchedFrom(failing + 1);
    EXPECT_EQ(OpenDescriptorCount(), baseDescriptors);
}

TEST_F(RestampDirectoryOrderTest, AFileThatCannotBeOpenedMidwayStopsTheRunThere) {
    MakeFiles(500);
    const std::size_t failing = 250;
    if (!GiveToNobody(dir.path(), paths) || ::chown(paths[failing].c_str(), 0, 0) != 0) {
        GTEST_SKIP() << "cannot hand the files to nobody";
    }
    ::chmod(paths[failing].c_str(), 0);
    const auto code = RunAsNobody([&] {
        FakeDialog dialog;
        dialog.texts[ids::kNewDateField] = "2001/02/03";
        dialog.texts[ids::kNewTimeField] = "04:05:06";
        const int result = Run(dialog);
        return result == 0 && dialog.boxes.empty() && OpenDescriptorCount() == baseDescriptors ? 0
                                                                                               : 1;
    });
    if (!code) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(*code, 0);
    for (std::size_t i = 0; i < failing; ++i) {
        ASSERT_EQ(ModificationTime(paths[i]).tv_sec, stamped) << i;
    }
    ::chmod(paths[failing].c_str(), 0444);
    ExpectUntouchedFrom(failing);
}

// A file that goes away or is replaced after it was listed is taken as it is when its turn
// comes: gone, it ends the run; replaced, the new file is stamped.
TEST_F(RestampDirectoryOrderTest, AFileChangedAfterItWasListedIsTakenAsItIsAtItsTurn) {
    struct Row {
        const char* name;
        bool replace;
    };
    for (const Row& row : {Row{"Vanished", false}, Row{"Replaced", true}}) {
        SCOPED_TRACE(row.name);
        const TempDir spare;
        paths.clear();
        MakeFiles(300);
        const std::size_t changed = 200;
        MutatingDialog dialog(changed - 1, [&] {
            if (row.replace) {
                WriteFile(spare / "new");
                SetModificationTime(spare / "new", old);
                ::rename((spare / "new").c_str(), paths[changed].c_str());
            } else {
                ::unlink(paths[changed].c_str());
            }
        });
        dialog.texts[ids::kNewDateField] = "2001/02/03";
        dialog.texts[ids::kNewTimeField] = "04:05:06";
        if (row.replace) {
            EXPECT_EQ(Run(dialog), 1);  // the listing may or may not give the new name again
            EXPECT_EQ(ModificationTime(paths[changed]).tv_sec, stamped);
        } else {
            EXPECT_EQ(Run(dialog), 0);
            EXPECT_TRUE(dialog.boxes.empty());
            EXPECT_EQ(targetPath, paths[changed]);
            ExpectUntouchedFrom(changed + 1);
        }
        EXPECT_EQ(ModificationTime(paths[changed - 1]).tv_sec, stamped);
        EXPECT_EQ(OpenDescriptorCount(), baseDescriptors);
        for (const std::string& path : paths) {
            ::unlink(path.c_str());
        }
    }
}

// What another process does to one file of a run before its turn, and what the run must leave.
struct TurnFiles {
    const std::string& path;  // the file changed
    const TempDir& spare;     // a directory outside the run
    time_t old;
};
struct TurnCase {
    const char* name;
    void (*before)(const TurnFiles&);  // before the run starts
    void (*atTurn)(const TurnFiles&);  // while the file before it is worked on
    void (*check)(const TurnFiles&);
    bool dateOnly = false;
    bool unprivileged = false;  // needs a user whom permissions bind
};

class TakenAtItsTurn : public RestampDirectoryOrderTest,
                       public ::testing::WithParamInterface<TurnCase> {};

// Each file's change is decided from the file as it stands at its turn, exactly as a run opening
// the files one by one would see it, however long ago it was listed.
TEST_P(TakenAtItsTurn, AsARunOneByOneWould) {
    const TurnCase& row = GetParam();
    MakeFiles(300);
    const std::size_t changed = 200;
    const TempDir spare;
    const TurnFiles files{paths[changed], spare, old};
    if (row.before != nullptr) {
        row.before(files);
    }
    entry = {1, row.dateOnly ? 0 : 1, "", ""};
    MutatingDialog dialog(changed - 1, [&] { row.atTurn(files); });
    dialog.texts[ids::kNewDateField] = "2001/02/03";
    dialog.texts[ids::kNewTimeField] = "04:05:06";
    const auto run = [&] {
        return Run(dialog) == 1 && dialog.boxes.size() == 1 &&
                       dialog.boxes[0].text == "Total number of files re-stamped = 300"
                   ? 0
                   : 1;
    };
    std::optional<int> code;
    if (row.unprivileged && ::geteuid() == 0) {
        if (GiveToNobody(dir.path(), paths)) {
            code = RunAsNobody(run);
        }
        if (!code) {
            GTEST_SKIP() << "cannot drop privileges here";
        }
    } else {
        code = run();
    }
    EXPECT_EQ(code, 0);
    const time_t othersStamped = row.dateOnly ? Utc(2001, 2, 3) : stamped;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i != changed) {
            ASSERT_EQ(ModificationTime(paths[i]).tv_sec, othersStamped) << i;
        }
    }
    row.check(files);
}

const time_t kStamped = Utc(2001, 2, 3, 4, 5, 6);

INSTANTIATE_TEST_SUITE_P(
    Engine, TakenAtItsTurn,
    ::testing::Values(
        // Only the owner's write bit is added, to the mode the file has then.
        TurnCase{"MadePrivate", nullptr, [](const TurnFiles& f) { ::chmod(f.path.c_str(), 0400); },
                 [](const TurnFiles& f) {
                     EXPECT_EQ(Mode(f.path), 0600u);
                     EXPECT_EQ(ModificationTime(f.path).tv_sec, kStamped);
                 }},
        TurnCase{"MadeReadOnly", [](const TurnFiles& f) { ::chmod(f.path.c_str(), 0644); },
                 [](const TurnFiles& f) { ::chmod(f.path.c_str(), 0444); },
                 [](const TurnFiles& f) {
                     EXPECT_EQ(Mode(f.path), 0644u);
                     EXPECT_EQ(ModificationTime(f.path).tv_sec, kStamped);
                 }},
        // The time of day kept is the file's own at its turn.
        TurnCase{
            "ModifiedWithOnlyANewDate", nullptr,
            [](const TurnFiles& f) { SetModificationTime(f.path, Utc(1999, 9, 9, 3, 17, 4), 250); },
            [](const TurnFiles& f) {
                EXPECT_EQ(ModificationTime(f.path).tv_sec, Utc(2001, 2, 3, 3, 17, 4));
                EXPECT_EQ(ModificationTime(f.path).tv_nsec, 250);
            },
            true},
        // The file under the name is stamped; the one renamed over, still linked elsewhere, is
        // left alone.
        TurnCase{"RenamedOverWhileLinkedElsewhere",
                 [](const TurnFiles& f) {
                     EXPECT_EQ(::link(f.path.c_str(), (f.spare / "other").c_str()), 0);
                 },
                 [](const TurnFiles& f) {
                     WriteFile(f.spare / "new");
                     ::chmod((f.spare / "new").c_str(), 0444);
                     SetModificationTime(f.spare / "new", f.old);
                     ::rename((f.spare / "new").c_str(), f.path.c_str());
                 },
                 [](const TurnFiles& f) {
                     EXPECT_EQ(ModificationTime(f.path).tv_sec, kStamped);
                     EXPECT_EQ(Mode(f.path), 0644u);
                     EXPECT_EQ(ModificationTime(f.spare / "other").tv_sec, f.old);
                     EXPECT_EQ(Mode(f.spare / "other"), 0444u);
                 }},
        TurnCase{"OpenableOnlyAtItsTurn", [](const TurnFiles& f) { ::chmod(f.path.c_str(), 0); },
                 [](const TurnFiles& f) { ::chmod(f.path.c_str(), 0444); },
                 [](const TurnFiles& f) {
                     EXPECT_EQ(ModificationTime(f.path).tv_sec, kStamped);
                     EXPECT_EQ(Mode(f.path), 0644u);
                 },
                 false, true}),
    RowName());

// A first file found without a name at its turn ends the run as one that could not be opened:
// the entry keeps its texts and the current fields stay as they were. (The dialog is the only
// hook into the run, so the file goes as its texts are read.)
TEST_F(RestampDirectoryOrderTest, AFirstFileGoneAtItsTurnLeavesTheEntryAsItWas) {
    MakeFiles(3);
    entry.dateText = "kept date";
    entry.timeText = "kept time";
    MutatingDialog dialog(0, [&] { ::unlink(paths[0].c_str()); });
    dialog.texts[ids::kNewDateField] = "2001/02/03";
    dialog.texts[ids::kNewTimeField] = "04:05:06";
    EXPECT_EQ(Run(dialog), 0);
    EXPECT_TRUE(dialog.boxes.empty());
    EXPECT_EQ(entry.dateText, "kept date");
    EXPECT_EQ(entry.timeText, "kept time");
    EXPECT_EQ(dialog.Text(ids::kCurrentDateField), "");
    EXPECT_EQ(dialog.Text(ids::kCurrentTimeField), "");
    ExpectUntouchedFrom(1);
    EXPECT_EQ(OpenDescriptorCount(), baseDescriptors);
}

// The limit under which exactly `spare` descriptor numbers are free. Counting the open ones
// would not do: one inherited at a high number (a shell's 255, say) sits above the limit.
rlim_t LimitLeavingFree(int spare) {
    int fd = 0;
    for (; spare > 0; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            --spare;
        }
    }
    return static_cast<rlim_t>(fd);
}

// A run needs no more descriptors than the listing's and one file's (its pin, and the file
// opened when a read-only bit must go): a few spare ones are enough.
TEST_F(RestampDirectoryOrderTest, AFewSpareDescriptorsAreEnough) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
#endif
    MakeFiles(300);
    const auto code = RunInChild([&] {
        // Most descriptors in use already, so that the depth allowed exceeds what is left.
        for (int i = 0; i < 64; ++i) {
            if (::dup(STDIN_FILENO) < 0) {
                return 2;
            }
        }
        const rlim_t ceiling = LimitLeavingFree(3);
        const rlimit limit{ceiling, ceiling};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return 2;
        }
        FakeDialog dialog;
        dialog.texts[ids::kNewDateField] = "2001/02/03";
        dialog.texts[ids::kNewTimeField] = "04:05:06";
        return Run(dialog) == 1 &&
                       dialog.boxes.at(0).text == "Total number of files re-stamped = 300"
                   ? 0
                   : 1;
    });
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    for (const std::string& path : paths) {
        ASSERT_EQ(ModificationTime(path).tv_sec, stamped) << path;
    }
}

}  // namespace
}  // namespace zv::test
