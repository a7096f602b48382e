// The packed stamp record, the user's entry and the text forms between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zv {

// Last-modification date and time as the two MS-DOS words, time word first.
struct FileStamp {
    std::uint16_t time = 0;  // bits 0-4 seconds/2, 5-10 minutes, 11-15 hours
    std::uint16_t date = 0;  // bits 0-4 day, 5-8 month, 9-15 years since 1980
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Each entry text holds at most this many characters.
inline constexpr std::size_t kEntryTextMax = 15;

// The user's entry of a new date and/or time.
struct StampEntry {
    int newDate = 0;  // option flags, 0 or 1
    int newTime = 0;
    std::string dateText;  // expected YYYY/MM/DD, at most kEntryTextMax characters
    std::string timeText;  // expected HH:MM:SS, at most kEntryTextMax characters
};

// The converted values of an accepted entry.
struct StampFields {
    int yearOffset = 0;  // year - 1980, possibly out of 0..127
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int twoSeconds = 0;
};

// The two display texts of a stamp.
struct StampTexts {
    std::string date;  // YYYY/MM/DD
    std::string time;  // HH:MM:SS
};

StampTexts FormatStamp(FileStamp stamp);
// 1 when the texts of the options that are on are accepted (fields filled), 0 otherwise.
int ParseStampEntry(const StampEntry& entry, StampFields& fields);
FileStamp MergeStamp(FileStamp stamp, const StampEntry& entry, const StampFields& fields);

}  // namespace zv
