// Setting up Samba and the kernel's client, and reading the word on both sides.
#include "tests/smb/smb_share.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/run_tool.h"

namespace zv::test {
namespace {

// The server's user: the client logs in as nobody, so a file root keeps cannot be changed.
constexpr const char* kUser = "nobody";
constexpr const char* kPassword = "zarvelin-test";
constexpr const char* kShareName = "share";
constexpr std::uint16_t kSmbPort = 445;
constexpr auto kServerStartLimit = std::chrono::seconds(60);
// Where the server keeps its state: each in a folder of the test's own.
constexpr std::pair<const char*, const char*> kServerFolders[] = {
    {"private dir", "private"},   {"lock directory", "lock"}, {"state directory", "state"},
    {"cache directory", "cache"}, {"pid directory", "pid"},   {"ncalrpc dir", "ncalrpc"},
};

void Check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what + ": " + std::strerror(errno));
    }
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    Check(static_cast<bool>(file), "write " + path);
}

// A minimal standalone server: everything it keeps lives under state, it listens on the loopback
// alone and speaks SMB 3.1.1 only.
std::string ServerConfiguration(const std::string& state, const std::string& served) {
    std::ostringstream text;
    text << "[global]\n"
         << "server role = standalone server\n"
         << "interfaces = lo\nbind interfaces only = yes\n"
         << "smb ports = " << kSmbPort << "\ndisable netbios = yes\n"
         << "server min protocol = SMB3_11\n"
         << "passdb backend = tdbsam:" << state << "/private/passdb.tdb\n";
    for (const auto& [parameter, folder] : kServerFolders) {
        text << parameter << " = " << state << "/" << folder << "\n";
    }
    text << "log file = " << state << "/server.log\nlog level = 1\n"
         << "load printers = no\nprinting = bsd\nprintcap name = /dev/null\n"
         << "disable spoolss = yes\n"
         << "[" << kShareName << "]\npath = " << served << "\nread only = no\n";
    return text.str();
}

pid_t StartServer(const std::string& configuration, const std::string& log) {
    const std::optional<std::string> program = FindTool("smbd");
    if (!program) {
        throw std::runtime_error("smbd is not installed");
    }
    std::vector<std::string> argv{"smbd", "--foreground", "--no-process-group", "--debug-stdout",
                                  "--configfile=" + configuration};
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // A group of its own, made here: as it ends, the server signals its whole group, and left to
    // make one itself it would also end at the end of its input.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int error =
        ::posix_spawn(&pid, program->c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error(std::string("cannot start smbd: ") + std::strerror(error));
    }
    return pid;
}

bool Listening() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kSmbPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool Exited(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// The processes pid started and that still run, as the kernel lists them per thread.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    for (pid_t child = 0; list >> child;) {
        children.push_back(child);
        for (pid_t grandchild : ChildrenOf(child)) {
            children.push_back(grandchild);
        }
    }
    return children;
}

