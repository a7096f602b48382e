// Without a session bus to be had, the process names one that nothing can reach, and only then.
#include "platform/qt/process/session_bus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "tests/platform_qt_process/temp_dir.h"
#include "tests/support/scoped_env.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// A listening socket at path, as a user's bus leaves it; closed at the end of the test.
class BoundSocket {
  public:
    // Binding is what puts the socket file at path. A failed bind is recorded by EXPECT, so the
    // test still runs on and reports its own result too.
    explicit BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the array holds, so the last zero from address{} stays
        // as the terminator.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }
    // Closing the descriptor leaves the socket file in place; it goes when the test's TempDir
    // removes the directory.
    ~BoundSocket() { ::close(fd_); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

  private:
    int fd_;
};

struct BusCase {
    const char* name;
    const char* address;  // DBUS_SESSION_BUS_ADDRESS; null: unset
    enum { NoRuntimeDir, NoBus, BusSocket, BusFile } runtime;
    const char* want;  // the address afterwards; null: unset
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BusCase's namespace.
// Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const BusCase& row, std::ostream* out) {
    *out << row.name;
}

class SessionBus : public ::testing::TestWithParam<BusCase> {};

TEST_P(SessionBus, IsDisabledOnlyWhereNoneCanBeFound) {
    const BusCase& row = GetParam();
    // Declared first, so it is destroyed last: the socket is closed before its directory is
    // removed.
    TempDir temp;
    const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", row.address);
    const ScopedEnv runtime("XDG_RUNTIME_DIR",
                            row.runtime == BusCase::NoRuntimeDir ? nullptr : temp.path().c_str());
    // Lives outside the if, so that the socket stays open through the call under test.
    std::optional<BoundSocket> bus;
    if (row.runtime == BusCase::BusSocket) {
        bus.emplace(temp.path() / "bus");
    } else if (row.runtime == BusCase::BusFile) {
        // The temporary stream closes at the end of this statement, so the plain file is complete
        // before the call looks at it.
        std::ofstream(temp.path() / "bus") << "not a socket\n";
    }
    const bool changed = qt::KeepSessionBusFromAutolaunching();
    const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A std::string can't be built from null, so unset becomes a marker text. This also keeps an
    // unset variable apart from an empty one.
    EXPECT_EQ(now != nullptr ? std::string(now) : "(unset)",
              row.want != nullptr ? std::string(row.want) : "(unset)");
    // The return value is true just when the address was replaced: a row that wants kGiven or
    // unset expects false.
    EXPECT_EQ(changed, row.want != nullptr && std::string(row.want) == "disabled:");
}

// libdbus passes over another user's socket there and autolaunches.
TEST(SessionBusOfAnotherUser, IsNoBus) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give the socket to another user";
    }
    TempDir temp;
    const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().c_str());
    const BoundSocket bus(temp.path() / "bus");
    // The process keeps user id 0 while the file now belongs to 65534, so the owner no longer
    // matches the process. Apart from that, the set-up equals the UserBusSocket row, which expects
    // no change.
    ASSERT_EQ(::chown((temp.path() / "bus").c_str(), 65534, 65534), 0);
    EXPECT_TRUE(qt::KeepSessionBusFromAutolaunching());
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
}

constexpr const char* kGiven = "unix:path=/run/user/1000/bus";

INSTANTIATE_TEST_SUITE_P(
    Rows, SessionBus,
    ::testing::Values(BusCase{"AddressGiven", kGiven, BusCase::NoBus, kGiven},
                      BusCase{"AddressGivenBesideUserBus", kGiven, BusCase::BusSocket, kGiven},
                      BusCase{"UserBusSocket", nullptr, BusCase::BusSocket, nullptr},
                      BusCase{"NoRuntimeDir", nullptr, BusCase::NoRuntimeDir, "disabled:"},
                      BusCase{"RuntimeDirWithoutBus", nullptr, BusCase::NoBus, "disabled:"},
                      BusCase{"BusThatIsNoSocket", nullptr, BusCase::BusFile, "disabled:"},
                      BusCase{"EmptyAddress", "", BusCase::NoBus, "disabled:"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zv::test
