// A unique temporary directory that is the current one for the test's lifetime, with file helpers.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

namespace zv::test {

// Makes a fresh directory the current one, then goes back and deletes the tree when the object
// ends; the free functions read, write and count files, usually by relative path. The current
// directory belongs to the whole process, so nested objects must end in reverse order. If mkdtemp
// fails, path_ stays empty and the current directory does not change.
class WorkDir {
  public:
    WorkDir() : previous_(std::filesystem::current_path()) {
        // mkdtemp writes the unique name over the six X's, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "zvs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            std::filesystem::current_path(path_);
        }
    }
    ~WorkDir() {
        std::error_code error;
        std::filesystem::current_path(previous_, error);
        // A test may have taken the owner's rights away, and remove_all could not empty the
        // directory without them.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(path_, error);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline int CountEntries(const std::filesystem::path& dir) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++count;
    }
    return count;
}

}  // namespace zv::test
