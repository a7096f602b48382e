// Finds the running copy of the program and asks it to come forward, over a local socket.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

class QLocalServer;

namespace zv::qt {

// The socket lives in the (private) runtime directory, and each end also checks that its peer
// runs as the same user; anything else is ignored. No call blocks for more than about a second.
class RunningCopyChannel {
  public:
    explicit RunningCopyChannel(std::filesystem::path dir);
    ~RunningCopyChannel();
    RunningCopyChannel(const RunningCopyChannel&) = delete;
    RunningCopyChannel& operator=(const RunningCopyChannel&) = delete;

    // Listens for later starts; each request calls bringForward on this thread (from the event
    // loop), then answers. A socket file left by a crashed copy is replaced; a live copy's socket
    // is left alone and false returned. Publishing again replaces the callback.
    bool Publish(std::function<void()> bringForward);
    // True only when a running copy answered that it came forward; false promptly when nothing
    // listens.
    bool BringForward();

    std::filesystem::path SocketPath() const;

  private:
    void AcceptPending();

    std::filesystem::path dir_;
    std::function<void()> bringForward_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace zv::qt
