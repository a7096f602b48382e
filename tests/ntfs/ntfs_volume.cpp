// Making, mounting and unmounting the test volume, and reading attributes with getfattr.
#include "tests/ntfs/ntfs_volume.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zv::test {
namespace {

constexpr const char* kAttributeName = "system.ntfs_attrib_be";

std::optional<std::string> FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "";
    directories += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::istringstream list(directories);
    for (std::string directory; std::getline(list, directory, ':');) {
        std::string candidate = directory;
        candidate += "/";
        candidate += name;
        if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<int> WaitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

void ReadAll(int fd, std::string& out) {
    std::array<char, 512> buffer{};
    for (;;) {
        const ssize_t length = ::read(fd, buffer.data(), buffer.size());
        if (length > 0) {
            out.append(buffer.data(), static_cast<std::size_t>(length));
        } else if (length == 0 || errno != EINTR) {
            return;
        }
    }
}

void Unmount(const std::string& root) {
    // ntfs-3g may still be busy with the last close for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::umount2(root.c_str(), 0) == 0 || errno == EINVAL || errno == ENOENT) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::umount2(root.c_str(), MNT_DETACH);
}

}  // namespace

std::optional<int> RunTool(const std::vector<std::string>& argv, std::string* out) {
    const std::optional<std::string> program = FindTool(argv.at(0));
    if (!program) {
        return std::nullopt;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, program->c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    if (error == 0) {
        ReadAll(pipeFds[0], output);
    }
    ::close(pipeFds[0]);
    if (error != 0) {
        return std::nullopt;
    }
    if (out != nullptr) {
        *out = output;
    }
    return WaitFor(child);
}

std::string NtfsVolume::Unavailable() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return "/dev/fuse is not available";
    }
    for (const char* tool : {"mkntfs", "ntfs-3g", "getfattr"}) {
        if (!FindTool(tool)) {
            return std::string(tool) + " is not installed (make deps installs it)";
        }
    }
    if (::geteuid() != 0) {
        return "mounting with ntfs-3g here needs root";
    }
    return {};
}

NtfsVolume::NtfsVolume(const std::string& options) : root_(dir_ / "volume") {
    // Others may reach the volume, so that tests can act on it as another user.
    ::chmod(dir_.path().c_str(), 0755);
    const std::string image = dir_ / "image";
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    constexpr off_t kImageSize = 16 << 20;
    if (fd < 0 || ::ftruncate(fd, kImageSize) != 0 || ::mkdir(root_.c_str(), 0755) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot make the image file");
    }
    ::close(fd);
    std::string output;
    if (RunTool({"mkntfs", "-F", "-q", "-f", image}, &output) != 0) {
        throw std::runtime_error("mkntfs failed: " + output);
    }
    std::vector<std::string> mount{"ntfs-3g"};
    if (!options.empty()) {
        mount.insert(mount.end(), {"-o", options});
    }
    mount.insert(mount.end(), {image, root_});
    // Marked before the call: a mount that came up although the tool failed is still undone.
    mount_.root = root_;
    mount_.active = true;
    if (RunTool(mount, &output) != 0) {
        throw std::runtime_error("ntfs-3g failed: " + output);
    }
}

NtfsVolume::MountGuard::~MountGuard() {
    if (active) {
        Unmount(root);
    }
}

void SetNtfsAttributes(const std::string& path, std::uint32_t attributes) {
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(attributes >> 24), static_cast<std::uint8_t>(attributes >> 16),
        static_cast<std::uint8_t>(attributes >> 8), static_cast<std::uint8_t>(attributes)};
    if (::setxattr(path.c_str(), kAttributeName, bytes.data(), bytes.size(), 0) != 0) {
        throw std::runtime_error("cannot set the NTFS attributes of " + path);
    }
}

std::optional<std::uint32_t> NtfsAttributesByGetfattr(const std::string& path) {
    std::string output;
    if (RunTool({"getfattr", "--absolute-names", "-n", kAttributeName, "-e", "hex", path},
                &output) != 0) {
        return std::nullopt;
    }
    const std::string key = std::string(kAttributeName) + "=0x";
    const std::size_t at = output.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(output.substr(at + key.size(), 8), nullptr, 16));
}

}  // namespace zv::test
