// The running copy is found and brought forward from another process, and only then.
#include "platform/qt/process/running_copy_channel.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform_qt_process/process_runner.h"
#include "tests/platform_qt_process/temp_dir.h"

namespace zv::test {
namespace {

// A socket at path that nothing of the channel's runs: one listening and never accepted from,
// which leaves the file behind on destruction as a crashed process would; or a connection that
// waits in a listener's backlog.
class RawSocket {
  public:
    enum class Role { Listening, WaitingClient };

    RawSocket(const std::filesystem::path& path, Role role)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (role == Role::WaitingClient) {
            ok_ = ::connect(fd_, generic, sizeof address) == 0;
        } else {
            ok_ = ::bind(fd_, generic, sizeof address) == 0 && ::listen(fd_, 4) == 0;
        }
    }
    ~RawSocket() { ::close(fd_); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    bool ok() const { return ok_; }

  private:
    int fd_;
    bool ok_ = false;
};

using Answer = qt::RunningCopyChannel::Answer;

class RunningCopyChannelTest : public ::testing::Test {
  protected:
    // Waits for a helper while this process's event loop keeps serving the channel.
    static int FinishWhileServing(QProcess& process) {
        QSignalSpy finished(&process, &QProcess::finished);
        if (!finished.wait(20000)) {
            return -1;
        }
        return process.exitCode();
    }

    // Starts a helper that publishes, and waits until it listens.
    void StartPublisher(QProcess& process) {
        StartHelper(process, HelperArguments("publish", temp_.path()));
        ASSERT_TRUE(process.waitForReadyRead(20000));
        ASSERT_EQ(process.readLine().trimmed(), "ready");
    }

