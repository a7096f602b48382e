// The running copy listens on a local socket; a later start connects and asks it to come forward.
#include "platform/qt/process/running_copy_channel.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/qt/process/file_lock.h"
#include "platform/qt/process/peer_credentials.h"

namespace zv::qt {
namespace {

constexpr auto kWait = std::chrono::milliseconds(1000);
// How often a copy kept off the channel by another one looks whether it is free yet.
constexpr int kRetryMs = 1000;
// The running copy may be busy for a moment (a directory run); a later start waits this long
// for its answer, then ends without one rather than start a second copy.
constexpr auto kAnswerWait = std::chrono::milliseconds(2000);
constexpr char kRequest[] = "zarvelin come-forward 1";
constexpr std::size_t kMaxLine = sizeof kRequest + RunningCopyChannel::kMaxTokenBytes + 1;
constexpr std::string_view kAnswer = "zarvelin came-forward\n";
constexpr std::string_view kEndingAnswer = "zarvelin ending\n";

// What stands in the way of a socket at path, for the one line that says the guard is off.
std::string WhyNotListening(const std::filesystem::path& socket, int error) {
    struct stat info {};
    if (::lstat(socket.c_str(), &info) == 0 && !S_ISSOCK(info.st_mode)) {
        return socket.string() + (S_ISDIR(info.st_mode) ? " is a directory" : " is not a socket");
    }
    return socket.string() + " cannot be listened on: " + std::strerror(error);
}

// One request being read from a later start: dropped when it says nothing within kWait, or
// more than a request's line, and answered once its line is in.
class Request : public QObject {
  public:
    // The answer to send, or nothing to hang up without one.
    using Handler = std::function<std::optional<std::string_view>(const std::string& line)>;

    Request(SocketFd connection, Handler handler, QObject* parent)
        : QObject(parent),
          connection_(std::move(connection)),
          readable_(connection_.Get(), QSocketNotifier::Read, this),
          handler_(std::move(handler)) {
        connect(&readable_, &QSocketNotifier::activated, this, [this] { Read(); });
        QTimer::singleShot(kWait, this, [this] { Finish(); });
    }

  private:
    void Read() {
        char buffer[256];
        for (;;) {
            const ssize_t got = ::recv(connection_.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            }
            if (got <= 0) {
                Finish();  // hung up, or failed, before a whole line
                return;
            }
            received_.append(buffer, static_cast<std::size_t>(got));
            if (received_.find('\n') != std::string::npos || received_.size() > kMaxLine) {
                break;
            }
        }
        const std::size_t end = received_.find('\n');
        if (end == std::string::npos) {
            if (received_.size() > kMaxLine) {
                Finish();
            }
            return;
        }
        const std::string line = received_.substr(0, end + 1);
        if (const std::optional<std::string_view> answer = handler_(line)) {
            SendAll(connection_.Get(), *answer, std::chrono::steady_clock::now() + kWait);
        }
        Finish();
    }

    void Finish() {
        readable_.setEnabled(false);
        connection_.Close();
        deleteLater();
    }

