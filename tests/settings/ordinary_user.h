// Runs a check as an unprivileged user, since root may write anywhere.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace zv::test {

inline constexpr uid_t kNobody = 65534;

// In a forked child that drops to kNobody when the test runs as root; the check's answer comes
// back as the exit status.
inline bool AsOrdinaryUser(const std::function<bool()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        ::_exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace zv::test
