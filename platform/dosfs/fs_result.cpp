// Mapping of system errors onto the reasons the file services report.
#include "platform/dosfs/fs_result.h"

#include <cerrno>

namespace zv::dosfs {

// Zero maps to success, so callers must pass the errno of the failed call before another call can
// alter it. The original number travels along in osError, which still tells apart the errors that
// share a reason.
FsStatus FromErrno(int osError) {
    switch (osError) {
        case 0:
            return {};
        case ENOENT:
        case ENOTDIR:
            return Fail(FsError::NotFound, osError);
        // These come from opening something unsuitable: a directory for writing, a link refused by
        // O_NOFOLLOW or a loop of links, a socket, or a device without a driver.
        case EISDIR:
        case ELOOP:
        case ENXIO:
        case ENODEV:
            return Fail(FsError::NotARegularFile, osError);
        case EACCES:
        case EPERM:
        case ETXTBSY:
            return Fail(FsError::AccessDenied, osError);
        case EROFS:
            return Fail(FsError::ReadOnlyFileSystem, osError);
        case ENAMETOOLONG:
            return Fail(FsError::PathTooLong, osError);
        case EOVERFLOW:
            return Fail(FsError::NotRepresentable, osError);
        default:
            return Fail(FsError::IoError, osError);
    }
}

// Needs no terminator in the text, since only the view's own size counts. Failures found here
// carry osError 0, as no system call was made.
FsStatus CheckPath(std::string_view path) {
    if (path.size() > kMaxPathLength) {
        return Fail(FsError::PathTooLong);
    }
    // A NUL inside would end the C string early, so "a\0b" would reach the system as "a" and name
    // another file.
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return Fail(FsError::BadPath);
    }
    return {};
}

// The views point at string literals and stay valid for the whole run.
std::string_view FsErrorName(FsError error) {
    switch (error) {
        case FsError::None:
            return "None";
        case FsError::NoMoreFiles:
            return "NoMoreFiles";
        case FsError::NotFound:
            return "NotFound";
        case FsError::NotARegularFile:
            return "NotARegularFile";
        case FsError::AccessDenied:
            return "AccessDenied";
        case FsError::ReadOnlyFileSystem:
            return "ReadOnlyFileSystem";
        case FsError::PathTooLong:
            return "PathTooLong";
        case FsError::BadPath:
            return "BadPath";
        case FsError::NotRepresentable:
            return "NotRepresentable";
        case FsError::WriteIgnored:
            return "WriteIgnored";
        case FsError::IoError:
            return "IoError";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

}  // namespace zv::dosfs