    SocketFd connection_;
    QSocketNotifier readable_;
    Handler handler_;
    std::string received_;
};

// The request, with the later start's token after a blank; nothing when it is no request.
std::optional<std::string> TokenOfRequest(std::string_view line) {
    const std::string_view request(kRequest);
    if (!line.ends_with('\n') || !line.starts_with(request)) {
        return std::nullopt;
    }
    const std::string_view rest = line.substr(request.size(), line.size() - request.size() - 1);
    if (rest.empty()) {
        return std::string();
    }
    std::string token(rest.substr(1));
    if (rest.front() != ' ' || !RunningCopyChannel::IsSendableToken(token)) {
        return std::nullopt;
    }
    return token;
}

}  // namespace

bool RunningCopyChannel::IsSendableToken(std::string_view token) {
    if (token.empty() || token.size() > kMaxTokenBytes) {
        return false;
    }
    for (const char c : token) {
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

RunningCopyChannel::RunningCopyChannel(std::filesystem::path dir) : dir_(std::move(dir)) {}

RunningCopyChannel::~RunningCopyChannel() {
    accepting_.reset();
    connections_.reset();
    // The socket file goes with the copy that listens on it.
    if (listening_.Valid()) {
        listening_.Close();
        ::unlink(SocketPath().c_str());
    }
}

std::filesystem::path RunningCopyChannel::SocketPath() const {
    return dir_.empty() ? std::filesystem::path{} : dir_ / "running-copy";
}

bool RunningCopyChannel::Publish(BringForwardRequest bringForward) {
    bringForward_ = std::move(bringForward);
    if (Listening()) {
        return true;
    }
    if (dir_.empty()) {
        return false;
    }
    if (Listen()) {
        return true;
    }
    if (!retry_) {
        retry_ = std::make_unique<QTimer>();
        retry_->setInterval(kRetryMs);
        QObject::connect(retry_.get(), &QTimer::timeout, retry_.get(), [this] {
            if (Listen()) {
                retry_->stop();
            }
        });
    }
    retry_->start();
    return false;
}

bool RunningCopyChannel::Listening() const {
    return listening_.Valid();
}

bool RunningCopyChannel::Listen() {
    // Two copies starting together must not both take a socket file for stale and remove the
    // other's fresh one.
    const FileLock lock(dir_ / "running-copy.lock", FileLock::Mode::Exclusive);
    trouble_ = lock.Refusal();
    if (!lock.Held()) {
        return false;
    }
    const std::filesystem::path socket = SocketPath();
    SocketFd listening = ListenAt(socket);
    if (!listening.Valid()) {
        int error = errno;
        if (error == EADDRINUSE && SomeoneListens(socket)) {
            return false;  // another copy holds the channel
        }
        // A socket file that refuses connections is what a crashed copy leaves behind.
        if (error == EADDRINUSE) {
            listening = ::unlink(socket.c_str()) == 0 ? ListenAt(socket) : SocketFd();
            error = errno;
        }
        if (!listening.Valid()) {
            trouble_ = WhyNotListening(socket, error);
            return false;
        }
    }
    ::chmod(socket.c_str(), 0600);
    listening_ = std::move(listening);
    connections_ = std::make_unique<QObject>();
    accepting_ = std::make_unique<QSocketNotifier>(listening_.Get(), QSocketNotifier::Read);
    QObject::connect(accepting_.get(), &QSocketNotifier::activated, accepting_.get(),
                     [this] { AcceptPending(); });
    return true;
}

void RunningCopyChannel::AcceptPending() {
    for (;;) {
        SocketFd connection(
            ::accept4(listening_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!connection.Valid()) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // none left, or none to be had now
        }
        if (PeerIsSameUser(connection.Get())) {
            Serve(std::move(connection));
        }
    }
}

void RunningCopyChannel::Serve(SocketFd connection) {
    new Request(
        std::move(connection),
        [this](const std::string& line) -> std::optional<std::string_view> {
            const std::optional<std::string> token = TokenOfRequest(line);
            if (!token || !bringForward_) {
                return std::nullopt;
            }
            return bringForward_(*token) ? kAnswer : kEndingAnswer;
        },
        connections_.get());
}

RunningCopyChannel::Answer RunningCopyChannel::BringForward(std::string_view startupToken) {
    if (dir_.empty()) {
        return Answer::None;
    }
    const SocketFd client = ConnectTo(SocketPath(), kWait);
    if (!client.Valid()) {
        // A backlog that stays full is a listener that takes no connections now, not none.
        return errno == EAGAIN ? Answer::Silent : Answer::None;
    }
    if (!PeerIsSameUser(client.Get())) {
        return Answer::None;
    }
    std::string request(kRequest);
    if (IsSendableToken(startupToken)) {
        request += ' ';
        request += startupToken;
    }
    request += '\n';
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    if (!SendAll(client.Get(), request, deadline)) {
        return errno == EAGAIN ? Answer::Silent : Answer::None;
    }
    bool timedOut = false;
    const std::string answer = ReceiveLine(client.Get(), kMaxLine, deadline, &timedOut);
    if (answer == kAnswer) {
        return Answer::CameForward;
    }
    if (answer == kEndingAnswer) {
        return Answer::Ending;
    }
    // Silence is a live copy that is stopped or busy: it reads the request when it runs again.
    return timedOut ? Answer::Silent : Answer::None;
}

}  // namespace zv::qt