    TempDir temp_;
    qt::RunningCopyChannel channel_{temp_.path()};
};

TEST_F(RunningCopyChannelTest, LaterStartBringsPublishedCopyForward) {
    int calls = 0;
    ASSERT_TRUE(channel_.Publish([&calls](const std::string&) {
        ++calls;
        return true;
    }));
    QProcess later;
    StartHelper(later, HelperArguments("bring-forward", temp_.path()));
    EXPECT_EQ(FinishWhileServing(later), 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(RunningCopyChannelTest, FindsCopyRunningInAnotherProcess) {
    QProcess running;
    StartPublisher(running);
    EXPECT_EQ(channel_.BringForward(), Answer::CameForward);
    ASSERT_TRUE(running.waitForReadyRead(5000));
    EXPECT_EQ(running.readLine().trimmed(), "forward");
}

// The later start's launcher token reaches the running copy; one that could change what the
// request says is left out, and the request still stands.
TEST_F(RunningCopyChannelTest, StartupTokenReachesTheRunningCopy) {
    std::vector<std::string> tokens;
    ASSERT_TRUE(channel_.Publish([&tokens](const std::string& token) {
        tokens.push_back(token);
        return true;
    }));
    const std::string longest(qt::RunningCopyChannel::kMaxTokenBytes, 't');
    for (const std::string& sent :
         {std::string("launcher-1234_TIME5678"), longest, std::string("two words"),
          std::string("line\nbreak"), longest + "t"}) {
        QProcess later;
        StartHelper(later,
                    HelperArguments("bring-forward", temp_.path(), {QString::fromStdString(sent)}));
        EXPECT_EQ(FinishWhileServing(later), 0) << sent;
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"launcher-1234_TIME5678", longest, "", "", ""}));
}

TEST_F(RunningCopyChannelTest, LiveCopysSocketIsNotTaken) {
    QProcess running;
    StartPublisher(running);
    EXPECT_FALSE(channel_.Publish([](const std::string&) { return true; }));
    EXPECT_EQ(channel_.BringForward(), Answer::CameForward) << "the first copy still answers";
}

TEST_F(RunningCopyChannelTest, NothingListeningGivesFalse) {
    EXPECT_EQ(channel_.BringForward(), Answer::None);
    EXPECT_EQ(qt::RunningCopyChannel(std::filesystem::path{}).BringForward(), Answer::None);
    EXPECT_FALSE(qt::RunningCopyChannel(std::filesystem::path{}).Publish([](const std::string&) {
        return true;
    }));
}

// Nothing but a socket may stand under the channel's name; what does is told, and a live copy
// that keeps the channel is no trouble at all.
TEST_F(RunningCopyChannelTest, WhatBlocksTheChannelIsTold) {
    const std::filesystem::path socket = channel_.SocketPath();
    std::filesystem::create_directory(socket);
    EXPECT_FALSE(channel_.Publish([](const std::string&) { return true; }));
    EXPECT_EQ(channel_.Trouble(), socket.string() + " is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(socket));

    std::filesystem::remove(socket);
    const std::filesystem::path lock = socket.string() + ".lock";
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    qt::RunningCopyChannel blocked(temp_.path());
    EXPECT_FALSE(blocked.Publish([](const std::string&) { return true; }));
    EXPECT_EQ(blocked.Trouble(), lock.string() + " is a directory");

    std::filesystem::remove(lock);
    QProcess running;
    StartPublisher(running);
    qt::RunningCopyChannel keptOff(temp_.path());
    EXPECT_FALSE(keptOff.Publish([](const std::string&) { return true; }));
    EXPECT_EQ(keptOff.Trouble(), "");
}

TEST_F(RunningCopyChannelTest, StaleSocketFileIsReplaced) {
    { const RawSocket crashed(channel_.SocketPath(), RawSocket::Role::Listening); }
    ASSERT_TRUE(std::filesystem::exists(channel_.SocketPath()));
    EXPECT_EQ(channel_.BringForward(), Answer::None);

    int calls = 0;
    ASSERT_TRUE(channel_.Publish([&calls](const std::string&) {
        ++calls;
        return true;
    }));
    QProcess later;
    StartHelper(later, HelperArguments("bring-forward", temp_.path()));
    EXPECT_EQ(FinishWhileServing(later), 0);
    EXPECT_EQ(calls, 1);
}

// A listener that never answers (a hung copy) must not hang the new start, nor count as none.
TEST_F(RunningCopyChannelTest, SilentListenerIsToldApartWithinItsBound) {
    const RawSocket hung(channel_.SocketPath(), RawSocket::Role::Listening);
    ASSERT_TRUE(hung.ok());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(channel_.BringForward(), Answer::Silent);
    EXPECT_LT(clock.elapsed(), 10000);
}

// A running copy stopped when the later start asks: the start is told it is silent, not that
// none runs, and the stopped copy comes forward once it runs again. Its backlog filled by
// others' waiting connections makes no difference.
TEST_F(RunningCopyChannelTest, StoppedCopyIsSilentAndComesForwardWhenContinued) {
    QProcess running;
    StartPublisher(running);
    const auto pid = static_cast<pid_t>(running.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(channel_.BringForward("while-stopped"), Answer::Silent);
    EXPECT_LT(clock.elapsed(), 10000);

    std::vector<std::unique_ptr<RawSocket>> waiting;
    while (waiting.size() < 200) {
        auto client =
            std::make_unique<RawSocket>(channel_.SocketPath(), RawSocket::Role::WaitingClient);
        if (!client->ok()) {
            break;
        }
        waiting.push_back(std::move(client));
    }
    ASSERT_LT(waiting.size(), 200u) << "the backlog never filled";
    EXPECT_EQ(channel_.BringForward(), Answer::Silent) << "with its backlog full";
    waiting.clear();

    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(running.waitForReadyRead(20000));
    EXPECT_EQ(running.readLine().trimmed(), "forward while-stopped");
    EXPECT_EQ(channel_.BringForward(), Answer::CameForward);
}

TEST_F(RunningCopyChannelTest, OtherRequestsAreIgnored) {
    int calls = 0;
    ASSERT_TRUE(channel_.Publish([&calls](const std::string&) {
        ++calls;
        return true;
    }));
    for (const QByteArray& request :
         {QByteArray("hello\n"), QByteArray(200, 'x'),
          QByteArray("zarvelin come-forward 1 two words\n"),
          QByteArray("zarvelin come-forward 1x\n"), QByteArray(300, 'x') + '\n'}) {
        QLocalSocket client;
        client.connectToServer(QString::fromStdString(channel_.SocketPath().string()));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return client.state() == QLocalSocket::ConnectedState; }));
        client.write(request);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 5000))
            << "the channel hangs up";
        EXPECT_TRUE(client.readAll().isEmpty());
    }
    EXPECT_EQ(calls, 0);
}

