// A second process for the tests: works the atoms and the running-copy channel from outside.
//   add DIR NAME [TIMES]   prints the atom (the last one)
//   find DIR NAME          prints the atom or 0
//   delete DIR ATOM
//   publish DIR            prints "ready" once it listens ("waiting" first while another copy
//                          does), then "forward" for every request, until killed
//   bring-forward DIR      exit code 0 when the running copy came forward, 1 when none runs,
//                          3 when it is ending, 4 when it said nothing in time
//   publish-ending DIR     as publish, but answers that it is ending
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/qt/process/atom_store.h"
#include "platform/qt/process/running_copy_channel.h"

namespace {

int Publish(const char* dir, bool cameForward) {
    zv::qt::RunningCopyChannel channel(dir);
    const bool listening = channel.Publish([cameForward](const std::string& token) {
        std::printf("forward %s\n", token.c_str());
        std::fflush(stdout);
        return cameForward;
    });
    // "waiting" when another copy holds the channel; "ready" once this one listens.
    std::puts(listening ? "ready" : "waiting");
    std::fflush(stdout);
    QTimer poll;
    if (!listening) {
        QObject::connect(&poll, &QTimer::timeout, [&channel, &poll] {
            if (channel.Listening()) {
                std::puts("ready");
                std::fflush(stdout);
                poll.stop();
            }
        });
        poll.start(20);
    }
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        return 2;
    }
    const std::string command = argv[1];
    const char* dir = argv[2];
    zv::qt::AtomStore atoms{dir};
    if (command == "add" && argc >= 4) {
        const int times = argc >= 5 ? std::atoi(argv[4]) : 1;
        zv::Atom atom = 0;
        for (int i = 0; i < times; ++i) {
            atom = atoms.Add(argv[3]);
            if (atom == 0) {
                return 1;
            }
        }
        std::printf("%u\n", atom);
        return 0;
    }
    if (command == "find" && argc >= 4) {
        std::printf("%u\n", atoms.Find(argv[3]));
        return 0;
    }
    if (command == "delete" && argc >= 4) {
        atoms.Delete(static_cast<zv::Atom>(std::strtoul(argv[3], nullptr, 10)));
        return 0;
    }
    if (command == "publish" || command == "publish-ending") {
        return Publish(dir, command == "publish");
    }
    if (command == "bring-forward") {
        using Answer = zv::qt::RunningCopyChannel::Answer;
        switch (zv::qt::RunningCopyChannel(dir).BringForward(argc >= 4 ? argv[3] : "")) {
            case Answer::CameForward:
                return 0;
            case Answer::None:
                return 1;
            case Answer::Ending:
                return 3;
            case Answer::Silent:
                return 4;
        }
    }
    return 2;
}
