// Forked children for tests, and the privilege drop.
#include "tests/support/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace zv::test {

// Forks a child, makes the body's return value its exit code, and reaps it into an optional.
// RunAsOrdinaryUser, RunAsNobody and RunAsUser lead down to StartAsUser, which switches user after
// the fork, so the test process keeps its own identity. A child killed by a signal reads as empty,
// and so does a body that itself returns 125.
std::optional<int> WaitForChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kChildSetupFailed) {
        return std::nullopt;
    }
    // Only the low 8 bits of the body's value survive the exit: 256 arrives as 0.
    return WEXITSTATUS(status);
}

std::optional<int> RunInChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        ::_exit(body());
    }
    return WaitForChild(child);
}

pid_t StartAsUser(const TestUser& user, const std::function<int()>& body) {
    if (::geteuid() != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The uid goes last: once it is dropped, the child may no longer change its groups or gid.
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
            ::setuid(user.uid) != 0) {
            ::_exit(kChildSetupFailed);
        }
        ::_exit(body());
    }
    return child;
}

std::optional<int> RunAsUser(const TestUser& user, const std::function<int()>& body) {
    const pid_t child = StartAsUser(user, body);
    if (child < 0) {
        return std::nullopt;
    }
    return WaitForChild(child);
}

std::optional<int> RunAsNobody(const std::function<int()>& body) {
    return RunAsUser({kNobody, kNobody, {}}, body);
}

std::optional<int> RunAsOrdinaryUser(const std::function<int()>& body) {
    // Without root the body runs right here, so its side effects stay in the test process.
    return ::geteuid() == 0 ? RunAsNobody(body) : std::optional<int>(body());
}

}  // namespace zv::test
