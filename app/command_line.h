// What the program takes from its command line: two requests of its own and the start's kind;
// Qt's own options stay for Qt, every other argument is ignored.
#pragma once

#include <string>
#include <string_view>

namespace zv::app {

// Marks a start through the desktop entry, whose Exec line passes it.
inline constexpr std::string_view kDesktopEntryOption = "--desktop-entry";

enum class Request { Run, Help, Version };

struct CommandLine {
    Request request = Request::Run;  // the first of --help (-h) and --version (-v) given
    bool desktopEntry = false;
    std::string platform;  // Qt's -platform, empty when not given
    std::string display;   // Qt's -display, empty when not given
};

// The value of a Qt option that takes one is never read as an option of the program's.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The text --help prints, ending in a line break.
std::string UsageText();

}  // namespace zv::app
