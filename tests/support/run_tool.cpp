// Spawning a tool with its output collected through a pipe.
#include "tests/support/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace zv::test {
namespace {

// Runs an external program to its end and hands back its exit code along with what it printed.
// RunTool resolves argv[0] through FindTool, spawns the child with both output streams on one
// pipe, drains the pipe with ReadAll and only then reaps the child with WaitFor. That order
// matters: a child that fills the pipe blocks in its write, so waiting before reading could hang
// both sides.
std::optional<int> WaitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    // A child killed by a signal has no exit code, so the result is empty instead of a number.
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

}  // namespace

std::optional<std::string> FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "";
    // PATH entries come first and so win over these. With PATH unset the string begins with an
    // empty entry, which the loop skips.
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
    // posix_spawn finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    // Close-on-exec drops both original pipe ends in the child; the copies made by dup2 stay open
    // there.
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
        // End of file arrives only because the parent has already closed its own write end.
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

}  // namespace zv::test
