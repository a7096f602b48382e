// Sets TZ for the life of the guard, so a test sees the same local time on every machine.
#pragma once

#include <optional>
#include <string>

namespace zv::test {

class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
    // False when the zone's data is not installed.
    static bool Available(const char* zone);

  private:
    std::optional<std::string> previous_;
};

}  // namespace zv::test
