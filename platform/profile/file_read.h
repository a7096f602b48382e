// Reading a profile file whole, once, up to a fixed size.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "platform/profile/file_location.h"
#include "platform/profile/unique_fd.h"

namespace zv {

enum class ReadResult {
    Ok,
    Missing,
    ForeignLink,      // another user's link leads to it
    NotARegularFile,  // a FIFO, a device, a directory: never waited on
    TooLarge,         // above kMaxProfileBytes, or a pseudo-file that has no end
    Failed,
};

// Far above any file this program writes (about 4.5 KiB at most: a directory of 4095 bytes and
// fourteen short keys) or a person would keep, and small enough that even a file of nothing but
// line breaks is read, parsed and written back without a delay anyone notices. No save writes
// a larger file, which no start could read again.
inline constexpr std::size_t kMaxProfileBytes = std::size_t{256} << 10;

struct FileText {
    ReadResult result = ReadResult::Failed;
    std::string text;
    // Of the file read, for an Ok result: what its replacement takes over.
    struct stat status {};
    UniqueFd file;
};

// The file at at, read without following a link its name may have become since the lookup.
FileText ReadFileText(const FileLocation& at);

}  // namespace zv
