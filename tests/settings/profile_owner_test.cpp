// What a save keeps of the file it replaces, and that no other user can hold a save up.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "tests/settings/shared_directory.h"
#include "tests/support/scoped_env.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// Saves a profile as different users and compares the file's owner, group, mode, ACL and text with
// what was there before. In the table test root prepares the file, a child with the saver's ids
// commits a batch, and the SaveResult comes back as an int. The SaveLock tests point
// XDG_RUNTIME_DIR into the work directory and look at the lock file there, once while another
// process holds its own locks. Tests that need other users are skipped without root.
constexpr const char kFile[] = "TEST.INI";
constexpr const char kText[] = "[A]\nK=1\n";
constexpr uid_t kRoot = 0;
// Debian's daemon user, whose primary group the user database knows: the file's owner.
constexpr uid_t kDaemon = 1;
constexpr gid_t kTeam = 1;
constexpr uid_t kUnknown = 64001;  // an owner the user database does not know

// The third field lists extra groups: kMember belongs to the file's group besides its own, while
// kOutsider has no tie to it.
const TestUser kMember{64000, 64000, {kTeam}};
const TestUser kOutsider{64002, 64002, {}};
const TestUser kAsRoot{kRoot, kRoot, {}};

// A POSIX access ACL as the kernel stores it: a version, then (tag, permissions, id) entries.
std::string AccessAcl(uid_t namedUser, std::uint16_t perm) {
    // The fields take 2 + 2 + 4 bytes with no padding, so an entry's memory can be appended as it
    // is. Reordering or widening a field would break the stored form.
    struct Entry {
        std::uint16_t tag;
        std::uint16_t perm;
        std::uint32_t id;
    };
    constexpr std::uint32_t kNoId = 0xFFFFFFFF;
    const std::vector<Entry> entries = {{0x01, 6, kNoId},
                                        {0x02, perm, namedUser},
                                        {0x04, 4, kNoId},
                                        {0x10, perm, kNoId},
                                        {0x20, 0, kNoId}};
    // The length is given because the text holds null bytes; without it the string would end after
    // the first byte. Five entries of 8 bytes follow, which makes 44 in all.
    std::string blob("\x02\x00\x00\x00", 4);
    for (const Entry& entry : entries) {
        blob.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    return blob;
}

// Returns an empty string when the attribute cannot be read, so a file without an ACL never
// compares equal to one that AccessAcl built.
std::string AclOf(const char* path) {
    std::string acl(256, '\0');
    const ssize_t n = ::getxattr(path, "system.posix_acl_access", acl.data(), acl.size());
    acl.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return acl;
}

bool SetAcl(const char* path, const std::string& acl) {
    return ::setxattr(path, "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
}

// There is no field for the mode afterwards, since the mode must come through unchanged in each
// case. Where the save is refused, ownerAfter and groupAfter repeat the owner and group from
// before.
struct OwnerCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    TestUser saver;
    SaveResult result;
    uid_t ownerAfter;
    gid_t groupAfter;
    // Zero means that no ACL is set, so root cannot be named here.
    uid_t aclWriter = 0;  // a user whom an ACL lets read and write the file
};

class SaveOwnership : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(SaveOwnership, KeepsWhatTheSaverMayAndNeverLocksTheOwnerOut) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "other users need root";
    }
    const OwnerCase& c = GetParam();
    WorkDir dir;
    // Any saver may create and rename files here, so the outcome depends on the file's own owner,
    // group and mode and not on the directory.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    WriteFile(kFile, kText);
    ASSERT_EQ(::chown(kFile, c.owner, c.group), 0);
    ASSERT_EQ(::chmod(kFile, c.mode), 0);
    // Setting an access ACL also sets the mode bits, so it comes after chmod. With permission 6
    // the result is 0660, the mode of the one case that uses an ACL, and the mode check below
    // still holds.
    if (c.aclWriter != 0 && !SetAcl(kFile, AccessAcl(c.aclWriter, 6))) {
        GTEST_SKIP() << "no ACLs here";
    }
    struct stat before {};
    ASSERT_EQ(::stat(kFile, &before), 0);

    const auto result = RunAsUser(c.saver, [] {
        ProfileBatch batch(kFile);
        batch.Write("A", "K", "2");
        return static_cast<int>(batch.Commit());
    });

    // Compared as optionals, so a run that gave no value fails here too.
    ASSERT_EQ(result, std::optional<int>(static_cast<int>(c.result)));
    struct stat after {};
    ASSERT_EQ(::stat(kFile, &after), 0);
    EXPECT_EQ(after.st_uid, c.ownerAfter);
    EXPECT_EQ(after.st_gid, c.groupAfter);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    // A rename would bring in a new inode, so the same inode with the same text shows that a
    // refused save left the file alone.
    if (c.result != SaveResult::Saved) {
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(ReadFile(kFile), kText);
        return;
    }
    EXPECT_EQ(ReadFile(kFile), "[A]\nK=2\n");
    // The old owner still reads it, as themselves.
    EXPECT_TRUE(As({c.owner, c.group, {}}, [] { return ReadFile(kFile) == "[A]\nK=2\n"; }));
    EXPECT_EQ(CountEntries(dir.path()), 1) << "a temporary file was left behind";
}

