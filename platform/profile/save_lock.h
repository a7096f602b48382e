// The lock that lets one save of this user's at a time read, change and replace a profile file.
#pragma once

#include "platform/profile/unique_fd.h"

namespace zv {

// A file of this user's own in the program's runtime directory, which no other user may write
// (private_directory.h). No other user can open the file, so none can hold the lock and keep a save
// waiting. Where the directory is not this user's alone the saves go unlocked, never blocked.
class SaveLock {
  public:
    SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // False only when another copy of this user's kept it beyond the wait.
    bool Usable() const { return !busy_; }
    bool Held() const { return held_; }

  private:
    UniqueFd fd_;
    bool held_ = false;
    bool busy_ = false;
};

}  // namespace zv
