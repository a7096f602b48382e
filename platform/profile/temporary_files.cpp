// Marked names, a lock held by the writer while it lives, and a sweep that takes only those.
#include "platform/profile/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace zv {
namespace {

constexpr std::string_view kMark = ".zarvelin-save-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kDigits = 16;

std::string RandomName() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string name(kMark);
    for (std::size_t i = 0; i < kDigits; ++i) {
        name += kHex[random() % 16];
    }
    return name += kSuffix;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// This user's plain file under the name, not locked by a save that still runs.
void RemoveIfLeft(int directory, const char* name) {
    struct stat named {};
    if (::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid()) {
        return;
    }
    const UniqueFd fd(
        ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !SameFile(named, opened) ||
        ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return;  // a writer holds it, or the file system keeps no locks to tell
    }
    struct stat still {};
    if (::fstatat(directory, name, &still, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(still, opened)) {
        ::unlinkat(directory, name, 0);
    }
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kMark.size() + kDigits + kSuffix.size() || !name.starts_with(kMark) ||
        !name.ends_with(kSuffix)) {
        return false;
    }
    return name.substr(kMark.size(), kDigits).find_first_not_of("0123456789abcdef") ==
           std::string_view::npos;
}

TemporaryFile CreateTemporary(int directory, mode_t mode) {
    TemporaryFile out;
    for (int attempt = 0; attempt < 100; ++attempt) {
        out.name = RandomName();
        out.fd.Reset(::openat(directory, out.name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (out.fd.valid() || errno != EEXIST) {
            break;
        }
    }
    // Locked as soon as it exists, so a sweep can tell it from a killed save's.
    if (out.fd.valid()) {
        ::flock(out.fd.get(), LOCK_EX | LOCK_NB);
    }
    return out;
}

void RemoveLeftTemporaries(int directory) {
    const int listFd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (IsTemporaryName(entry->d_name)) {
            RemoveIfLeft(directory, entry->d_name);
        }
    }
    ::closedir(dir);
}

}  // namespace zv
