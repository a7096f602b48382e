// Takes an flock with a bounded wait.
#include "platform/qt/process/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace zv::qt {
namespace {

// Holders keep the lock for one small rewrite, so a long wait means something is wrong; giving up
// then is better than hanging the start-up.
constexpr auto kLockWait = std::chrono::seconds(2);

}  // namespace

std::string DescribeFileError(const std::filesystem::path& file, int error, const char* doing) {
    switch (error) {
        case ELOOP:
            return file.string() + " is a symbolic link";
        case EISDIR:
            return file.string() + " is a directory";
        default:
            return file.string() + " cannot be " + doing + ": " + std::strerror(error);
    }
}

FileLock::FileLock(const std::filesystem::path& lockFile, Mode mode) : file_(lockFile) {
    // Whatever is found under the name, opening it never waits.
    const int fd = ::open(lockFile.c_str(),
                          O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd, operation) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = errno;
            ::close(fd);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
    }
}

std::string FileLock::Refusal() const {
    if (Held()) {
        return {};
    }
    if (error_ == 0) {
        return "the lock " + file_.string() + " stayed taken";
    }
    return DescribeFileError(file_, error_, "locked");
}

}  // namespace zv::qt
