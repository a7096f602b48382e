// Stream sockets in the file system, on the system calls themselves.
#include "platform/qt/process/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace zv::qt {
namespace {

// Opens, connects and probes local stream sockets, and moves bytes over them against a deadline.
// The three functions that take a path first have AddressOf turn it into a socket address or
// refuse it. SendAll and ReceiveLine make non-blocking calls and leave the waiting to AwaitReady,
// so one absolute deadline covers a whole transfer. SocketFd closes the descriptor on early
// returns, and callers read errno to learn why a call failed.
constexpr int kBacklog = 50;

std::optional<sockaddr_un> AddressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating null must fit too: with the 108 bytes Linux gives sun_path, a path of 107
    // bytes is accepted and one of 108 refused.
    if (path.empty() || path.native().size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    return address;
}

const sockaddr* Generic(const sockaddr_un& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

int MillisecondsLeft(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A deadline already past gives a negative count, which poll would take as waiting forever; 0
    // makes it look once and return.
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Waits for events on fd until the deadline; false when it passes first.
bool AwaitReady(int fd, short events, Deadline deadline) {
    // The time left is worked out anew each round, so interrupting signals cannot stretch the
    // wait.
    for (;;) {
        pollfd watch{fd, events, 0};
        const int ready = ::poll(&watch, 1, MillisecondsLeft(deadline));
        // An error or hang-up on the descriptor also counts as ready; the caller's next send or
        // recv then reports it.
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

SocketFd& SocketFd::operator=(SocketFd&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

// The caller must close what it gets; clearing fd_ keeps the destructor from closing it as well.
int SocketFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void SocketFd::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

SocketFd ListenAt(const std::filesystem::path& path) {
    const std::optional<sockaddr_un> address = AddressOf(path);
    if (!address) {
        errno = ENAMETOOLONG;
        return {};
    }
    // RunningCopyChannel::AcceptPending accepts until nothing is left, which would block on a
    // blocking listener.
    SocketFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid() || ::bind(fd.Get(), Generic(*address), sizeof *address) != 0 ||
        ::listen(fd.Get(), kBacklog) != 0) {
        // Closing may overwrite errno, and RunningCopyChannel::Listen needs the bind error to
        // recognise EADDRINUSE.
        const int error = errno;
        fd.Close();
        errno = error;
        return {};
    }
    return fd;
}

SocketFd ConnectTo(const std::filesystem::path& path, std::chrono::milliseconds wait) {
    const std::optional<sockaddr_un> address = AddressOf(path);
    if (!address) {
        return {};
    }
    SocketFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        return {};
    }
    // A blocking connect waits for room in a full backlog only as long as the send timeout.
    timeval limit{};
    // A wait of 1500 ms becomes 1 s and 500000 µs. A zero timeval means no limit, so wait has to
    // be at least 1 ms to bound the connect.
    limit.tv_sec = static_cast<time_t>(wait.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
    if (::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
        return {};
    }
    int result = 0;
    do {
        result = ::connect(fd.Get(), Generic(*address), sizeof *address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        fd.Close();
        errno = error;
        return {};
    }
    return fd;
}

bool SomeoneListens(const std::filesystem::path& path) {
    const std::optional<sockaddr_un> address = AddressOf(path);
    if (!address) {
        return true;  // not reachable, so not to be removed either
    }
    const SocketFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        return true;
    }
    // Only these two errors show that nobody listens. Others, such as EAGAIN from a full backlog,
    // count as a listener, because Listen removes the socket file on a false answer.
    const bool refused = ::connect(fd.Get(), Generic(*address), sizeof *address) != 0 &&
                         (errno == ECONNREFUSED || errno == ENOENT);
    return !refused;
}

bool SendAll(int fd, std::string_view bytes, Deadline deadline) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE, which by
        // default ends the process. MSG_DONTWAIT is needed because ConnectTo returns a blocking
        // socket.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            // A send may take only part: if 10 of 24 bytes go out, the next round offers the other
            // 14.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            AwaitReady(fd, POLLOUT, deadline)) {
            continue;
        }
        return false;
    }
    return true;
}

std::string ReceiveLine(int fd, std::size_t maxBytes, Deadline deadline, bool* timedOut) {
    if (timedOut != nullptr) {
        *timedOut = false;
    }
    std::string line;
    char buffer[256];
    for (;;) {
        // Looking for the newline before checking the size lets a line completed by the last chunk
        // through, even if it exceeds maxBytes. Bytes after the newline are dropped.
        const std::size_t end = line.find('\n');
        if (end != std::string::npos) {
            line.resize(end + 1);
            return line;
        }
        if (line.size() > maxBytes) {
            return {};
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            line.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (AwaitReady(fd, POLLIN, deadline)) {
                continue;
            }
            if (timedOut != nullptr) {
                *timedOut = true;
            }
        }
        // A hang-up lands here with timedOut still false, and a partial line is discarded;
        // BringForward uses the flag to tell a silent copy from none.
        return {};
    }
}

}  // namespace zv::qt
