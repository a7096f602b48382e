// Running the system's tools from tests: mkfs, mount, getfattr and the like.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zv::test {

// The program name found on the PATH, or in /usr/sbin and /sbin; empty when it is nowhere.
std::optional<std::string> FindTool(const std::string& name);
// Runs a program found so, with its output (standard output and error) kept in out; its exit
// code, or empty when it could not be run or did not exit.
std::optional<int> RunTool(const std::vector<std::string>& argv, std::string* out = nullptr);

}  // namespace zv::test
