// The runtime directory as a path for the atoms and the socket, and the line that says why not.
#include "platform/qt/process/runtime_directory.h"

namespace zv::qt {
namespace {

// Turns the outcome of OpenPrivateDirectory into a path to use and into a line that explains a
// refusal. The refusal code decides both: None fills dir and leaves the line empty, while any
// other value leaves dir empty and gives GuardOffLine something to say. The path looked at is kept
// either way, because the message has to name a directory that dir no longer shows.
const char* Describe(DirectoryRefusal refusal) {
    switch (refusal) {
        case DirectoryRefusal::None:
            break;
        case DirectoryRefusal::CannotCreate:
            return "cannot be created";
        case DirectoryRefusal::CannotOpen:
            return "cannot be opened";
        case DirectoryRefusal::NotADirectory:
            return "is not a directory";
        case DirectoryRefusal::SymbolicLink:
            return "is a symbolic link";
        case DirectoryRefusal::OtherUser:
            return "belongs to another user";
        case DirectoryRefusal::OpenToOthers:
            return "is open to other users";
    }
    return "";
}

}  // namespace

DirectoryCheck CheckPrivateDirectory(const std::filesystem::path& dir) {
    // dir starts empty and is filled only on None, so a caller that tests just the path cannot
    // pick up a refused directory.
    DirectoryCheck check{{}, dir, OpenPrivateDirectory(dir.string()).refusal};
    if (check.refusal == DirectoryRefusal::None) {
        check.dir = dir;
    }
    return check;
}

DirectoryCheck CheckRuntimeDirectory() {
    return CheckPrivateDirectory(RuntimeDirectoryPath());
}

std::string GuardOffLine(const DirectoryCheck& check) {
    if (check.refusal == DirectoryRefusal::None) {
        return {};
    }
    return "zarvelin: no guard against a second running copy: the runtime directory " +
           check.tried.string() + " " + Describe(check.refusal);
}

}  // namespace zv::qt