std::string ServerLog(const TempDir& dir) {
    std::ifstream file(dir / "server.out");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::string SmbShare::Unavailable() {
    if (std::string reason = FileSystemUnavailable("cifs"); !reason.empty()) {
        return reason;
    }
    for (const char* tool : {"smbd", "smbpasswd", "mkfs.ext4", "mount", "sh"}) {
        if (!FindTool(tool)) {
            return std::string(tool) + " is not installed (make deps installs it)";
        }
    }
    return {};
}

SmbShare::SmbShare() : served_(dir_ / "disk/served"), root_(dir_ / "client") {
    // The server reaches the served folder as its user.
    Check(::chmod(dir_.path().c_str(), 0755) == 0, "chmod");
    const std::string disk = dir_ / "disk";
    Check(::mkdir(disk.c_str(), 0755) == 0 && ::mkdir(root_.c_str(), 0755) == 0, "mkdir");
    // On ext4, which keeps the server's user.DOSATTRIB words, and the ownership of the server's
    // state where this machine's root (the guest's host file system) would not.
    const std::string image = dir_ / "disk.img";
    MakeFileSystemImage(image, off_t{16} << 20, {"mkfs.ext4", "-q", "-F"});
    disk_.emplace("ext4", image, disk, "");
    const std::string state = disk + "/server";
    Check(::mkdir(served_.c_str(), 0777) == 0 && ::chmod(served_.c_str(), 0777) == 0 &&
              ::mkdir(state.c_str(), 0700) == 0,
          "mkdir");
    for (const auto& [parameter, folder] : kServerFolders) {
        Check(::mkdir((state + "/" + folder).c_str(), 0700) == 0, "mkdir");
    }
    const std::string configuration = dir_ / "smb.conf";
    WriteText(configuration, ServerConfiguration(state, served_));
    std::string output;
    // smbpasswd reads the new password twice from its input; the text is the tests' own.
    if (RunTool(
            {"sh", "-c",
             std::string("printf '%s\\n%s\\n' \"$0\" \"$0\" | smbpasswd -s -a -c \"$1\" ") + kUser,
             kPassword, configuration},
            &output) != 0) {
        throw std::runtime_error("smbpasswd failed: " + output);
    }
    server_ = StartServer(configuration, dir_ / "server.out");
    const auto limit = std::chrono::steady_clock::now() + kServerStartLimit;
    while (!Listening()) {
        if (Exited(server_)) {
            server_ = -1;
            throw std::runtime_error("smbd ended: " + ServerLog(dir_));
        }
        if (std::chrono::steady_clock::now() > limit) {
            StopServer();
            throw std::runtime_error("smbd does not listen: " + ServerLog(dir_));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    try {
        MountClient();
    } catch (const std::exception& error) {
        StopServer();
        throw std::runtime_error(error.what() + std::string("; the server says: ") +
                                 ServerLog(dir_));
    }
}

SmbShare::~SmbShare() {
    UnmountClient();
    StopServer();
}

void SmbShare::MountClient() {
    // nodfs: no referral is asked of a server that serves none, which saves seconds.
    const std::string options = std::string("vers=3.1.1,ip=127.0.0.1,nodfs,username=") + kUser +
                                ",password=" + kPassword + ",uid=0,gid=0";
    const std::string source = std::string("//127.0.0.1/") + kShareName;
    if (::mount(source.c_str(), root_.c_str(), "cifs", 0, options.c_str()) != 0) {
        throw std::runtime_error(std::string("cannot mount the share: ") + std::strerror(errno));
    }
    mounted_ = true;
}

void SmbShare::UnmountClient() {
    if (mounted_ && ::umount2(root_.c_str(), 0) != 0) {
        ::umount2(root_.c_str(), MNT_DETACH);
    }
    mounted_ = false;
}

void SmbShare::RemountClient() {
    UnmountClient();
    MountClient();
}

void SmbShare::StopServer() {
    if (server_ < 0) {
        return;
    }
    const std::vector<pid_t> children = ChildrenOf(server_);
    ::kill(server_, SIGTERM);
    int status = 0;
    while (::waitpid(server_, &status, 0) < 0 && errno == EINTR) {
    }
    server_ = -1;
    // Those the server did not take down with it: no longer ours to wait for, ended by pid.
    for (const pid_t child : children) {
        ::kill(child, SIGKILL);
    }
}

std::optional<std::uint32_t> ClientAttributes(const std::string& path, bool legacy) {
    const char* name = legacy ? "user.cifs.dosattrib" : "user.smb3.dosattrib";
    std::uint32_t word = 0;
    if (::getxattr(path.c_str(), name, &word, sizeof word) != sizeof word) {
        return std::nullopt;
    }
    return word;  // in the machine's order
}

void SetClientAttributes(const std::string& path, std::uint32_t attributes) {
    if (::setxattr(path.c_str(), "user.smb3.dosattrib", &attributes, sizeof attributes, 0) != 0) {
        throw std::runtime_error("cannot set the attributes of " + path + ": " +
                                 std::strerror(errno));
    }
}

std::optional<std::uint32_t> StoredAttributes(const std::string& path) {
    std::array<unsigned char, 256> blob{};
    const ssize_t length = ::getxattr(path.c_str(), "user.DOSATTRIB", blob.data(), blob.size());
    if (length <= 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(length);
    // NDR: a hex text ("0x20"), NUL-ended, that only old servers fill in; the version twice
    // (16 bits each, little-endian, aligned to 2) and, from version 3 on, the valid-fields flags
    // and the word (aligned to 4).
    std::size_t at = 0;
    while (at < size && blob[at] != 0) {
        ++at;
    }
    if (at > 0) {
        return static_cast<std::uint32_t>(
            std::stoul(std::string(reinterpret_cast<const char*>(blob.data()), at), nullptr, 16));
    }
    const auto word = [&](std::size_t offset, std::size_t bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value |= std::uint32_t{blob[offset + i]} << (8 * i);
        }
        return value;
    };
    const auto align = [](std::size_t offset, std::size_t unit) {
        return (offset + unit - 1) / unit * unit;
    };
    constexpr std::uint32_t kAttributeValid = 0x1;
    const std::size_t versionAt = align(at + 1, 2);
    const std::size_t flagsAt = align(versionAt + 4, 4);
    if (flagsAt + 8 > size) {
        return std::nullopt;
    }
    const std::uint32_t version = word(versionAt, 2);
    if (version < 3 || version > 5 || (word(flagsAt, 4) & kAttributeValid) == 0) {
        return std::nullopt;
    }
    return word(flagsAt + 4, 4);
}

}  // namespace zv::test
