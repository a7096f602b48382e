// Packing local time into DOS words and finding the instant a changed stamp names.
#include "platform/dosfs/dos_time.h"

namespace zv::dosfs {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool SameLocalFields(const tm& a, const tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Seconds from the epoch to the calendar time as if it were UTC, for any proleptic year.
std::int64_t SecondsAsIfUtc(const tm& fields) {
    const std::int64_t year = fields.tm_year + 1900LL - (fields.tm_mon < 2 ? 1 : 0);
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t month = fields.tm_mon + 1;
    const std::int64_t dayOfYear =
        (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + fields.tm_mday - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
}

// The earliest instant whose local time shows exactly these fields; none inside a skipped hour.
// The instant is the fields' seconds less the zone's offset, and that offset is one of the two in
// force a day before and a day after, which covers every change of a real zone.
std::optional<time_t> EarliestInstant(const tm& fields) {
    const std::int64_t asUtc = SecondsAsIfUtc(fields);
    long offsets[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const auto probe = static_cast<time_t>(asUtc + (i == 0 ? -86400 : 86400));
        tm around{};
        if (localtime_r(&probe, &around) == nullptr) {
            return std::nullopt;
        }
        offsets[i] = around.tm_gmtoff;
    }
    std::optional<time_t> earliest;
    for (int i = 0; i < (offsets[0] == offsets[1] ? 1 : 2); ++i) {
        const auto instant = static_cast<time_t>(asUtc - offsets[i]);
        tm shown{};
        if (localtime_r(&instant, &shown) == nullptr || !SameLocalFields(shown, fields)) {
            continue;
        }
        if (!earliest || instant < *earliest) {
            earliest = instant;
        }
    }
    return earliest;
}

bool ApplyDateWord(std::uint16_t date, tm& fields) {
    const int day = date & 0x1F;
    const int month = (date >> 5) & 0x0F;
    const int year = kFirstYear + ((date >> 9) & 0x7F);
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
    }
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    return true;
}

bool ApplyTimeWord(std::uint16_t time, tm& fields) {
    const int twoSeconds = time & 0x1F;
    const int minute = (time >> 5) & 0x3F;
    const int hour = (time >> 11) & 0x1F;
    if (hour > 23 || minute > 59 || twoSeconds > 29) {
        return false;
    }
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = twoSeconds * 2;
    return true;
}

// The earliest instant showing both words, which must name a real local time.
FsResult<timespec> ResolveWords(DosStamp wanted) {
    tm fields{};
    if (!ApplyDateWord(wanted.date, fields) || !ApplyTimeWord(wanted.time, fields)) {
        return {{}, Fail(FsError::NotRepresentable)};
    }
    const std::optional<time_t> instant = EarliestInstant(fields);
    if (!instant) {
        return {{}, Fail(FsError::NotRepresentable)};
    }
    return {{*instant, 0}, {}};
}

bool IsRealDate(std::uint16_t date) {
    tm fields{};
    return ApplyDateWord(date, fields);
}

}  // namespace

std::optional<DosStamp> PackLocalTime(const timespec& instant) {
    tm local{};
    if (localtime_r(&instant.tv_sec, &local) == nullptr) {
        return std::nullopt;
    }
    DosStamp stamp;
    stamp.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                            (local.tm_sec / 2));
    const int year = local.tm_year + 1900;
    if (year >= kFirstYear && year <= kLastYear) {
        stamp.date = static_cast<std::uint16_t>(((year - kFirstYear) << 9) |
                                                ((local.tm_mon + 1) << 5) | local.tm_mday);
    }
    return stamp;
}

FsResult<timespec> ResolveLocalTime(const timespec& current, DosStamp read, DosStamp wanted) {
    if (wanted == read) {
        return {current, {}};
    }
    tm fields{};
    if (localtime_r(&current.tv_sec, &fields) == nullptr) {
        return {{}, Fail(FsError::NotRepresentable)};
    }
    if (wanted.date != read.date && !ApplyDateWord(wanted.date, fields)) {
        return {{}, Fail(FsError::NotRepresentable)};
    }
    const bool timeChanged = wanted.time != read.time;
    if (timeChanged && !ApplyTimeWord(wanted.time, fields)) {
        return {{}, Fail(FsError::NotRepresentable)};
    }
    const std::optional<time_t> instant = EarliestInstant(fields);
    if (!instant) {
        return {{}, Fail(FsError::NotRepresentable)};
    }
    timespec result{};
    result.tv_sec = *instant;
    result.tv_nsec = timeChanged ? 0 : current.tv_nsec;
    return {result, {}};
}

std::optional<DosStamp> LocalTimeCache::PackAnew(const timespec& instant) {
    packed_ = PackLocalTime(instant);
    packedSecond_ = instant.tv_sec;
    havePacked_ = true;
    return packed_;
}

// A new time word over a real date word fixes every field; a date word left as read is the
// file's own date then, the same as the wanted one.
FsResult<timespec> LocalTimeCache::ResolveAnew(const timespec& current, DosStamp read,
                                               DosStamp wanted) {
    if (wanted.time == read.time) {
        return ResolveLocalTime(current, read, wanted);
    }
    if (!IsRealDate(wanted.date)) {
        return ResolveLocalTime(current, read, wanted);
    }
    resolved_ = ResolveWords(wanted);
    resolvedFor_ = wanted;
    haveResolved_ = true;
    return resolved_;
}

}  // namespace zv::dosfs
