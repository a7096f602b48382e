// The settings file's place: the current directory for a start from a terminal, the user's
// configuration folder for a start through the desktop entry.
#pragma once

#include <string_view>

#include "state/settings_location.h"

namespace zv {

// $XDG_CONFIG_HOME/zarvelin/ZARVELIN.INI; a configuration home that is not absolute counts as
// unset, and then ~/.config is taken. The current directory's file when no home is known.
SettingsLocation DesktopSettingsLocation(std::string_view configHome, std::string_view home);
// The same from XDG_CONFIG_HOME and HOME, or the user's entry in the password database.
SettingsLocation DesktopSettingsLocation();

enum class FolderUse { Usable, Missing, Refused };

// Whether the location's folder may hold the file: a directory of this user, reached through
// no symbolic link but this user's own or root's, as is the configuration home above it. A
// location without a folder (the current directory's file) is always usable.
FolderUse CheckSettingsFolder(const SettingsLocation& location);

// Makes a missing folder and the configuration home above it where that is missing too, each
// 0700; none at the far end of a link. False when the folder may not be used or cannot be made.
bool MakeSettingsFolder(const SettingsLocation& location);

}  // namespace zv
