// Real temporary files, a guarded time zone and privilege-dropped children for file tests.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/scoped_time_zone.h"

namespace zv::test {

// Names the rows of a table test after their name field.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

// Table rows print as their name, so that test names stay readable.
template <class Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// A unique directory of its own, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& content = "");
void MakeFifo(const std::string& path);
// A symbolic link at link that points to target.
void MakeSymlink(const std::string& target, const std::string& link);
// A directory holding one of everything a listing meets: plain, hidden and read-only files, a
// subdirectory with a file, a FIFO, a link to outside/target and a link to the subdirectory.
void MakeMixedDirectory(const std::string& dir, const std::string& outside);
void SetModificationTime(const std::string& path, time_t seconds, long nanoseconds = 0);
timespec ModificationTime(const std::string& path);  // of the link itself, never followed
mode_t Mode(const std::string& path);
// Seconds since the epoch of a UTC calendar time.
time_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Descriptors this process has open, as /proc/self/fd lists them.
int OpenDescriptorCount();

// Runs body in a child with dir as a tmpfs of its own, filled by setup and then remounted
// read-only; empty when mount namespaces are not available here.
std::optional<int> RunOnReadOnlyMount(const std::string& dir, const std::function<void()>& setup,
                                      const std::function<int()>& body);

}  // namespace zv::test
