// Reading the command line beside Qt, which takes its own options out of it later.
#include "app/command_line.h"

#include <algorithm>
#include <array>

namespace zv::app {
namespace {

// Qt's options that take the next argument as their value; Qt reads "--name" as "-name".
constexpr std::array<std::string_view, 17> kQtOptionsWithValue = {"-platform",
                                                                  "-platformpluginpath",
                                                                  "-platformtheme",
                                                                  "-plugin",
                                                                  "-qwindowgeometry",
                                                                  "-geometry",
                                                                  "-qwindowtitle",
                                                                  "-title",
                                                                  "-qwindowicon",
                                                                  "-icon",
                                                                  "-display",
                                                                  "-name",
                                                                  "-style",
                                                                  "-stylesheet",
                                                                  "-session",
                                                                  "-visual",
                                                                  "-ncols"};

// Drops one dash from a leading "--", so "--platform" becomes "-platform", while "-platform" and
// "file" come back unchanged. The result is a view of the caller's characters and must not outlive
// them.
std::string_view AsQtOption(std::string_view argument) {
    if (argument.starts_with("--")) {
        argument.remove_prefix(1);
    }
    return argument;
}

// Only a whole match counts, so "-platform=xcb" is not taken as an option with a separate value,
// and the argument after it is read on its own.
bool TakesValue(std::string_view qtOption) {
    return std::find(kQtOptionsWithValue.begin(), kQtOptionsWithValue.end(), qtOption) !=
           kQtOptionsWithValue.end();
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool help = argument == "--help" || argument == "-h";
        if (help || argument == "--version" || argument == "-v") {
            if (line.request == Request::Run) {
                line.request = help ? Request::Help : Request::Version;
            }
            continue;
        }
        if (argument == kDesktopEntryOption) {
            line.desktopEntry = true;
            continue;
        }
        const std::string_view option = AsQtOption(argument);
        if (!TakesValue(option) || i + 1 >= argc) {
            continue;
        }
        const std::string_view value = argv[++i];
        if (option == "-platform") {
            line.platform = value;
        } else if (option == "-display") {
            line.display = value;
        }
    }
    return line;
}

std::string UsageText() {
    return "Usage: zarvelin [-h | --help | -v | --version] [--desktop-entry] [Qt options]\n"
           "Changes the date and time stamp of a file or of every plain file of a directory.\n"
           "\n"
           "  -h, --help       print this text and exit\n"
           "  -v, --version    print the version and exit\n"
           "  --desktop-entry  the start is the desktop entry's, whose Exec line passes it\n"
           "\n"
           "Qt's own options act as in any Qt program (-display NAME, -platform NAME,\n"
           "-style NAME, -reverse and others); every other argument is ignored.\n"
           "The settings are kept in ZARVELIN.INI in the directory the program is started\n"
           "from; started from the applications menu, in $XDG_CONFIG_HOME/zarvelin/\n"
           "(~/.config/zarvelin/). See zarvelin(1).\n";
}

}  // namespace zv::app
