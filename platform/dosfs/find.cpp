// Directory listing with DOS pattern matching and attribute masks.
#include "platform/dosfs/find.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zv::dosfs {
namespace {

// Only the bytes 'a' to 'z' change, whatever the locale, so accented letters and other non-ASCII
// bytes have to match exactly.
char Fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Scans once and, on a mismatch, goes back only to the latest star, letting it take one more byte.
// With "A*C" and "abcxc" the star first takes "b", C meets the first "c", then the leftover "xc"
// sends the scan back until the star holds "bcx" and C meets the last "c".
bool GlobMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end may stand for nothing: "AB*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
    if (GlobMatch(pattern, name)) {
        return true;
    }
    // "NAME.*" also stands for "NAME" without an extension.
    if (pattern.size() >= 2 && pattern.ends_with(".*") &&
        name.find('.') == std::string_view::npos) {
        // The name has no dot here; without that condition "*B.*" would match "a.b" through the
        // shortened "*B".
        return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

DirectoryFind::~DirectoryFind() {
    Close();
}

// closedir also closes the descriptor that DirectoryFd() handed out. Name() and fileSystem() keep
// their values.
void DirectoryFind::Close() {
    if (dir_ != nullptr) {
        ::closedir(dir_);
        dir_ = nullptr;
    }
}

int DirectoryFind::DirectoryFd() const {
    return dir_ != nullptr ? ::dirfd(dir_) : -1;
}

FsStatus DirectoryFind::First(std::string_view pattern, unsigned mask) {
    Close();
    name_.clear();
    if (FsStatus status = CheckPath(pattern); !status.ok()) {
        return status;
    }
    const std::size_t slash = pattern.rfind('/');
    std::string directory = ".";
    if (slash != std::string_view::npos) {
        directory = slash == 0 ? std::string("/") : std::string(pattern.substr(0, slash));
        namePattern_ = std::string(pattern.substr(slash + 1));
    } else {
        namePattern_ = std::string(pattern);
    }
    mask_ = mask;
    matchesAll_ = namePattern_ == "*.*" || namePattern_ == "*";
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return FromErrno(errno);
    }
    dir_ = ::fdopendir(fd);
    if (dir_ == nullptr) {
        // fdopendir takes over the descriptor only on success, so it is closed here, with errno
        // saved before close can change it.
        const int error = errno;
        ::close(fd);
        return FromErrno(error);
    }
    // Must come before Next(), which closes the directory, and fd with it, when nothing matches.
    fileSystem_ = FileSystemOf(fd);
    return Next();
}

FsStatus DirectoryFind::Next() {
    if (dir_ == nullptr) {
        return Fail(FsError::NoMoreFiles);
    }
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir_);
        if (entry == nullptr) {
            const int error = errno;
            Close();
            return error == 0 ? Fail(FsError::NoMoreFiles) : FromErrno(error);
        }
        if (Matches(*entry)) {
            // Copied because the entry's storage may be reused by the next readdir and goes with
            // closedir.
            name_ = entry->d_name;
            return {};
        }
    }
}

bool DirectoryFind::Matches(const dirent& entry) const {
    if (IsDotEntry(entry.d_name)) {
        return false;
    }
    if (entry.d_name[0] == '.' && (mask_ & attr::kHidden) == 0) {
        return false;
    }
    unsigned char type = entry.d_type;
    // Some file systems leave the type out of the listing, so it is asked for without following a
    // link.
    if (type == DT_UNKNOWN) {
        struct stat status {};
        if (::fstatat(::dirfd(dir_), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return false;  // gone since it was listed
        }
        // DT_LNK stands here for whatever is neither file nor directory, all of it refused below.
        type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_LNK;
    }
    const bool wanted = type == DT_REG || (type == DT_DIR && (mask_ & attr::kDirectory) != 0);
    return wanted && (matchesAll_ || MatchesDosPattern(namePattern_, entry.d_name));
}

}  // namespace zv::dosfs
