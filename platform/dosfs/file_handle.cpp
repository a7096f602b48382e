// Opening, attribute clearing and stamp writing through one descriptor per file.
#include "platform/dosfs/file_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/dosfs/dos_attributes.h"

namespace zv::dosfs {
namespace {

// Never blocks on a FIFO or device, never becomes a controlling terminal.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

FileHandle::~FileHandle() {
    Close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      status_(other.status_),
      stamp_(other.stamp_),
      statusReadBack_(other.statusReadBack_),
      kind_(other.kind_),
      kernel_(other.kernel_) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        status_ = other.status_;
        stamp_ = other.stamp_;
        statusReadBack_ = other.statusReadBack_;
        kind_ = other.kind_;
        kernel_ = other.kernel_;
    }
    return *this;
}

void FileHandle::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FsResult<FileHandle> FileHandle::Adopt(int fd, const KernelCalls& kernel, FileSystem fileSystem) {
    if (fd < 0) {
        return {{}, FromErrno(errno)};
    }
    FileHandle handle(fd, kernel);
    if (::fstat(fd, &handle.status_) != 0) {
        return {{}, FromErrno(errno)};
    }
    if (!S_ISREG(handle.status_.st_mode)) {
        return {{}, Fail(FsError::NotARegularFile)};
    }
    handle.stamp_ = PackLocalTime(handle.status_.st_mtim);
    // The directory's answer serves every file on its device, which spares each a call; any
    // other file's is sought when first needed, so that a mere probe costs none.
    if (fileSystem.device == handle.status_.st_dev) {
        handle.kind_ = fileSystem.kind;
    }
    return {std::move(handle), {}};
}

FsKind FileHandle::fsKind() {
    if (kind_ == FsKind::Unknown && fd_ >= 0) {
        kind_ = FsKindOf(fd_, *kernel_);
    }
    return kind_;
}

FsResult<FileHandle> FileHandle::Open(std::string_view path, const KernelCalls& kernel) {
    if (FsStatus status = CheckPath(path); !status.ok()) {
        return {{}, status};
    }
    const std::string text(path);
    return Adopt(::open(text.c_str(), kOpenFlags), kernel, {});
}

FsResult<FileHandle> FileHandle::OpenAt(int dirFd, const char* name, FileSystem fileSystem,
                                        const KernelCalls& kernel) {
    return Adopt(::openat(dirFd, name, kOpenFlags | O_NOFOLLOW), kernel, fileSystem);
}

bool FileHandle::HasName() const {
    if (fd_ < 0) {
        return false;
    }
    if (statusReadBack_) {
        return status_.st_nlink > 0;
    }
    struct stat now {};
    return ::fstat(fd_, &now) == 0 && now.st_nlink > 0;
}

FsStatus FileHandle::ClearDosBits() {
    const FsResult<bool> cleared = ClearDosAttributes(fd_, fsKind(), *kernel_);
    if (!cleared.ok() || !cleared.value) {
        return cleared.status;
    }
    // A driver may turn a cleared read-only bit into write bits of the mode.
    if (::fstat(fd_, &status_) != 0) {
        return FromErrno(errno);
    }
    stamp_ = PackLocalTime(status_.st_mtim);
    return {};
}

FsStatus FileHandle::ClearAttributes() {
    if (FsStatus status = ClearDosBits(); !status.ok()) {
        return status;
    }
    if ((status_.st_mode & S_IWUSR) != 0) {
        return {};  // a needless chmod could drop the setgid bit
    }
    const mode_t mode = (status_.st_mode & 07777) | S_IWUSR;
    if (::fchmod(fd_, mode) != 0) {
        return FromErrno(errno);
    }
    status_.st_mode = (status_.st_mode & ~07777) | mode;
    return {};
}

FsResult<DosStamp> FileHandle::GetStamp() const {
    if (fd_ < 0) {
        return {{}, Fail(FsError::BadPath)};
    }
    if (!stamp_) {
        return {{}, Fail(FsError::NotRepresentable)};
    }
    return {*stamp_, {}};
}

FsResult<DosStamp> FileHandle::ReadStamp() {
    if (fd_ < 0) {
        return {{}, Fail(FsError::BadPath)};
    }
    if (::fstat(fd_, &status_) != 0) {
        stamp_.reset();
        statusReadBack_ = false;
        return {{}, FromErrno(errno)};
    }
    statusReadBack_ = true;
    stamp_ = PackLocalTime(status_.st_mtim);
    return GetStamp();
}

FsStatus FileHandle::SetStamp(DosStamp stamp) {
    const FsResult<DosStamp> read = GetStamp();
    if (!read.ok()) {
        return read.status;
    }
    if (read.value == stamp) {
        return {};
    }
    const FsResult<timespec> instant = ResolveLocalTime(status_.st_mtim, read.value, stamp);
    if (!instant.ok()) {
        return instant.status;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, instant.value};
    if (int error = kernel_->SetTimes(fd_, times); error != 0) {
        return FromErrno(error);
    }
    if (::fstat(fd_, &status_) != 0) {
        stamp_.reset();
        statusReadBack_ = false;
        return FromErrno(errno);
    }
    statusReadBack_ = true;
    stamp_ = PackLocalTime(status_.st_mtim);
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
