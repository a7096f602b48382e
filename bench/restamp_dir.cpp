// restamp_dir [--date TEXT] [--time TEXT] DIR: one directory run without a window.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "bench/headless_dialog.h"
#include "engine/restamp.h"
#include "resources/ids.h"

namespace {

// Runs one directory restamp from the command line and reports it through the exit status.
// ParseArguments turns argv into Arguments, or into nothing on bad use, which ends in status 2.
// Otherwise main puts the texts into the dialog's fields, flags in the entry which of them were
// given, and calls RestampDirectory; a result of 1 becomes status 0 and any other becomes 1.
struct Arguments {
    std::optional<std::string> date;
    std::optional<std::string> time;
    std::string directory;
};

std::optional<Arguments> ParseArguments(int argc, char** argv) {
    Arguments arguments;
    bool haveDirectory = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A trailing "--date" without a value fails this test and, as it starts with "--", ends in
        // the usage message.
        if ((argument == "--date" || argument == "--time") && i + 1 < argc) {
            (argument == "--date" ? arguments.date : arguments.time) = argv[++i];
        } else if (!argument.starts_with("--") && !argument.empty() && !haveDirectory) {
            arguments.directory = argument;
            haveDirectory = true;
        } else {
            return std::nullopt;
        }
    }
    if (!haveDirectory) {
        return std::nullopt;
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = ParseArguments(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: restamp_dir [--date YYYY/MM/DD] [--time HH:MM:SS] DIR\n");
        return 2;
    }
    zv::bench::HeadlessDialog dialog(stdout);
    dialog.SetItemText(zv::ids::kNewDateField, arguments->date.value_or(""));
    dialog.SetItemText(zv::ids::kNewTimeField, arguments->time.value_or(""));
    zv::StampEntry entry;
    // The flag tells an empty text from an absent one: --date "" gives 1 and no --date gives 0,
    // though the field is empty in both cases.
    entry.newDate = arguments->date ? 1 : 0;
    entry.newTime = arguments->time ? 1 : 0;
    std::string directory = arguments->directory;
    // back() needs a non-empty string, which holds because ParseArguments refuses an empty DIR.
    // "/tmp/a" becomes "/tmp/a/".
    if (directory.back() != '/') {
        directory += '/';
    }
    std::string targetPath;
    return zv::RestampDirectory(dialog, directory, entry, targetPath) == 1 ? 0 : 1;
}
