// Who is at the other end of a local socket.
#pragma once

namespace zv::qt {

// True when the process at the other end of the connected local socket fd runs as this user.
bool PeerIsSameUser(long long socketDescriptor);

}  // namespace zv::qt
