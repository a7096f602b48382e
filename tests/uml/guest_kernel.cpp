// Asking the guest's kernel for its file systems and mounting images through mount(8).
#include "tests/uml/guest_kernel.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/run_tool.h"

namespace zv::test {

// Gives file system tests their sample files, disk images and mounts. FileSystemUnavailable tells
// whether a type can be mounted here, MakeFileSystemImage formats an image file, and LoopMount
// keeps it mounted for the length of a scope. Sync flushes a mounted file system, and ImageBytes
// reads an image file whole. EveryCombination supplies one file name for each of the 16 sets of
// four attribute bits.
std::vector<NamedWord> EveryCombination() {
    constexpr std::uint32_t kBits[] = {dos_bit::kReadOnly, dos_bit::kHidden, dos_bit::kSystem,
                                       dos_bit::kArchive};
    std::vector<NamedWord> files;
    for (unsigned i = 0; i < 16; ++i) {
        std::uint32_t word = 0;
        for (unsigned bit = 0; bit < 4; ++bit) {
            // Each bit of i picks one attribute: i = 5, binary 0101, gives read-only and system.
            if ((i & (1u << bit)) != 0) {
                word |= kBits[bit];
            }
        }
        // Numbers 0, 5, 10 and 15 get a leading dot, so 5 becomes ".f05" and 12 becomes "f12".
        std::string name = i % 5 == 0 ? ".f" : "f";
        name += std::to_string(i / 10) + std::to_string(i % 10);
        files.push_back({name, word});
    }
    return files;
}

void MakeFileSystemImage(const std::string& image, off_t size, std::vector<std::string> mkfs) {
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, size) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!sized) {
        throw std::runtime_error("cannot make the image file " + image);
    }
    mkfs.push_back(image);
    std::string output;
    // An empty result differs from 0 too, so a tool that could not be run also throws.
    if (RunTool(mkfs, &output) != 0) {
        throw std::runtime_error(mkfs.front() + " failed: " + output);
    }
}

std::string ImageBytes(const std::string& path) {
    // Opened at the end so that tellg gives the size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::string FileSystemUnavailable(const std::string& type) {
    std::ifstream list("/proc/filesystems");
    for (std::string line; std::getline(list, line);) {
        const std::size_t tab = line.rfind('\t');
        // The type follows the last tab, whether or not "nodev" stands before it.
        if (line.substr(tab == std::string::npos ? 0 : tab + 1) == type) {
            return ::geteuid() == 0 ? "" : "mounting " + type + " needs root";
        }
    }
    return "this kernel has no " + type +
           " driver; CTest runs the suite inside user-mode Linux (tests/uml/uml_run.sh) or a "
           "virtual machine (tests/vm/vm_run.sh)";
}

LoopMount::LoopMount(const std::string& type, const std::string& image,
                     const std::string& directory, const std::string& options)
    : directory_(directory) {
    std::string output;
    const std::string all = options.empty() ? "loop" : "loop," + options;
    // A throw here leaves the object unconstructed, so the destructor does not try to unmount.
    if (RunTool({"mount", "-t", type, "-o", all, image, directory}, &output) != 0) {
        throw std::runtime_error("mount -t " + type + " -o " + all + " failed: " + output);
    }
}

LoopMount::~LoopMount() {
    // mount(8) set the loop device to go with the last unmount.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // EINVAL and ENOENT mean that nothing is mounted there any more. Other errors, such as a
        // busy mount, are retried for about 5 seconds before the mount is detached lazily.
        if (::umount2(directory_.c_str(), 0) == 0 || errno == EINVAL || errno == ENOENT) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::umount2(directory_.c_str(), MNT_DETACH);
}

void LoopMount::Sync() const {
    const int fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs writes out the whole file system that holds the directory, not just the directory.
    if (fd < 0 || ::syncfs(fd) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot sync " + directory_);
    }
    ::close(fd);
}

}  // namespace zv::test
