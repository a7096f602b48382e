// Replacing a small file atomically beside itself, as one writer at a time of its directory.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "platform/profile/file_location.h"

namespace zv {

// Whether this user may change the existing file there, whose permission bits are mode. A file
// without any write bit counts as read-only even for a user whom the system lets write anywhere.
bool MayRewrite(const FileLocation& at, mode_t mode);

// Holds the directory of a file so that one writer at a time reads, changes and replaces it.
// Writers that find it busy wait a bounded time; a file system without locks goes unlocked.
class DirectoryLock {
  public:
    explicit DirectoryLock(const FileLocation& file);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // False only when another writer kept it beyond the wait.
    bool Usable() const { return !busy_; }
    bool Held() const { return held_; }
    int DirectoryFd() const { return fd_; }  // -1 when the directory could not be opened

  private:
    int fd_ = -1;
    bool held_ = false;
    bool busy_ = false;
};

// Writes text to a temporary file beside the file at, flushes it and renames it over the name;
// the file then has the permission bits mode (a new one what the umask leaves of them). With the
// directory's lock held, temporary files that a killed writer left behind are removed first.
bool ReplaceFile(const FileLocation& at, std::string_view text, mode_t mode, bool existed,
                 const DirectoryLock& lock);

}  // namespace zv
