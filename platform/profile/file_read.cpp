// The bounded read: the size the file claims is checked first, the bytes it gives as well.
#include "platform/profile/file_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zv {
namespace {

// A link loop and an unreachable directory both become Failed, so a missing folder on the way is
// not reported as Missing; that result is left to a file absent from a directory that was reached.
ReadResult FromFault(LocateFault fault) {
    switch (fault) {
        case LocateFault::None:
            return ReadResult::Ok;
        case LocateFault::ForeignLink:
            return ReadResult::ForeignLink;
        case LocateFault::LinkLoop:
        case LocateFault::Unreachable:
            break;
    }
    return ReadResult::Failed;
}

}  // namespace

// The result starts as Failed, so the returns below that set none report a failure.
FileText ReadFileText(const FileLocation& at) {
    FileText out;
    if (at.fault != LocateFault::None) {
        out.result = FromFault(at.fault);
        return out;
    }
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open before its type can be
    // checked. A link now under the name makes the open fail, which gives Failed.
    out.file.Reset(::openat(at.directory.get(), at.name.c_str(),
                            O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    const int fd = out.file.get();
    if (fd < 0) {
        out.result = errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
        return out;
    }
    if (::fstat(fd, &out.status) != 0) {
        return out;
    }
    if (!S_ISREG(out.status.st_mode)) {
        out.result = ReadResult::NotARegularFile;
        return out;
    }
    // A sparse file is refused unread; a /proc file claims no size and is cut off in the read.
    if (out.status.st_size < 0 || static_cast<std::size_t>(out.status.st_size) > kMaxProfileBytes) {
        out.result = ReadResult::TooLarge;
        return out;
    }
    out.text.reserve(static_cast<std::size_t>(out.status.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Text read so far is dropped, so a partial file never passes for a short one.
        if (n < 0) {
            out.text.clear();
            return out;
        }
        if (n == 0) {
            break;
        }
        // Tested before the append, so text never outgrows the limit: 262144 bytes in all are
        // accepted, one more is TooLarge, even if the file grew after fstat.
        if (out.text.size() + static_cast<std::size_t>(n) > kMaxProfileBytes) {
            out.text.clear();
            out.result = ReadResult::TooLarge;
            return out;
        }
        out.text.append(buffer, static_cast<std::size_t>(n));
    }
    out.result = ReadResult::Ok;
    return out;
}

}  // namespace zv
