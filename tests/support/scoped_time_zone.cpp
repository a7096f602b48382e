// Sets TZ for the life of the guard and restores the previous zone.
#include "tests/support/scoped_time_zone.h"

#include <stdlib.h>

#include <ctime>
#include <filesystem>

namespace zv::test {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    if (const char* current = ::getenv("TZ")) {
        previous_ = current;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (previous_) {
        ::setenv("TZ", previous_->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

bool ScopedTimeZone::Available(const char* zone) {
    return std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone);
}

}  // namespace zv::test
