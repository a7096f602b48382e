// Counts the SMB requests a directory run sends, as the kernel's client counts them, beside
// find -exec touch on the same files: 500 files with their attributes clear, then with archive
// set, each after a fresh mount. Prints requests a file; exit status 0, 77 when no share can be
// had, 1 on a failure. A benchmark: its figures are goals, not assertions.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/restamp.h"
#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/smb/smb_share.h"
#include "tests/support/fake_dialog.h"
#include "tests/support/scoped_time_zone.h"

namespace zv::test {
namespace {

constexpr int kFiles = 500;
constexpr std::uint32_t kNormal = 0x80;
constexpr std::uint32_t kArchive = 0x20;

// The client's count of requests sent, from the "SMBs:" line of /proc/fs/cifs/Stats.
long RequestsSent() {
    std::ifstream stats("/proc/fs/cifs/Stats");
    std::string word;
    while (stats >> word) {
        if (word == "SMBs:") {
            long count = -1;
            stats >> count;
            return count;
        }
    }
    return -1;
}

void Prepare(SmbShare& share, std::uint32_t attributes) {
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = share / ("f" + std::to_string(i));
        if (::access(path.c_str(), F_OK) != 0) {
            WriteFile(path, "content");
        }
        SetModificationTime(path, 946684800);
        SetClientAttributes(path, attributes);
    }
    share.RemountClient();
}

double EngineRequests(SmbShare& share) {
    FakeDialog dialog;
    dialog.texts[ids::kNewDateField] = "2001/02/03";
    dialog.texts[ids::kNewTimeField] = "04:05:06";
    StampEntry entry{1, 1, "", ""};
    std::string targetPath;
    const long before = RequestsSent();
    if (RestampDirectory(dialog, share.root() + "/", entry, targetPath) != 1) {
        return -1;
    }
    return static_cast<double>(RequestsSent() - before) / kFiles;
}

double FindTouchRequests(SmbShare& share) {
    const long before = RequestsSent();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("find", "find", share.root().c_str(), "-maxdepth", "1", "-type", "f", "-exec",
                 "touch", "-m", "-d", "2001-02-03 04:05:06", "{}", "+", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return static_cast<double>(RequestsSent() - before) / kFiles;
}

int Main() {
    if (const std::string reason = SmbShare::Unavailable(); !reason.empty()) {
        std::printf("SKIP: no SMB share: %s\n", reason.c_str());
        return 77;
    }
    ScopedTimeZone utc("UTC");
    SmbShare share;
    std::printf("SMB requests a file, %d files, each run after a fresh mount:\n", kFiles);
    for (const auto& [name, attributes] :
         {std::pair{"attributes clear", kNormal}, std::pair{"archive set", kArchive}}) {
        Prepare(share, attributes);
        const double run = EngineRequests(share);
        Prepare(share, attributes);
        const double find = FindTouchRequests(share);
        if (run < 0 || find < 0) {
            std::printf("a run failed\n");
            return 1;
        }
        std::printf("  %-17s run %5.2f   find+touch %5.2f\n", name, run, find);
    }
    std::printf("Goals: run at most 3.5 with the attributes clear, never more than find+touch.\n");
    return 0;
}

}  // namespace
}  // namespace zv::test

int main() {
    return zv::test::Main();
}
