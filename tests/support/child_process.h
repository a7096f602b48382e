// Test bodies run in a child process, as an ordinary user where permissions must bind.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>

namespace zv::test {

inline constexpr uid_t kNobody = 65534;
// The exit code by which a child says that it could not set itself up.
inline constexpr int kChildSetupFailed = 125;

// The child's exit code; empty when it did not exit, or exited with kChildSetupFailed.
std::optional<int> WaitForChild(pid_t child);
// Runs body in a child process; its exit code, or empty when no child could be started.
std::optional<int> RunInChild(const std::function<int()>& body);
// Runs body in a child that has dropped to nobody (65534); its exit code, or empty when this
// process cannot drop privileges (not root) or the drop failed.
std::optional<int> RunAsNobody(const std::function<int()>& body);
// Runs body where permissions bind: as nobody when this process is root, else in this process.
std::optional<int> RunAsOrdinaryUser(const std::function<int()>& body);

}  // namespace zv::test
