// Helpers behind the file tests.
#include "tests/dosfs/fs_test_support.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace zv::test {
namespace {

// Reads errno when it builds the message, so ok must come from a call that sets errno, with
// nothing in between that could overwrite it.
void Check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what + ": " + std::generic_category().message(errno));
    }
}

}  // namespace

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and the final name is
    // known only after the call.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/zv-engine-XXXXXX";
    Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, error);
}

void WriteFile(const std::string& path, const std::string& content) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "fopen " + path);
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
}

void MakeFifo(const std::string& path) {
    Check(::mkfifo(path.c_str(), 0644) == 0, "mkfifo");
}

void MakeSymlink(const std::string& target, const std::string& link) {
    Check(::symlink(target.c_str(), link.c_str()) == 0, "symlink " + link);
}

// Both directories must exist and be absolute, because a relative link target is resolved from the
// link's own directory. outside must not be dir, or target would be listed too.
void MakeMixedDirectory(const std::string& dir, const std::string& outside) {
    WriteFile(dir + "/plain");
    WriteFile(dir + "/.hidden");
    WriteFile(dir + "/readonly");
    Check(::chmod((dir + "/readonly").c_str(), 0444) == 0, "chmod");
    Check(::mkdir((dir + "/sub").c_str(), 0755) == 0, "mkdir");
    WriteFile(dir + "/sub/inner");
    MakeFifo(dir + "/fifo");
    WriteFile(outside + "/target");
    Check(::symlink((outside + "/target").c_str(), (dir + "/link").c_str()) == 0, "symlink");
    Check(::symlink((dir + "/sub").c_str(), (dir + "/dirlink").c_str()) == 0, "symlink");
}

void SetModificationTime(const std::string& path, time_t seconds, long nanoseconds) {
    // The first entry is the access time, left as it is; the second is the modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    Check(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0, "utimensat");
}

timespec ModificationTime(const std::string& path) {
    struct stat status {};
    Check(::lstat(path.c_str(), &status) == 0, "lstat " + path);
    return status.st_mtim;
}

mode_t Mode(const std::string& path) {
    struct stat status {};
    Check(::lstat(path.c_str(), &status) == 0, "lstat " + path);
    // Drops the file type but keeps setuid, setgid and sticky, so 02764 compares whole.
    return status.st_mode & 07777;
}

time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    tm fields{};
    // tm counts years from 1900 and months from 0: February 2001 is 101 and 1. timegm ignores the
    // local time zone.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return ::timegm(&fields);
}

int OpenDescriptorCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count - 1;  // the listing's own
}

std::optional<int> RunOnReadOnlyMount(const std::string& dir, const std::function<void()>& setup,
                                      const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        // The private namespace comes first, so the tmpfs is seen by the child alone and goes away
        // with it. Leaving through _exit skips the destructors copied by fork, which would
        // otherwise remove the parent's TempDir.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("zv-test", dir.c_str(), "tmpfs", 0, "mode=0755") != 0) {
            ::_exit(kChildSetupFailed);
        }
        // Must close what it writes: a file still open for writing makes the read-only remount
        // fail.
        setup();
        if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ::_exit(kChildSetupFailed);
        }
        ::_exit(body());
    }
    // The body's return value travels as an exit status, so it must be small and differ from
    // kChildSetupFailed.
    return WaitForChild(child);
}

}  // namespace zv::test
