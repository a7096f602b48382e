// The lock file in the runtime directory, and waiting a bounded time for the lock in it.
#include "platform/profile/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/profile/private_directory.h"

namespace zv {
namespace {

constexpr const char kLockName[] = "zarvelin-settings.lock";
// A save holds the lock for one small rewrite; waiting longer means a copy is stuck, and losing
// the settings then is better than hanging the exit.
constexpr auto kLockWait = std::chrono::seconds(5);

UniqueFd OpenLockFile() {
    const OpenedPrivateDirectory directory = OpenPrivateDirectory(RuntimeDirectoryPath());
    if (directory.refusal != DirectoryRefusal::None) {
        return {};
    }
    UniqueFd fd(::openat(directory.directory.get(), kLockName,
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
