// The running copy listens on a local socket; a later start connects and asks it to come forward.
#include "platform/qt/process/running_copy_channel.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <utility>

#include "platform/qt/process/file_lock.h"
#include "platform/qt/process/peer_credentials.h"

namespace zv::qt {
namespace {

constexpr int kWaitMs = 1000;
// How often a copy kept off the channel by another one looks whether it is free yet.
constexpr int kRetryMs = 1000;
// The running copy may be busy for a moment (a message box, a directory run); an answer that is
// late makes the new start take it for gone, so it gets a little longer than the connect.
constexpr int kAnswerWaitMs = 2000;
constexpr char kRequest[] = "zarvelin come-forward 1";
constexpr qint64 kMaxLine = sizeof kRequest + RunningCopyChannel::kMaxTokenBytes + 1;
constexpr char kAnswer[] = "zarvelin came-forward\n";

QString ServerName(const std::filesystem::path& socket) {
    return QString::fromStdString(socket.string());
}

// Connects to a server at socket that runs as this user; false when none answers in time.
bool ConnectToSameUser(QLocalSocket& client, const std::filesystem::path& socket) {
    client.connectToServer(ServerName(socket));
    return client.waitForConnected(kWaitMs) && PeerIsSameUser(client.socketDescriptor());
}

// A socket file that refuses connections is what a crashed copy leaves behind. Asked without
// waiting, since a copy that retries asks from its event loop; a full backlog is a live copy.
bool SomeoneListens(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.string().size() >= sizeof address.sun_path) {
        return true;  // not reachable, so not to be removed either
    }
    std::strcpy(address.sun_path, socket.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return true;
    }
    const bool refused =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        (errno == ECONNREFUSED || errno == ENOENT);
    ::close(fd);
    return !refused;
}

// What stands in the way of a server at socket, for the one line that says the guard is off.
std::string WhyNotListening(const std::filesystem::path& socket, const QLocalServer& server) {
    struct stat info {};
    if (::lstat(socket.c_str(), &info) == 0 && !S_ISSOCK(info.st_mode)) {
        return socket.string() + (S_ISDIR(info.st_mode) ? " is a directory" : " is not a socket");
    }
    return socket.string() + " cannot be listened on: " + server.errorString().toStdString();
}

// Reads one line within the deadline; empty when none arrives or it is too long.
QByteArray ReadLine(QLocalSocket& socket, const QDeadlineTimer& deadline) {
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > kMaxLine || deadline.hasExpired() ||
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return {};
        }
    }
    return socket.readLine(kMaxLine + 1);
}

// The request, with the later start's token after a blank; nothing when it is no request.
std::optional<std::string> TokenOfRequest(const QByteArray& line) {
    const QByteArray request(kRequest);
    if (!line.endsWith('\n') || !line.startsWith(request)) {
        return std::nullopt;
    }
    const QByteArray rest = line.mid(request.size(), line.size() - request.size() - 1);
    if (rest.isEmpty()) {
        return std::string();
    }
    std::string token(rest.constData() + 1, static_cast<std::size_t>(rest.size() - 1));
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

RunningCopyChannel::~RunningCopyChannel() = default;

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
    return server_ && server_->isListening();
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
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(ServerName(socket))) {
        if (server->serverError() == QAbstractSocket::AddressInUseError && SomeoneListens(socket)) {
            return false;  // another copy holds the channel
        }
        if (server->serverError() != QAbstractSocket::AddressInUseError ||
            !QLocalServer::removeServer(ServerName(socket)) ||
            !server->listen(ServerName(socket))) {
            trouble_ = WhyNotListening(socket, *server);
            return false;
        }
    }
    ::chmod(socket.c_str(), 0600);
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(),
                     [this] { AcceptPending(); });
    server_ = std::move(server);
    return true;
}

void RunningCopyChannel::AcceptPending() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A client that says nothing is dropped rather than kept open for ever.
        QTimer::singleShot(kWaitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxLine) {
                    socket->abort();
                }
                return;
            }
            const std::optional<std::string> token = TokenOfRequest(socket->readLine(kMaxLine + 1));
            if (token && bringForward_ && bringForward_(*token)) {
                socket->write(kAnswer);
            }
            socket->disconnectFromServer();
        });
    }
}

bool RunningCopyChannel::BringForward(std::string_view startupToken) {
    if (dir_.empty()) {
        return false;
    }
    QLocalSocket client;
    if (!ConnectToSameUser(client, SocketPath())) {
        return false;
    }
    QByteArray request(kRequest);
    if (IsSendableToken(startupToken)) {
        request += ' ';
        request += QByteArray(startupToken.data(), static_cast<qsizetype>(startupToken.size()));
    }
    client.write(request + '\n');
    const QDeadlineTimer deadline(kAnswerWaitMs);
    if (!client.flush() && client.bytesToWrite() > 0 &&
        !client.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    return ReadLine(client, deadline) == kAnswer;
}

}  // namespace zv::qt
