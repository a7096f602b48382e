// A tree of root's holding a victim's home and a sticky directory that anyone may write, as /tmp.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/settings/work_dir.h"
#include "tests/support/child_process.h"

namespace zv::test {

// Gives tests a home that belongs to one user and a sticky directory open to everyone, and a way
// to run code as either of two unprivileged users. SetUp changes owners and so needs root; without
// it the test is skipped. The paths are relative, so they hold only while dir_ keeps its directory
// the current one.
inline const TestUser kVictim{64000, 64000, {}};
inline const TestUser kIntruder{64001, 64001, {}};

inline constexpr const char kShared[] = "shared";
inline constexpr const char kHome[] = "home";
inline constexpr const char kBashrc[] = "home/.bashrc";
inline constexpr const char kRc[] = "alias ls='ls -F'\n";

// Runs body as user in a child; true when it returned true.
inline bool As(const TestUser& user, const std::function<bool()>& body) {
    // An empty result differs from 0, so it counts as false too.
    return RunAsUser(user, [&] { return body() ? 0 : 1; }) == std::optional<int>(0);
}

inline void ChownTree(const std::filesystem::path& top, const TestUser& user) {
    // lchown changes a symbolic link itself, so a link's target outside the tree keeps its owner.
    ASSERT_EQ(::lchown(top.c_str(), user.uid, user.gid), 0) << top;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), user.uid, user.gid), 0) << entry.path();
    }
}

class SharedDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "other users need root";
        }
        // mkdtemp makes the directory 0700, which would keep both users out of everything below
        // it.
        ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
        std::filesystem::create_directory(kShared);
        // chmod is not subject to the umask, unlike the mode given at creation.
        ASSERT_EQ(::chmod(kShared, 01777), 0);
        std::filesystem::create_directories("home/.ssh");
        WriteFile(kBashrc, kRc);
        WriteFile("home/.ssh/authorized_keys", "ssh-ed25519 AAAA victim\n");
        ChownTree(kHome, kVictim);
        ASSERT_EQ(::chmod(kHome, 0700), 0);
    }

    WorkDir dir_;
};

}  // namespace zv::test
