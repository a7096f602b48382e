// The temporary file of a save, under a name of this program's own mark, and the sweep of those
// that a killed save left behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/profile/unique_fd.h"

namespace zv {

struct TemporaryFile {
    UniqueFd fd;  // holds the file's lock while the save lives
    std::string name;
};

// Whether name has the mark: ".zarvelin-save-", sixteen lowercase hexadecimal digits, ".tmp";
// thirty-five bytes whatever the name of the file saved.
bool IsTemporaryName(std::string_view name);

// A new file of that mark in the directory, created with mode (less the umask) and locked;
// an invalid fd when none could be made.
TemporaryFile CreateTemporary(int directory, mode_t mode);

// Removes from the directory the plain files of the mark that are this user's and that no
// living save holds locked. Other names, other users' files and links are never touched.
void RemoveLeftTemporaries(int directory);

}  // namespace zv
