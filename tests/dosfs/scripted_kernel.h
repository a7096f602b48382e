// Kernel calls with a scripted file-system type, scripted FAT and attribute-word answers, and a
// stamp write that reaches the real file unless told to keep another instant or none.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosfs/kernel_calls.h"

namespace zv::test {

// File-system types as fstatfs gives them.
inline constexpr long kExt4 = 0xEF53;
inline constexpr long kVfat = 0x4d44;
inline constexpr long kExfat = 0x2011BAB0;
inline constexpr long kNtfs3 = 0x5346544e;
inline constexpr long kFuse = 0x65735546;
inline constexpr long kCifs = 0xFF534D42;
inline constexpr long kSmb2 = 0xFE534D42;

class ScriptedKernel : public dosfs::KernelCalls {
  public:
    long type = kExt4;
    mutable int typeQueries = 0;
    int getError = ENOTTY;  // of the FAT ioctls
    std::uint32_t attributes = 0;
    int setError = 0;
    mutable int sets = 0;
    mutable std::uint32_t attributesSet = 0;
    std::map<std::string, dosfs::XattrWord> words;  // a name not here answers ENODATA
    int wordGetError = 0;
    int wordSetError = 0;
    mutable std::vector<std::pair<std::string, dosfs::XattrWord>> wordsSet;
    bool ignoreTimes = false;
    std::optional<timespec> keepTime;  // the file system keeps this instead of the written one
    mutable int timeWrites = 0;
    bool modesThroughPin = true;  // false: a kernel before fchmodat2, which takes an open file only
    mutable int modeWrites = 0;
    bool dropModes = false;  // a driver whose mask drops the mode, answering success

    int FileSystemType(int, long& out) const override {
        ++typeQueries;
        out = type;
        return 0;
    }
    int GetXattrWord(int, const char* name, dosfs::XattrWord& out) const override {
        const auto found = words.find(name);
        if (found == words.end()) {
            return ENODATA;
        }
        out = found->second;
        return wordGetError;
    }
    int SetXattrWord(int, const char* name, const dosfs::XattrWord& value) const override {
        wordsSet.emplace_back(name, value);
        return wordSetError;
    }
    int GetFatAttributes(int, std::uint32_t& out) const override {
        out = attributes;
        return getError;
    }
    int SetFatAttributes(int, std::uint32_t value) const override {
        ++sets;
        attributesSet = value;
        return setError;
    }
    int SetTimes(int fd, const timespec (&times)[2]) const override {
        ++timeWrites;
        if (ignoreTimes) {
            return 0;
        }
        if (keepTime) {
            const timespec kept[2] = {{0, UTIME_OMIT}, *keepTime};
            return dosfs::SystemKernelCalls().SetTimes(fd, kept);
        }
        return dosfs::SystemKernelCalls().SetTimes(fd, times);
    }
    int SetMode(int fd, mode_t mode) const override {
        ++modeWrites;
        if (dropModes) {
            return 0;
        }
        if (modesThroughPin) {
            return dosfs::SystemKernelCalls().SetMode(fd, mode);
        }
        if ((::fcntl(fd, F_GETFL) & O_PATH) != 0) {
            return EBADF;
        }
        return ::fchmod(fd, mode) == 0 ? 0 : errno;
    }
};

}  // namespace zv::test
