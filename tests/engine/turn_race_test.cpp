// Another process changing a file's name at every point of its turn. No timing can be relied on to
// hit those points, so the turn's own calls are wrapped at link time and the change is made from
// inside them: before the file is pinned, after, before the stamp is written, after, and after it
// is read back. Whatever is put under the name (another file, a FIFO, a device node, a directory, a
// link) or taken from it, nothing but a regular file is ever opened, nothing else is changed, and
// the run stamps what a run taking the files one by one could have stamped.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/restamp.h"
#include "platform/dosfs/find.h"
#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/support/fake_dialog.h"

namespace {

enum class TurnPoint { BeforePin, AfterPin, BeforeWrite, AfterWrite, AfterReadBack };

// The one change to make, armed for one name; the wrapped calls below disarm it once made.
struct Injection {
    bool armed = false;
    std::string name;
    TurnPoint point = TurnPoint::BeforePin;
    std::function<void()> change;
    int pin = -1;
    bool written = false;
};
Injection injection;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void Inject(TurnPoint point) {
    if (injection.armed && injection.point == point) {
        injection.armed = false;
        injection.change();
    }
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cppcoreguidelines-pro-type-vararg)
extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_openat(int dirFd, const char* name, int flags, ...);
extern "C" int __real_fstat(int fd, struct stat* status);
extern "C" int __real_utimensat(int dirFd, const char* name, const timespec times[2], int flags);

namespace {

// Opens name through open, injecting around it when it is the armed one.
template <class Open>
int Pin(const char* name, const Open& open) {
    const bool target = injection.armed && injection.name == name;
    if (target) {
        Inject(TurnPoint::BeforePin);
    }
    const int fd = open();
    if (target) {
        injection.pin = fd;
        Inject(TurnPoint::AfterPin);
    }
    return fd;
}

}  // namespace

extern "C" int __wrap_openat(int dirFd, const char* name, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return Pin(name, [&] { return __real_openat(dirFd, name, flags, mode); });
}

extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return Pin(path, [&] { return __real_open(path, flags, mode); });
}

extern "C" int __wrap_fstat(int fd, struct stat* status) {
    const int result = __real_fstat(fd, status);
    if (fd == injection.pin && injection.written) {
        Inject(TurnPoint::AfterReadBack);
    }
    return result;
}

extern "C" int __wrap_utimensat(int dirFd, const char* name, const timespec times[2], int flags) {
    const bool target = dirFd == injection.pin;
    if (target) {
        Inject(TurnPoint::BeforeWrite);
    }
    const int result = __real_utimensat(dirFd, name, times, flags);
    if (target) {
        injection.written = true;
        Inject(TurnPoint::AfterWrite);
    }
    return result;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cppcoreguidelines-pro-type-vararg)

namespace zv::test {
namespace {

enum class Decoy { None, File, Fifo, Device, Directory, Link };

struct RaceCase {
    TurnPoint point;
    Decoy decoy;
    bool originalKept;  // the file is moved away rather than removed

