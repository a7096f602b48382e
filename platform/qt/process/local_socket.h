// Stream sockets in the file system (AF_UNIX), for the running-copy channel: plain descriptors,
// each wait bounded.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zv::qt {

// Owns one descriptor; -1 is none.
class SocketFd {
  public:
    SocketFd() = default;
    explicit SocketFd(int fd) : fd_(fd) {}
    ~SocketFd() { Close(); }
    SocketFd(SocketFd&& other) noexcept : fd_(other.Release()) {}
    SocketFd& operator=(SocketFd&& other) noexcept;
    SocketFd(const SocketFd&) = delete;
    SocketFd& operator=(const SocketFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    void Close();

  private:
    int fd_ = -1;
};

using Deadline = std::chrono::steady_clock::time_point;

// A non-blocking socket listening at path; none (and errno set) when it cannot be bound there.
SocketFd ListenAt(const std::filesystem::path& path);

// A connection to whoever listens at path, waiting at most wait for room in its backlog; none
// when nothing listens there, with errno EAGAIN when a listener's backlog stayed full.
SocketFd ConnectTo(const std::filesystem::path& path, std::chrono::milliseconds wait);

// Whether a connection at path would be taken: a socket file that refuses one is what a crashed
// process leaves behind. Never waits; a full backlog counts as a live listener.
bool SomeoneListens(const std::filesystem::path& path);

// Writes all of bytes by the deadline.
bool SendAll(int fd, std::string_view bytes, Deadline deadline);

// One line, newline included, read by the deadline; empty when none comes, the peer hangs up
// first or more than maxBytes arrive without one. timedOut, when given, tells the first case.
std::string ReceiveLine(int fd, std::size_t maxBytes, Deadline deadline, bool* timedOut = nullptr);

}  // namespace zv::qt
