// Links followed, the write right judged, the directory locked, the file replaced by rename.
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

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinkHops = 40;
// A writer holds the lock for one small rewrite; waiting longer means something is stuck, and
// losing the settings then is better than hanging the exit.
constexpr auto kLockWait = std::chrono::seconds(5);
constexpr std::string_view kTemporarySuffix = ".tmp";

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".<name>." before the random number, so that a killed writer's file can be told apart.
std::string TemporaryPrefix(const std::string& path) {
    return "." + NameOf(path) + ".";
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
void RemoveLeftTemporaries(int directoryFd, const std::string& path) {
    const int listFd = ::dup(directoryFd);
    if (listFd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return;
    }
    const std::string prefix = TemporaryPrefix(path);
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
int CreateTemporary(const std::string& path, mode_t mode, std::string& nameOut) {
    const std::string directory = DirectoryOf(path);
    const std::string stem =
        (path.find('/') == std::string::npos ? "" : directory + "/") + TemporaryPrefix(path);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        nameOut = stem + std::to_string(random()) + std::string(kTemporarySuffix);
        const int fd =
            ::open(nameOut.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

std::optional<std::string> FollowLinks(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return at;  // what is not a link, or is missing, is written as it stands
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) {
            return std::nullopt;
        }
        const std::string link(target, static_cast<std::size_t>(n));
        if (link.front() == '/' || at.find('/') == std::string::npos) {
            at = link;
        } else {
            const std::string directory = DirectoryOf(at);
            at = (directory == "/" ? "" : directory) + "/" + link;
        }
    }
    return std::nullopt;
}

bool MayRewrite(const std::string& path, mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

DirectoryLock::DirectoryLock(const std::string& file) {
    fd_ = ::open(DirectoryOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool ReplaceFile(const std::string& path, std::string_view text, mode_t mode, bool existed,
                 const DirectoryLock& lock) {
    if (!lock.Usable()) {
        return false;
    }
    // Only while no other writer runs is a temporary file known to be left over.
    if (lock.Held()) {
        RemoveLeftTemporaries(lock.DirectoryFd(), path);
    }
    std::string temporary;
    const int fd = CreateTemporary(path, mode, temporary);
    if (fd < 0) {
        return false;
    }
    // The umask may have dropped bits the old file had; a new file keeps what it left.
    const bool written =
        (!existed || ::fchmod(fd, mode) == 0) && WriteAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (lock.DirectoryFd() >= 0) {
        ::fsync(lock.DirectoryFd());
    }
    return true;
}

}  // namespace zv
