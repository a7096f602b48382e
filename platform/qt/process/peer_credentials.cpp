// Asks the kernel for the credentials of a local socket's peer.
#include "platform/qt/process/peer_credentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace zv::qt {

bool PeerIsSameUser(long long socketDescriptor) {
    if (socketDescriptor < 0) {
        return false;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) !=
            0 ||
        size != sizeof peer) {
        return false;
    }
    return peer.uid == ::geteuid();
}

}  // namespace zv::qt
