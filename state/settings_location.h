// Where the settings file is, chosen once at start-up.
#pragma once

#include <string>

namespace zv {

struct SettingsLocation {
    // Relative names are found through the current directory at each access.
    std::string file = "./ZARVELIN.INI";
    // The program's own configuration folder that holds the file, made when first written;
    // empty for the current directory.
    std::string folder;
};

}  // namespace zv
