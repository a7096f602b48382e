// Telling the file systems with DOS attributes apart by their type and by what they answer.
#include "platform/dosfs/fs_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/dosfs/dos_attributes.h"

namespace zv::dosfs {
namespace {

// The f_type values fstatfs gives, as the kernel defines them.
constexpr std::uint32_t kMsdosMagic = 0x4d44;
constexpr std::uint32_t kExfatMagic = 0x2011BAB0;
constexpr std::uint32_t kNtfsMagic = 0x5346544e;
constexpr std::uint32_t kFuseMagic = 0x65735546;
constexpr std::uint32_t kCifsMagic = 0xFF534D42;
constexpr std::uint32_t kSmb2Magic = 0xFE534D42;

bool Answers(int fd, const char* name, const KernelCalls& kernel) {
    XattrWord value{};
    return kernel.GetXattrWord(fd, name, value) == 0;
}

// FUSE says nothing of what it serves: an NTFS driver is known by the word only it offers.
FsKind NtfsOrPlain(int fd, const KernelCalls& kernel) {
    return Answers(fd, kNtfsAttributeName, kernel) ? FsKind::Ntfs : FsKind::Plain;
}

FsKind SmbOrPlain(int fd, const KernelCalls& kernel) {
    if (Answers(fd, kSmbAttributeName, kernel)) {
        return FsKind::Smb;
    }
    return Answers(fd, kCifsAttributeName, kernel) ? FsKind::SmbLegacy : FsKind::Plain;
}

}  // namespace

FsKind FsKindOf(int fd, const KernelCalls& kernel) {
    long type = 0;
    if (kernel.FileSystemType(fd, type) != 0) {
        return FsKind::Plain;
    }
    switch (static_cast<std::uint32_t>(type)) {
        case kMsdosMagic:
            return FsKind::Fat;
        case kExfatMagic:
            return FsKind::ExFat;
        case kNtfsMagic:
        case kFuseMagic:
            return NtfsOrPlain(fd, kernel);
        case kCifsMagic:
        case kSmb2Magic:
            return SmbOrPlain(fd, kernel);
        default:
            return FsKind::Plain;
    }
}

FileSystem FileSystemOf(int dirFd, const KernelCalls& kernel) {
    struct stat status {};
    if (::fstat(dirFd, &status) != 0) {
        return {};
    }
    return {status.st_dev, FsKindOf(dirFd, kernel), ::geteuid()};
}

bool KeepsWrittenTime(FsKind kind, const timespec& written, const timespec& read) {
    constexpr long kExfatUnit = 10'000'000;
    constexpr long kNtfsUnit = 100;
    timespec cut = written;
    switch (kind) {
        case FsKind::Fat:
            // Two seconds of local time are two seconds since the epoch: zones are whole minutes.
            cut = {written.tv_sec & ~static_cast<time_t>(1), 0};
            break;
        case FsKind::ExFat:
            cut.tv_nsec -= written.tv_nsec % kExfatUnit;
            break;
        case FsKind::Ntfs:
            cut.tv_nsec -= written.tv_nsec % kNtfsUnit;
            break;
        default:
            return true;  // a server's or an unknown file system's unit: the words decide
    }
    const auto same = [&read](const timespec& instant) {
        return read.tv_sec == instant.tv_sec && read.tv_nsec == instant.tv_nsec;
    };
    return same(written) || same(cut);
}

}  // namespace zv::dosfs
