// An advisory lock held on a small lock file for the length of a scope.
#pragma once

#include <filesystem>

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

  private:
    int fd_ = -1;
};

}  // namespace zv::qt
