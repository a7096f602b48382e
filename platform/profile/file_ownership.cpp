// Ownership and access carried from a file to its replacement, with the owner's read judged.
#include "platform/profile/file_ownership.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zv {
namespace {

constexpr const char kAccessAcl[] = "system.posix_acl_access";

// Membership as the user database tells it; a user it does not know belongs to no group.
bool UserIsInGroup(uid_t uid, gid_t gid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return false;
    }
    if (entry.pw_gid == gid) {
        return true;
    }
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid) {
            return true;
        }
    }
    return false;
}

bool OwnerCanRead(uid_t owner, const struct stat& now) {
    return (now.st_mode & S_IROTH) != 0 ||
           ((now.st_mode & S_IRGRP) != 0 && UserIsInGroup(owner, now.st_gid));
}

// False when the old file has an ACL that the replacement could not be given.
bool CopyAcl(int from, int to) {
    const ssize_t size = ::fgetxattr(from, kAccessAcl, nullptr, 0);
    if (size < 0) {
        return errno == ENODATA || errno == ENOTSUP;
    }
    std::vector<char> acl(static_cast<std::size_t>(size));
    const ssize_t n = ::fgetxattr(from, kAccessAcl, acl.data(), acl.size());
    if (n < 0) {
        return false;  // changed in between
    }
    return ::fsetxattr(to, kAccessAcl, acl.data(), static_cast<std::size_t>(n), 0) == 0;
}

}  // namespace

TakeOverResult TakeOver(int replacement, const FileText& old) {
    const struct stat& was = old.status;
    // A failure leaves the saver's own owner or group, judged below from what the file has.
    const uid_t owner = ::geteuid() == 0 ? was.st_uid : static_cast<uid_t>(-1);
    [[maybe_unused]] const int chowned = ::fchown(replacement, owner, was.st_gid);
    // After the owner, which may clear the set-id bits.
    if (::fchmod(replacement, was.st_mode & 07777) != 0 || !CopyAcl(old.file.get(), replacement)) {
        return TakeOverResult::NotCopied;
    }
    struct stat now {};
    if (::fstat(replacement, &now) != 0) {
        return TakeOverResult::NotCopied;
    }
    if (now.st_uid != was.st_uid && (was.st_mode & S_IRUSR) != 0 &&
        !OwnerCanRead(was.st_uid, now)) {
        return TakeOverResult::OwnerWouldLoseRead;
    }
    return TakeOverResult::Done;
}

}  // namespace zv
