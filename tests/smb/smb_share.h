// A real SMB share for tests: a Samba server on the guest's loopback, serving a folder on an
// ext4 image (so that it can keep DOS attributes in extended attributes), mounted with the
// kernel's SMB 3.1.1 client. All of its state lives in a temporary folder of its own; the
// client is unmounted and every server process ended by its pid however the test ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/dosfs/fs_test_support.h"
#include "tests/uml/guest_kernel.h"

namespace zv::test {

class SmbShare {
  public:
    // Why no share can be had here (no SMB client driver, Samba or a tool missing, not root);
    // empty when one can.
    static std::string Unavailable();

    // Starts the server and mounts the share. Throws on failure.
    SmbShare();
    ~SmbShare();
    SmbShare(const SmbShare&) = delete;
    SmbShare& operator=(const SmbShare&) = delete;

    // The client's mount point and a file in it.
    const std::string& root() const { return root_; }
    std::string operator/(const std::string& name) const { return root_ + "/" + name; }
    // The file as the server keeps it, in the folder it serves.
    std::string Served(const std::string& name) const { return served_ + "/" + name; }

    // Mounts the share again, so that the client reads every file afresh from the server.
    void RemountClient();

  private:
    void MountClient();
    void UnmountClient();
    void StopServer();

    TempDir dir_;
    std::string served_;
    std::string root_;
    std::optional<LoopMount> disk_;
    pid_t server_ = -1;
    bool mounted_ = false;
};

// The attribute word as the kernel's client shows it, through user.smb3.dosattrib or, with
// legacy, user.cifs.dosattrib; empty when it cannot be read.
std::optional<std::uint32_t> ClientAttributes(const std::string& path, bool legacy = false);
// Sets the word through the client; a word of 0 leaves the file as it is.
void SetClientAttributes(const std::string& path, std::uint32_t attributes);
// The word the server stored for its file path (Samba's user.DOSATTRIB), read past the server;
// empty when there is none or it cannot be read.
std::optional<std::uint32_t> StoredAttributes(const std::string& path);

}  // namespace zv::test
