// Results of the file services: success or the reason of a failure, and the path limit.
#pragma once

#include <climits>
#include <cstddef>
#include <string_view>

namespace zv::dosfs {

// Longest path text the services take: the platform's buffer less its terminator.
inline constexpr std::size_t kMaxPathLength = PATH_MAX - 1;

enum class FsError {
    None,
    NoMoreFiles,      // a listing or a search reached its end
    NotFound,         // missing file or directory, or a path through a non-directory
    NotARegularFile,  // a directory, FIFO, device, socket or (where refused) a link
    AccessDenied,     // permissions, not the owner, an immutable file
    ReadOnlyFileSystem,
    PathTooLong,
    BadPath,           // a path holding a NUL byte, or otherwise unusable
    NotRepresentable,  // a stamp that names no real local time, or a time with no stamp
    WriteIgnored,      // the file system accepted a new stamp but kept another
    IoError,           // anything else the system reported
};

struct FsStatus {
    FsError error = FsError::None;
    int osError = 0;  // errno when the system reported the failure

    bool ok() const { return error == FsError::None; }
    friend bool operator==(const FsStatus&, const FsStatus&) = default;
};

template <class T>
struct FsResult {
    T value{};
    FsStatus status;

    bool ok() const { return status.ok(); }
};

inline FsStatus Fail(FsError error, int osError = 0) {
    return {error, osError};
}
// Maps an errno value to its reason.
FsStatus FromErrno(int osError);
// Length and NUL check of a path text about to reach the system.
FsStatus CheckPath(std::string_view path);
std::string_view FsErrorName(FsError error);

}  // namespace zv::dosfs
