// An advisory lock held on a small lock file for the length of a scope.
#pragma once

#include <filesystem>
#include <string>

namespace zv::qt {

// Files that are replaced by rename cannot carry a lock themselves, so it lives on a separate
// file that is never replaced. Waits a bounded time for another holder, then gives up.
class FileLock {
  public:
    enum class Mode { Shared, Exclusive };
    FileLock(const std::filesystem::path& lockFile, Mode mode);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }
    // Why the lock was not taken, naming the lock file; empty while it is held.
    std::string Refusal() const;

  private:
    std::filesystem::path file_;
    int fd_ = -1;
    int error_ = 0;  // errno of the open or lock that failed; 0 for a holder that stayed
};

// "PATH is a directory", "PATH cannot be written: No space left on device" and the like.
std::string DescribeFileError(const std::filesystem::path& file, int error, const char* doing);

}  // namespace zv::qt
