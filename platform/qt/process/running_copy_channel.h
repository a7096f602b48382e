// Finds the running copy of the program and asks it to come forward, over a local socket.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/qt/process/local_socket.h"

class QObject;
class QSocketNotifier;
class QTimer;

namespace zv::qt {

// The socket lives in the (private) runtime directory, and each end also checks that its peer
// runs as the same user; anything else is ignored. No call blocks for more than about a second.
class RunningCopyChannel {
  public:
    // Asked with the start-up token the later start was given by its launcher (empty when none),
    // which a window manager takes as the user's leave to bring the running copy forward.
    using BringForwardRequest = std::function<bool(const std::string& startupToken)>;

    explicit RunningCopyChannel(std::filesystem::path dir);
    ~RunningCopyChannel();
    RunningCopyChannel(const RunningCopyChannel&) = delete;
    RunningCopyChannel& operator=(const RunningCopyChannel&) = delete;

    // Listens for later starts; each request calls bringForward on this thread (from the event
    // loop), and answers that the copy came forward, or, when it says false, that it is ending. A
    // socket file left by a crashed copy is replaced. While another live copy holds the channel,
    // false is returned and the channel is tried again from the event loop until it is free, so
    // that every copy that published can be found once the others are gone. Publishing again
    // replaces the callback.
    bool Publish(BringForwardRequest bringForward);
    bool Listening() const;
    enum class Answer {
        None,         // nothing listens (promptly), or it hung up without an answer
        CameForward,  // the running copy came forward
        Ending,       // the running copy is ending
        Silent,       // a listener took the request, or could not take it, and said nothing in time
    };
    // Asks whoever listens to come forward, waiting a bounded time. A token that is not a plain
    // printable word of at most kMaxTokenBytes is not sent.
    Answer BringForward(std::string_view startupToken = {});
    static constexpr std::size_t kMaxTokenBytes = 200;
    static bool IsSendableToken(std::string_view token);

    std::filesystem::path SocketPath() const;
    // Why the last attempt to listen failed when no other copy holds the channel (the file and
    // the cause); empty otherwise.
    const std::string& Trouble() const { return trouble_; }

  private:
    bool Listen();
    void AcceptPending();
    void Serve(SocketFd connection);

    std::filesystem::path dir_;
    BringForwardRequest bringForward_;
    SocketFd listening_;
    std::unique_ptr<QSocketNotifier> accepting_;
    std::unique_ptr<QObject> connections_;  // owns one object for each request being read
    std::unique_ptr<QTimer> retry_;
    std::string trouble_;
};

}  // namespace zv::qt