    std::string Name() const {
        static const char* const kPoints[] = {"BeforePin", "AfterPin", "BeforeWrite", "AfterWrite",
                                              "AfterReadBack"};
        static const char* const kDecoys[] = {"Nothing", "File",      "Fifo",
                                              "Device",  "Directory", "Link"};
        return std::string(kPoints[static_cast<int>(point)]) + "_" +
               kDecoys[static_cast<int>(decoy)] + (originalKept ? "_OriginalMoved" : "_Removed");
    }
};

void PrintTo(const RaceCase& row, std::ostream* out) {
    *out << row.Name();
}

std::vector<RaceCase> AllCases() {
    std::vector<RaceCase> cases;
    for (TurnPoint point : {TurnPoint::BeforePin, TurnPoint::AfterPin, TurnPoint::BeforeWrite,
                            TurnPoint::AfterWrite, TurnPoint::AfterReadBack}) {
        for (Decoy decoy : {Decoy::None, Decoy::File, Decoy::Fifo, Decoy::Device, Decoy::Directory,
                            Decoy::Link}) {
            for (bool kept : {false, true}) {
                cases.push_back({point, decoy, kept});
            }
        }
    }
    return cases;
}

// Opens and attribute changes of a watched decoy, as inotify reports them.
class Watch {
  public:
    Watch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~Watch() { ::close(fd_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    void Add(const std::string& path) {
        ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ATTRIB);
    }
    int Events() const {
        char buffer[4096];
        int events = 0;
        for (ssize_t got = 0; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                ++events;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return events;
    }

  private:
    int fd_;
};

class TurnRace : public ::testing::TestWithParam<RaceCase> {
  protected:
    // Three read-only files stamped old; the target is the middle one in listing order.
    void MakeFiles() {
        for (const char* name : {"a", "b", "c"}) {
            WriteFile(dir / name);
            ::chmod((dir / name).c_str(), 0444);
            SetModificationTime(dir / name, old);
        }
        dosfs::DirectoryFind find;
        for (dosfs::FsStatus status = find.First(dir / "*.*", 0); status.ok();
             status = find.Next()) {
            order.push_back(find.Name());
        }
        ASSERT_EQ(order.size(), 3u);
        target = dir / order[1];
    }

    // The decoy and a file the link leads to, made beforehand and watched from now on; the
    // change is armed for name.
    void Arm(const RaceCase& row, const std::string& name) {
        WriteFile(outside);
        SetModificationTime(outside, old);
        switch (row.decoy) {
            case Decoy::None:
                break;
            case Decoy::File:
                WriteFile(decoy);
                ::chmod(decoy.c_str(), 0444);
                break;
            case Decoy::Fifo:
                MakeFifo(decoy);
                break;
            case Decoy::Device:
                if (::mknod(decoy.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
                    GTEST_SKIP() << "cannot make a device node here";
                }
                break;
            case Decoy::Directory:
                ::mkdir(decoy.c_str(), 0755);
                break;
            case Decoy::Link:
                MakeSymlink(outside, decoy);
                break;
        }
        if (row.decoy != Decoy::None && row.decoy != Decoy::Link) {
            SetModificationTime(decoy, old);
        }
        linkTime = row.decoy == Decoy::Link ? ModificationTime(decoy) : timespec{};
        watch.Add(outside);
        if (row.decoy == Decoy::Fifo || row.decoy == Decoy::Device ||
            row.decoy == Decoy::Directory) {
            watch.Add(decoy);
        }
        injection = {true, name, row.point, [this, row] {
                         if (row.originalKept) {
                             ::rename(target.c_str(), (spare / "original").c_str());
                         } else {
                             ::unlink(target.c_str());
                         }
                         if (row.decoy != Decoy::None) {
                             ::rename(decoy.c_str(), target.c_str());
                         }
                     }};
        dialog.texts[ids::kNewDateField] = "2001/02/03";
        dialog.texts[ids::kNewTimeField] = "04:05:06";
    }

    // The change was made, and nothing but a regular file was opened or changed: not the decoy,
    // nor what a link leads to unless the link is followed. decoyStamped: the file put under the
    // name, or the one its link leads to, was stamped.
    void ExpectOnlyRegularFilesTouched(const RaceCase& row, bool decoyStamped) {
        const bool changed = !injection.armed;
        injection = {};
        EXPECT_TRUE(changed);
        const bool outsideStamped = decoyStamped && row.decoy == Decoy::Link;
        // Stamped through its pin, the file a followed link leads to need not be opened.
        if (!outsideStamped) {
            EXPECT_EQ(watch.Events(), 0);
        }
        EXPECT_EQ(ModificationTime(outside).tv_sec, outsideStamped ? stamped : old);
        switch (row.decoy) {
            case Decoy::None:
                break;
            case Decoy::File:
                EXPECT_EQ(ModificationTime(target).tv_sec, decoyStamped ? stamped : old);
                EXPECT_EQ(Mode(target), decoyStamped ? 0644u : 0444u);
                break;
            case Decoy::Link:
                EXPECT_EQ(ModificationTime(target).tv_sec, linkTime.tv_sec);
                EXPECT_EQ(ModificationTime(target).tv_nsec, linkTime.tv_nsec);
                break;
            default:
                EXPECT_EQ(ModificationTime(target).tv_sec, old);
                break;
        }
    }

    ScopedTimeZone utc{"UTC"};
    TempDir dir;
    TempDir spare;  // outside the run
    std::vector<std::string> order;
    std::string target;
    const std::string decoy = spare / "decoy";
    const std::string outside = spare / "outside";
    timespec linkTime{};
    Watch watch;
    FakeDialog dialog;
    StampEntry entry{1, 1, "old date", "old time"};
    const time_t old = Utc(1999, 9, 9);
    const time_t stamped = Utc(2001, 2, 3, 4, 5, 6);
};

// A run one by one would stamp the file the name held when the turn began, or, where that file
// lost its last name before the write was read back, what the name holds then; after the
// read-back, the change comes after the turn.
TEST_P(TurnRace, OpensOnlyRegularFilesAndStampsWhatTheNameHeld) {
    const RaceCase& row = GetParam();
    MakeFiles();
    Arm(row, order[1]);
    if (IsSkipped()) {
        return;
    }
    std::string targetPath;
    const int result = RestampDirectory(dialog, dir.path() + "/", entry, targetPath);
    ASSERT_EQ(ModificationTime(dir / order[0]).tv_sec, stamped);

    const bool pinnedOriginal = row.point != TurnPoint::BeforePin;
    const bool originalCounts =
        row.point == TurnPoint::AfterReadBack || (pinnedOriginal && row.originalKept);
    const bool expected = originalCounts || row.decoy == Decoy::File;
    EXPECT_EQ(result, expected ? 1 : 0);
    ExpectOnlyRegularFilesTouched(row, row.decoy == Decoy::File && !originalCounts);
    if (row.originalKept) {
        EXPECT_EQ(ModificationTime(spare / "original").tv_sec, originalCounts ? stamped : old);
    }
    EXPECT_EQ(ModificationTime(dir / order[2]).tv_sec, expected ? stamped : old);
}

using SingleFileRace = TurnRace;

// A single file's name is asked again after the write, which file it names: whatever happened
// to the name during the turn, the file it then holds (a link followed, as for any single
// target) is the one stamped, or the re-stamp fails with the entry texts and the fields as they
// were.
TEST_P(SingleFileRace, OpensOnlyRegularFilesAndStampsWhatTheNameHolds) {
    const RaceCase& row = GetParam();
    MakeFiles();
    Arm(row, target);
    if (IsSkipped()) {
        return;
    }
    const int result = RestampFile(dialog, target, entry);

    const bool expected = row.decoy == Decoy::File || row.decoy == Decoy::Link;
    EXPECT_EQ(result, expected ? 1 : 0);
    ExpectOnlyRegularFilesTouched(row, expected);
    EXPECT_EQ(entry.dateText, expected ? "2001/02/03" : "old date");
    EXPECT_EQ(dialog.Text(ids::kCurrentDateField), expected ? "2001/02/03" : "");
    if (row.originalKept) {
        // A file pinned before it lost the name was written as it stood when its turn began.
        EXPECT_EQ(ModificationTime(spare / "original").tv_sec,
                  row.point == TurnPoint::BeforePin ? old : stamped);
    }
}

const auto kRowName = [](const ::testing::TestParamInfo<RaceCase>& param) {
    return param.param.Name();
};
INSTANTIATE_TEST_SUITE_P(Engine, TurnRace, ::testing::ValuesIn(AllCases()), kRowName);
INSTANTIATE_TEST_SUITE_P(Engine, SingleFileRace, ::testing::ValuesIn(AllCases()), kRowName);

}  // namespace
}  // namespace zv::test