// OutsiderWhereOthersMayRead hands the file to 64002:64002, and the old owner still reads it
// through the bits for others. With 0660 that way is closed, so OutsiderWouldLockTheOwnerOut is
// refused although the ACL lets the saver write. OwnerOutsideTheGroup would keep group 1, but
// nothing shows that user 64001 belongs to it, whereas kDaemon has it as primary group.
// RootKeepsOwnerAndGroup changes no ids, so an unknown owner does no harm there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveOwnership,
    ::testing::Values(OwnerCase{"MemberKeepsTheTeamsGroup", kDaemon, kTeam, 0660, kMember,
                                SaveResult::Saved, kMember.uid, kTeam},
                      OwnerCase{"OwnSaveKeepsTheGroup", kMember.uid, kTeam, 0640, kMember,
                                SaveResult::Saved, kMember.uid, kTeam},
                      OwnerCase{"OutsiderWhereOthersMayRead", kDaemon, kTeam, 0666, kOutsider,
                                SaveResult::Saved, kOutsider.uid, kOutsider.gid},
                      OwnerCase{"OutsiderWouldLockTheOwnerOut", kDaemon, kTeam, 0660, kOutsider,
                                SaveResult::OwnerWouldLoseRead, kDaemon, kTeam, kOutsider.uid},
                      OwnerCase{"OwnerOutsideTheGroup", kUnknown, kTeam, 0660, kMember,
                                SaveResult::OwnerWouldLoseRead, kUnknown, kTeam},
                      OwnerCase{"RootKeepsOwnerAndGroup", kUnknown, kTeam, 0640, kAsRoot,
                                SaveResult::Saved, kUnknown, kTeam}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SaveOwnership, TheAclFollowsTheFile) {
    WorkDir dir;
    WriteFile(kFile, kText);
    const std::string acl = AccessAcl(64003, 4);
    if (!SetAcl(kFile, acl)) {
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    }
    // Makes sure that the system hands the bytes back exactly as they were set; otherwise the same
    // comparison after the save would say nothing about the save.
    ASSERT_EQ(AclOf(kFile), acl);
    ASSERT_TRUE(WritePrivateProfileString("A", "K", "2", kFile));
    EXPECT_EQ(ReadFile(kFile), "[A]\nK=2\n");
    EXPECT_EQ(AclOf(kFile), acl);
}

// Another user holds every lock that anyone who can read the file and its directory may take,
// and cannot open the save's own lock file; the save goes through.
TEST(SaveLock, NoOtherUserCanHoldASaveUp) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "other users need root";
    }
    WorkDir dir;
    // Others can open the directory and the file for reading, and flock grants even an exclusive
    // lock on a read-only descriptor.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    fs::create_directory("run");
    ASSERT_EQ(::chmod("run", 0755), 0);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", (dir.path() / "run").string());
    WriteFile(kFile, kText);
    ASSERT_EQ(::chmod(kFile, 0644), 0);
    // This first save creates the lock file, so that the intruder has something to be shut out of.
    // It also puts the final inode in place before the intruder opens and locks the file.
    ASSERT_TRUE(WritePrivateProfileString("A", "K", "2", kFile));
    const fs::path lockFile = dir.path() / "run/zarvelin/zarvelin-settings.lock";
    ASSERT_TRUE(fs::exists(lockFile));

    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t intruder = StartAsUser(kIntruder, [&] {
        const int directory = ::open(".", O_RDONLY | O_DIRECTORY);
        const int file = ::open(kFile, O_RDONLY);
        const bool held = directory >= 0 && file >= 0 && ::flock(directory, LOCK_EX) == 0 &&
                          ::flock(file, LOCK_EX) == 0;
        const bool shutOut = ::open(lockFile.c_str(), O_RDONLY) < 0;
        char go = 0;
        // Waiting here keeps both descriptors open, and with them both locks, until the parent has
        // committed its save.
        if (::write(ready[1], &go, 1) != 1 || ::read(done[0], &go, 1) != 1) {
            return 2;
        }
        return held && shutOut ? 0 : 1;
    });
    ASSERT_GT(intruder, 0);
    ::close(ready[1]);
    ::close(done[0]);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);

    // A save that waited for either of the intruder's locks would hang in Commit, because the byte
    // that releases the intruder is written only afterwards.
    ProfileBatch batch(kFile);
    batch.Write("A", "K", "3");
    EXPECT_EQ(batch.Commit(), SaveResult::Saved);

    EXPECT_EQ(::write(done[1], &go, 1), 1);
    EXPECT_EQ(WaitForChild(intruder), 0) << "the intruder did not hold the locks it could take";
    ::close(ready[0]);
    ::close(done[1]);
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, kFile), 3);
}

// A runtime directory that others may look into is not the lock's: the save goes unlocked.
TEST(SaveLock, IsNotTakenInARuntimeDirectoryOpenToOthers) {
    WorkDir dir;
    fs::create_directories("run/zarvelin");
    // Set by chmod so that the umask cannot narrow it: the group and others must really have
    // access for the directory to be turned down.
    ASSERT_EQ(::chmod("run/zarvelin", 0755), 0);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", (dir.path() / "run").string());
    WriteFile(kFile, kText);
    ASSERT_TRUE(WritePrivateProfileString("A", "K", "2", kFile));
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, kFile), 2);
    EXPECT_FALSE(fs::exists("run/zarvelin/zarvelin-settings.lock"));
}

}  // namespace
}  // namespace zv::test
