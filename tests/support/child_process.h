// Test bodies run in a child process, as an ordinary user where permissions must bind.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <vector>

namespace zv::test {

inline constexpr uid_t kNobody = 65534;
// The exit code by which a child says that it could not set itself up.
inline constexpr int kChildSetupFailed = 125;

// A user to run a test body as; no entry in the user database is needed.
struct TestUser {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // the supplementary groups
};

// The child's exit code; empty when it did not exit, or exited with kChildSetupFailed.
std::optional<int> WaitForChild(pid_t child);
// Runs body in a child process; its exit code, or empty when no child could be started.
std::optional<int> RunInChild(const std::function<int()>& body);
// Starts body in a child that has become user, for a test that acts while it runs; -1 when this
// process cannot change users (not root) or no child could be started. WaitForChild ends it.
pid_t StartAsUser(const TestUser& user, const std::function<int()>& body);
// Runs body in a child that has become user; its exit code, or empty as for RunAsNobody.
std::optional<int> RunAsUser(const TestUser& user, const std::function<int()>& body);
// Runs body in a child that has dropped to nobody (65534); its exit code, or empty when this
// process cannot drop privileges (not root) or the drop failed.
std::optional<int> RunAsNobody(const std::function<int()>& body);
// Runs body where permissions bind: as nobody when this process is root, else in this process.
std::optional<int> RunAsOrdinaryUser(const std::function<int()>& body);

}  // namespace zv::test
