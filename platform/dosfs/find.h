// Find first and find next: the entries of one directory that match a DOS pattern and mask.
#pragma once

#include <dirent.h>

#include <string>
#include <string_view>

#include "platform/dosfs/fs_kind.h"
#include "platform/dosfs/fs_result.h"

namespace zv::dosfs {

// Search attribute mask. Plain files always match, read-only ones too; a leading dot stands for
// hidden; links, devices, FIFOs and sockets never match.
namespace attr {
inline constexpr unsigned kReadOnly = 0x01;
inline constexpr unsigned kHidden = 0x02;
inline constexpr unsigned kSystem = 0x04;
inline constexpr unsigned kDirectory = 0x10;
}  // namespace attr

// DOS wildcards: '*' any run, '?' one character, ASCII letters without regard to case, and a
// pattern ending in ".*" also matches a name without a dot, so "*.*" matches every name.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

class DirectoryFind {
  public:
    DirectoryFind() = default;
    ~DirectoryFind();
    DirectoryFind(const DirectoryFind&) = delete;
    DirectoryFind& operator=(const DirectoryFind&) = delete;

    // Lists the directory part of pattern (up to its last '/', else the current directory) in
    // the order the file system gives. Success with the first match in Name(); NoMoreFiles when
    // nothing matches; NotFound for a missing directory; other reasons for other failures.
    FsStatus First(std::string_view pattern, unsigned mask);
    // The next match; NoMoreFiles at the end, another reason on a listing error.
    FsStatus Next();

    const std::string& Name() const { return name_; }
    // The listed directory, for *at calls on the found names, until the listing ends.
    int DirectoryFd() const;
    // For opening the found names: the listed directory's file system.
    FileSystem fileSystem() const { return fileSystem_; }

  private:
    bool Matches(const dirent& entry) const;
    void Close();

    DIR* dir_ = nullptr;
    std::string namePattern_;
    bool matchesAll_ = false;  // the pattern matches every name, so no name need be matched
    unsigned mask_ = 0;
    std::string name_;
    FileSystem fileSystem_;
};

}  // namespace zv::dosfs
