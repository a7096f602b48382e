// The two DOS stamp words and the local-time instants they stand for.
#pragma once

#include <time.h>

#include <cstdint>
#include <optional>

#include "platform/dosfs/fs_result.h"

namespace zv::dosfs {

// Time word first: bits 0-4 seconds/2, 5-10 minutes, 11-15 hours; the date word: bits 0-4 day,
// 5-8 month, 9-15 years since 1980.
struct DosStamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    friend bool operator==(const DosStamp&, const DosStamp&) = default;
};

// The words of an instant in the process's time zone; a year outside 1980-2107 gives date word
// 0. Empty when the instant has no local time at all.
std::optional<DosStamp> PackLocalTime(const timespec& instant);

// The instant to write so that the file carries wanted, given the instant it has and the words
// read from it. A word equal to the one read keeps the instant's exact part (seconds,
// nanoseconds, a year the words cannot hold); a changed word must name a real local time, and
// of a repeated hour the earlier instant is taken.
FsResult<timespec> ResolveLocalTime(const timespec& current, DosStamp read, DosStamp wanted);

// The two conversions above for a whole directory run, remembering the last answer of each: the
// files of a run mostly share their second, and wherever a new time word is written the instant
// depends on the wanted words alone, the same for every file of the run.
class LocalTimeCache {
  public:
    // The answers remembered are given here, where every file of a run asks.
    std::optional<DosStamp> Pack(const timespec& instant) {
        if (havePacked_ && packedSecond_ == instant.tv_sec) {
            return packed_;
        }
        return PackAnew(instant);
    }
    FsResult<timespec> Resolve(const timespec& current, DosStamp read, DosStamp wanted) {
        if (haveResolved_ && wanted.time != read.time && resolvedFor_ == wanted) {
            return resolved_;
        }
        return ResolveAnew(current, read, wanted);
    }

  private:
    std::optional<DosStamp> PackAnew(const timespec& instant);
    FsResult<timespec> ResolveAnew(const timespec& current, DosStamp read, DosStamp wanted);

    bool havePacked_ = false;
    time_t packedSecond_ = 0;
    std::optional<DosStamp> packed_;
    bool haveResolved_ = false;
    DosStamp resolvedFor_;
    FsResult<timespec> resolved_;
};

}  // namespace zv::dosfs
