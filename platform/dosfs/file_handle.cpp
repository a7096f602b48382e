// Pinning, attribute clearing and stamp writing through one path descriptor per file.
#include "platform/dosfs/file_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/dosfs/dos_attributes.h"

namespace zv::dosfs {
namespace {

// A pin opens nothing: no FIFO is joined, no device woken, no terminal taken.
constexpr int kPinFlags = O_PATH | O_CLOEXEC;
// The real open of a pinned regular file.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool SameInstant(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

FileHandle::~FileHandle() {
    Close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : pin_(std::exchange(other.pin_, -1)),
      opened_(std::exchange(other.opened_, -1)),
      status_(other.status_),
      stamp_(other.stamp_),
      statusReadBack_(other.statusReadBack_),
      kind_(other.kind_),
      kernel_(other.kernel_),
      times_(other.times_) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        pin_ = std::exchange(other.pin_, -1);
        opened_ = std::exchange(other.opened_, -1);
        status_ = other.status_;
        stamp_ = other.stamp_;
        statusReadBack_ = other.statusReadBack_;
        kind_ = other.kind_;
        kernel_ = other.kernel_;
        times_ = other.times_;
    }
    return *this;
}

void FileHandle::Close() {
    if (opened_ >= 0) {
        ::close(opened_);
        opened_ = -1;
    }
    if (pin_ >= 0) {
        ::close(pin_);
        pin_ = -1;
    }
}

FsResult<FileHandle> FileHandle::Adopt(int pin, const KernelCalls& kernel, FileSystem fileSystem,
                                       LocalTimeCache* times) {
    // Built where it is returned: a handle is large enough for its moves to count in a run.
    FsResult<FileHandle> result;
    if (pin < 0) {
        result.status = FromErrno(errno);
        return result;
    }
    FileHandle& handle = result.value;
    handle.pin_ = pin;
    handle.kernel_ = &kernel;
    handle.times_ = times;
    if (::fstat(pin, &handle.status_) != 0) {
        result.status = FromErrno(errno);
    } else if (!S_ISREG(handle.status_.st_mode)) {
        result.status = Fail(FsError::NotARegularFile);
    } else {
        const uid_t user =
            fileSystem.user != FileSystem::kUnknownUser ? fileSystem.user : ::geteuid();
        result.status = handle.CheckReadable(user);
    }
    if (!result.ok()) {
        handle.Close();
        return result;
    }
    handle.stamp_ = handle.Pack(handle.status_.st_mtim);
    // The directory's answer serves every file on its device, which spares each a call; any
    // other file's is sought when first needed, so that a mere probe costs none.
    if (fileSystem.device == handle.status_.st_dev) {
        handle.kind_ = fileSystem.kind;
    }
    return result;
}

// What opening the file for reading would answer. The owner's read bit settles it for the owner;
// anyone else asks the kernel, and where it cannot be asked about a pin the file is opened.
FsStatus FileHandle::CheckReadable(uid_t user) {
    if (status_.st_uid == user && (status_.st_mode & S_IRUSR) != 0) {
        return {};
    }
    if (::faccessat(pin_, "", R_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return FromErrno(errno);
    }
    return Opened().status;
}

// The pinned file itself, opened through its descriptor's entry in /proc: never another file
// that has taken its name since.
FsResult<int> FileHandle::Opened() {
    if (opened_ < 0) {
        char path[32];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", pin_);
        opened_ = ::open(path, kOpenFlags);
        if (opened_ < 0) {
            return {-1, FromErrno(errno)};
        }
    }
    return {opened_, {}};
}

// Through the pin where the kernel takes one, else through the opened file, which a kernel
// before Linux 5.8 (times) or 6.6 (the mode) needs.
template <class Call>
FsStatus FileHandle::ThroughPin(const Call& call) {
    int error = call(pin_);
    if (error == EBADF) {
        const FsResult<int> fd = Opened();
        if (!fd.ok()) {
            return fd.status;
        }
        error = call(fd.value);
    }
    return error == 0 ? FsStatus{} : FromErrno(error);
}

FsKind FileHandle::fsKind() {
    if (kind_ == FsKind::Unknown && pin_ >= 0) {
        kind_ = FsKindOf(pin_, *kernel_);
    }
    return kind_;
}

FsResult<FileHandle> FileHandle::Open(std::string_view path, const KernelCalls& kernel) {
    if (FsStatus status = CheckPath(path); !status.ok()) {
        return {{}, status};
    }
    const std::string text(path);
    return Adopt(::open(text.c_str(), kPinFlags), kernel, {}, nullptr);
}

FsResult<FileHandle> FileHandle::OpenAt(int dirFd, const char* name, FileSystem fileSystem,
                                        const KernelCalls& kernel, LocalTimeCache* times) {
    return Adopt(::openat(dirFd, name, kPinFlags | O_NOFOLLOW), kernel, fileSystem, times);
}

bool FileHandle::HasName() const {
    if (pin_ < 0) {
        return false;
    }
    if (statusReadBack_) {
        return status_.st_nlink > 0;
    }
    struct stat now {};
    return ::fstat(pin_, &now) == 0 && now.st_nlink > 0;
}

bool FileHandle::IsNamedBy(std::string_view path) const {
    if (pin_ < 0 || !CheckPath(path).ok()) {
        return false;
    }
    const std::string text(path);
    struct stat named {};
    return ::stat(text.c_str(), &named) == 0 && named.st_dev == status_.st_dev &&
           named.st_ino == status_.st_ino && HasName();
}

FsStatus FileHandle::ReadStatus() {
    if (::fstat(pin_, &status_) != 0) {
        stamp_.reset();
        statusReadBack_ = false;
        return FromErrno(errno);
    }
    statusReadBack_ = true;
    return {};
}

FsResult<DosBits> FileHandle::ClearDosBits() {
    const FsKind kind = fsKind();
    if (kind == FsKind::Plain) {
        return {DosBits::NotOffered, {}};
    }
    // The FAT ioctls take only an open file; the attribute words are read through the pin, so
    // that a file whose bits are clear is never opened.
    const bool ioctls = kind == FsKind::Fat || kind == FsKind::ExFat;
    const FsResult<int> fd = ioctls ? Opened() : FsResult<int>{pin_, {}};
    if (!fd.ok()) {
        return {DosBits::NotOffered, fd.status};
    }
    const FsResult<DosClearing> cleared = ClearDosAttributes(fd.value, kind, *kernel_);
    if (!cleared.ok() || cleared.value.outcome != DosBits::Cleared) {
        return {cleared.value.outcome, cleared.status};
    }
    // A driver may turn a cleared read-only bit into write bits of the mode. The SMB client sets
    // the other bits with the times left as they are and the mode untouched, and reading the
    // file back there is a round trip of its own.
    const bool share = kind == FsKind::Smb || kind == FsKind::SmbLegacy;
    if (share && (cleared.value.bits & dos::kReadOnly) == 0) {
        return {DosBits::Cleared, {}};
    }
    if (FsStatus status = ReadStatus(); !status.ok()) {
        return {DosBits::Cleared, status};
    }
    stamp_ = Pack(status_.st_mtim);
    return {DosBits::Cleared, {}};
}

FsStatus FileHandle::ClearAttributes() {
    const FsResult<DosBits> dosBits = ClearDosBits();
    if (!dosBits.ok()) {
        return dosBits.status;
    }
    if ((status_.st_mode & S_IWUSR) != 0) {
        return {};  // a needless chmod could drop the setgid bit
    }
    // exFAT keeps read-only in the file's entry beside the mode. A driver without the attribute
    // calls (Linux 6.1) shows it as the missing write bit and takes a chmod that adds it, but
    // writes the entry with the bit still set: the volume mounted again shows the file read-only.
    if (fsKind() == FsKind::ExFat && dosBits.value == DosBits::NotOffered) {
        return Fail(FsError::AccessDenied, ENOTTY);
    }
    const mode_t mode = (status_.st_mode & 07777) | S_IWUSR;
    if (FsStatus status = ThroughPin([&](int fd) { return kernel_->SetMode(fd, mode); });
        !status.ok()) {
        return status;
    }
    // vfat and exFAT drop a mode their masks do not allow, and answer success.
    if (FsStatus status = ReadStatus(); !status.ok()) {
        return status;
    }
    if ((status_.st_mode & S_IWUSR) == 0) {
        return Fail(FsError::AccessDenied, EPERM);
    }
    return {};
}

std::optional<DosStamp> FileHandle::Pack(const timespec& instant) {
    return times_ != nullptr ? times_->Pack(instant) : PackLocalTime(instant);
}

FsResult<timespec> FileHandle::Resolve(DosStamp read, DosStamp wanted) {
    return times_ != nullptr ? times_->Resolve(status_.st_mtim, read, wanted)
                             : ResolveLocalTime(status_.st_mtim, read, wanted);
}

FsStatus FileHandle::WriteTimes(const timespec& instant) {
    const timespec times[2] = {{0, UTIME_OMIT}, instant};
    return ThroughPin([&](int fd) { return kernel_->SetTimes(fd, times); });
}

FsStatus FileHandle::SetStamp(DosStamp stamp) {
    const FsResult<DosStamp> read = GetStamp();
    if (!read.ok()) {
        return read.status;
    }
    if (read.value == stamp) {
        return {};
    }
    const FsResult<timespec> instant = Resolve(read.value, stamp);
    if (!instant.ok()) {
        return instant.status;
    }
    if (FsStatus status = WriteTimes(instant.value); !status.ok()) {
        return status;
    }
    if (FsStatus status = ReadStatus(); !status.ok()) {
        return status;
    }
    // The instant written shows the words wanted, so only another instant needs converting.
    stamp_ = SameInstant(status_.st_mtim, instant.value) ? std::optional<DosStamp>(stamp)
                                                         : Pack(status_.st_mtim);
    const FsResult<DosStamp> written = GetStamp();
    if (!written.ok()) {
        return written.status;
    }
    const bool kept =
        written.value == stamp && KeepsWrittenTime(fsKind(), instant.value, status_.st_mtim);
    return kept ? FsStatus{} : Fail(FsError::WriteIgnored);
}

FsStatus ProbeFile(std::string_view path) {
    return FileHandle::Open(path).status;
}

FsStatus SetNormalAttributes(std::string_view path, const KernelCalls& kernel) {
    FsResult<FileHandle> file = FileHandle::Open(path, kernel);
    return file.ok() ? file.value.ClearAttributes() : file.status;
}

}  // namespace zv::dosfs