// A copy that could not publish because another held the channel takes it when that one ends,
// cleanly or not, and can then be brought forward.
TEST_F(RunningCopyChannelTest, CopyKeptOffTakesTheChannelOnceItIsFree) {
    auto first = std::make_unique<qt::RunningCopyChannel>(temp_.path());
    ASSERT_TRUE(first->Publish([](const std::string&) { return true; }));
    int calls = 0;
    EXPECT_FALSE(channel_.Publish([&calls](const std::string&) {
        ++calls;
        return true;
    }));
    first.reset();
    EXPECT_TRUE(QTest::qWaitFor([this] { return channel_.Listening(); }, 20000));
    QProcess later;
    StartHelper(later, HelperArguments("bring-forward", temp_.path()));
    EXPECT_EQ(FinishWhileServing(later), 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(RunningCopyChannelTest, CopyKeptOffTakesOverFromACrashedCopy) {
    QProcess running;
    StartPublisher(running);
    QProcess keptOff;
    StartHelper(keptOff, HelperArguments("publish", temp_.path()));
    ASSERT_TRUE(keptOff.waitForReadyRead(20000));
    EXPECT_EQ(keptOff.readLine().trimmed(), "waiting");
    running.kill();  // its socket file stays behind
    ASSERT_TRUE(running.waitForFinished(20000));
    ASSERT_TRUE(std::filesystem::exists(channel_.SocketPath()));

    ASSERT_TRUE(keptOff.waitForReadyRead(20000));
    EXPECT_EQ(keptOff.readLine().trimmed(), "ready");
    EXPECT_EQ(channel_.BringForward(), Answer::CameForward);
    ASSERT_TRUE(keptOff.waitForReadyRead(5000));
    EXPECT_EQ(keptOff.readLine().trimmed(), "forward");
}

// A copy whose main dialog is gone says that it is ending, to a start in another process and
// to one in this process.
TEST_F(RunningCopyChannelTest, EndingCopySaysSo) {
    int calls = 0;
    ASSERT_TRUE(channel_.Publish([&calls](const std::string&) {
        ++calls;
        return false;
    }));
    QProcess later;
    StartHelper(later, HelperArguments("bring-forward", temp_.path()));
    EXPECT_EQ(FinishWhileServing(later), 3);
    EXPECT_EQ(calls, 1);

    const std::filesystem::path other = temp_.path() / "other";
    std::filesystem::create_directory(other);
    QProcess ending;
    StartHelper(ending, HelperArguments("publish-ending", other));
    ASSERT_TRUE(ending.waitForReadyRead(20000));
    ASSERT_EQ(ending.readLine().trimmed(), "ready");
    EXPECT_EQ(qt::RunningCopyChannel(other).BringForward(), Answer::Ending);
}

TEST_F(RunningCopyChannelTest, ClosingTheChannelWithdrawsIt) {
    {
        qt::RunningCopyChannel running(temp_.path());
        ASSERT_TRUE(running.Publish([](const std::string&) { return true; }));
    }
    EXPECT_FALSE(std::filesystem::exists(channel_.SocketPath()));
    EXPECT_EQ(channel_.BringForward(), Answer::None);
}

}  // namespace
}  // namespace zv::test
