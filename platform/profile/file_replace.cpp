// The write right judged, the directory locked, the file replaced by rename.
#include "platform/profile/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <random>
#include <thread>

namespace zv {
namespace {

// A writer holds the lock for one small rewrite; waiting longer means something is stuck, and
// losing the settings then is better than hanging the exit.
constexpr auto kLockWait = std::chrono::seconds(5);
constexpr std::string_view kTemporarySuffix = ".tmp";

// ".<name>." before the random number, so that a killed writer's file can be told apart.
std::string TemporaryPrefix(const std::string& name) {
    return "." + name + ".";
}

bool IsTemporaryOf(std::string_view entry, std::string_view prefix) {
    if (!entry.starts_with(prefix) || !entry.ends_with(kTemporarySuffix)) {
        return false;
    }
    entry.remove_prefix(prefix.size());
    entry.remove_suffix(kTemporarySuffix.size());
    return !entry.empty() && entry.find_first_not_of("0123456789") == std::string_view::npos;
}

// Only this user's plain files of that form are taken away; nothing is followed.
void RemoveLeftTemporaries(int directoryFd, const std::string& name) {
    const int listFd = ::dup(directoryFd);
    if (listFd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return;
    }
    const std::string prefix = TemporaryPrefix(name);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (IsTemporaryOf(entry->d_name, prefix) &&
            ::fstatat(directoryFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            ::unlinkat(directoryFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A fresh file beside path; the random number keeps two writers from ever sharing one.
int CreateTemporary(const FileLocation& at, mode_t mode, std::string& nameOut) {
    const std::string stem = TemporaryPrefix(at.name);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        nameOut = stem + std::to_string(random()) + std::string(kTemporarySuffix);
        const int fd = ::openat(at.directory.get(), nameOut.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

bool MayRewrite(const FileLocation& at, mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::faccessat(at.directory.get(), at.name.c_str(), W_OK,
                       AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

DirectoryLock::DirectoryLock(const FileLocation& at) {
    fd_ = ::openat(at.directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return;  // no locks here: every writer goes unlocked alike
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            busy_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    held_ = true;
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
    }
}

bool ReplaceFile(const FileLocation& at, std::string_view text, mode_t mode, bool existed,
                 const DirectoryLock& lock) {
    if (!lock.Usable()) {
        return false;
    }
    // Only while no other writer runs is a temporary file known to be left over.
    if (lock.Held()) {
        RemoveLeftTemporaries(lock.DirectoryFd(), at.name);
    }
    std::string temporary;
    const int fd = CreateTemporary(at, mode, temporary);
    if (fd < 0) {
        return false;
    }
    // The umask may have dropped bits the old file had; a new file keeps what it left.
    const bool written =
        (!existed || ::fchmod(fd, mode) == 0) && WriteAll(fd, text) && ::fsync(fd) == 0;
    // The rename replaces the name itself: a link put there meanwhile is replaced, not followed.
    const int dir = at.directory.get();
    if (::close(fd) != 0 || !written ||
        ::renameat(dir, temporary.c_str(), dir, at.name.c_str()) != 0) {
        ::unlinkat(dir, temporary.c_str(), 0);
        return false;
    }
    if (lock.DirectoryFd() >= 0) {
        ::fsync(lock.DirectoryFd());
    }
    return true;
}

}  // namespace zv
