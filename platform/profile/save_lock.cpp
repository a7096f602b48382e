// Finding a directory that is this user's alone, and waiting a bounded time for the lock in it.
#include "platform/profile/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace zv {
namespace {

constexpr const char kLockName[] = "zarvelin-settings.lock";
// A save holds the lock for one small rewrite; waiting longer means a copy is stuck, and losing
// the settings then is better than hanging the exit.
constexpr auto kLockWait = std::chrono::seconds(5);

// A real directory of this user's that no one else may add names to or replace them in.
bool IsPrivateDirectory(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

UniqueFd OpenPrivateDirectory(const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    UniqueFd fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() || !IsPrivateDirectory(fd.get())) {
        return {};
    }
    return fd;
}

// The program's own runtime directory, where its other per-user files live too. Another user
// may have taken the name under /tmp first; it is then not used.
UniqueFd FindPrivateDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return OpenPrivateDirectory(std::string(runtime) + "/zarvelin");
    }
    return OpenPrivateDirectory("/tmp/zarvelin-" + std::to_string(::geteuid()));
}

UniqueFd OpenLockFile() {
    const UniqueFd directory = FindPrivateDirectory();
    if (!directory.valid()) {
        return {};
    }
    UniqueFd fd(::openat(directory.get(), kLockName,
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0)) {
        return {};
    }
    return fd;
}

}  // namespace

SaveLock::SaveLock() : fd_(OpenLockFile()) {
    if (!fd_.valid()) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return;  // no locks there: every save goes unlocked alike
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            busy_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    held_ = true;
}

}  // namespace zv
