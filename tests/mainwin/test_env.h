// Test surroundings: a private temporary directory as the current one, a fixed time zone, files.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scoped_time_zone.h"

namespace zv::test {

// A fresh directory that is the current one while the value lives, so the settings file the
// program writes lands there.
class ScopedWorkDir {
  public:
    ScopedWorkDir() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zv-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~ScopedWorkDir() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The directory as the engine keeps it: with a trailing slash.
    std::string DirText() const { return path_.string() + "/"; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// Writes a file and gives it the modification time (in the current time zone).
inline std::string MakeFile(const std::filesystem::path& path, std::tm when) {
    std::ofstream(path) << "content";
    const std::time_t t = std::mktime(&when);
    const timespec times[2] = {{t, 0}, {t, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path.string();
}

inline std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    when.tm_isdst = -1;
    return when;
}

inline std::tm ModificationTime(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    std::tm when{};
    localtime_r(&info.st_mtime, &when);
    return when;
}

}  // namespace zv::test
