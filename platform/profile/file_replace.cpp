// The write right judged, the file replaced by rename, the old file's ownership carried over.
#include "platform/profile/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/profile/file_ownership.h"
#include "platform/profile/temporary_files.h"
#include "platform/profile/write_all.h"

namespace zv {
namespace {

SaveResult FromTakeOver(TakeOverResult result) {
    switch (result) {
        case TakeOverResult::Done:
            return SaveResult::Saved;
        case TakeOverResult::OwnerWouldLoseRead:
            return SaveResult::OwnerWouldLoseRead;
        case TakeOverResult::NotCopied:
            break;
    }
    return SaveResult::NotWritten;
}

}  // namespace

// AT_EACCESS asks for the effective user, whose rights a write would use; by default the real user
// is checked. Mode 0444 is refused before the call is made.
bool MayRewrite(const FileLocation& at, mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::faccessat(at.directory.get(), at.name.c_str(), W_OK,
                       AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

SaveResult ReplaceFile(const FileLocation& at, std::string_view text, const FileText& old,
                       bool sweep, NewFileAccess access) {
    // The next start would refuse a larger file and every later save with it; the file as it
    // is stays readable, and only this save is lost.
    if (text.size() > kMaxProfileBytes) {
        return SaveResult::TooLarge;
    }
    const int directory = at.directory.get();
    if (sweep) {
        RemoveLeftTemporaries(directory);
    }
    const bool existed = old.result == ReadResult::Ok;
    const bool ownerOnly = !existed && access == NewFileAccess::OwnerOnly;
    // Private until it has the old file's owner and bits.
    const TemporaryFile temporary = CreateTemporary(directory, existed || ownerOnly ? 0600 : 0666);
    if (!temporary.fd.valid()) {
        return SaveResult::NotWritten;
    }
    const int fd = temporary.fd.get();
    SaveResult result = WriteAll(fd, text) ? SaveResult::Saved : SaveResult::NotWritten;
    if (result == SaveResult::Saved && existed) {
        result = FromTakeOver(TakeOver(fd, old));
    } else if (result == SaveResult::Saved && ownerOnly && ::fchmod(fd, 0600) != 0) {
        // A umask that takes the owner's write bit would leave a file no later save may change.
        result = SaveResult::NotWritten;
    }
    if (result == SaveResult::Saved && ::fsync(fd) != 0) {
        result = SaveResult::NotWritten;
    }
    // The rename replaces the name itself: a link put there meanwhile is replaced, not followed.
    if (result == SaveResult::Saved &&
        ::renameat(directory, temporary.name.c_str(), directory, at.name.c_str()) != 0) {
        result = SaveResult::NotWritten;
    }
    if (result != SaveResult::Saved) {
        ::unlinkat(directory, temporary.name.c_str(), 0);
        return result;
    }
    const UniqueFd listing(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.valid()) {
        ::fsync(listing.get());
    }
    return SaveResult::Saved;
}

}  // namespace zv
