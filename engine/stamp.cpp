// The stamp's display texts, the entry rules and the merge of an accepted entry into a stamp.
#include "engine/stamp.h"

#include <cstdio>
#include <string_view>

namespace zv {
namespace {

// The text up to its first NUL, as the entry rules measure it.
std::string_view CText(const std::string& text) {
    // The view borrows the string's storage, so text must outlive it and stay unchanged while it
    // is used.
    return {text.c_str()};
}

// Byte-wise comparison of unsigned bytes; a prefix sorts first.
int CompareText(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        // Compared as unsigned, a byte above 0x7F sorts after the digits whether or not plain char
        // is signed.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Stops at the first character that is not a digit and gives 0 when there is none at the front.
// Pieces are at most four characters long, so the sum cannot overflow.
int LeadingDigitsValue(std::string_view piece) {
    int value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The range test is on the text alone: no numeric check follows it.
bool TakePiece(std::string_view text, std::size_t position, std::size_t length,
               std::string_view lowest, std::string_view highest, int& value) {
    // substr throws when position lies past the end of text. The exact lengths that
    // ParseStampEntry demands first keep the positions used here inside it.
    const std::string_view piece = text.substr(position, length);
    // For digit pieces of equal width, text order is number order: "2024" sorts after "1980" and
    // before "2100".
    if (CompareText(piece, lowest) < 0 || CompareText(piece, highest) > 0) {
        return false;
    }
    value = LeadingDigitsValue(piece);
    return true;
}

// Pieces are taken by position and the separators are not looked at: "2024/03/15" gives yearOffset
// 44, month 3 and day 15. The day is not compared with the month's length.
bool ParseDate(std::string_view text, StampFields& fields) {
    int year = 0;
    if (!TakePiece(text, 0, 4, "1980", "2100", year)) {
        return false;
    }
    fields.yearOffset = year - 1980;
    return TakePiece(text, 5, 2, "01", "12", fields.month) &&
           TakePiece(text, 8, 2, "01", "31", fields.day);
}

bool ParseTime(std::string_view text, StampFields& fields) {
    int second = 0;
    if (!TakePiece(text, 0, 2, "00", "23", fields.hour) ||
        !TakePiece(text, 3, 2, "00", "59", fields.minute) ||
        !TakePiece(text, 6, 2, "00", "59", second)) {
        return false;
    }
    // The stamp counts seconds in twos, so an odd second is rounded down: 59 is stored as 29 and
    // shown again as 58.
    fields.twoSeconds = second / 2;
    return true;
}

}  // namespace

// Unpacks the bit fields without checking their ranges: date 0x586F gives "2024/03/15", time
// 0x6DAF gives "13:45:30", and a zero date gives "1980/00/00".
StampTexts FormatStamp(FileStamp stamp) {
    const unsigned day = stamp.date & 0x1Fu;
    const unsigned month = (stamp.date >> 5u) & 0x0Fu;
    const unsigned year = ((stamp.date >> 9u) & 0x7Fu) + 1980u;
    const unsigned hour = (stamp.time >> 11u) & 0x1Fu;
    const unsigned minute = (stamp.time >> 5u) & 0x3Fu;
    const unsigned seconds = (stamp.time & 0x1Fu) * 2u;
    char date[16];
    char time[16];
    std::snprintf(date, sizeof date, "%4u/%02u/%02u", year, month, day);
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", hour, minute, seconds);
    return {date, time};
}

int ParseStampEntry(const StampEntry& entry, StampFields& fields) {
    const std::string_view date = CText(entry.dateText);
    const std::string_view time = CText(entry.timeText);
    if (entry.newDate && date.size() != 10) {
        return 0;
    }
    if (entry.newTime && time.size() != 8) {
        return 0;
    }
    // Parsing works on a copy, so a refused entry leaves the caller's fields as they were, even
    // when an earlier piece was already converted.
    StampFields parsed = fields;
    if (entry.newDate && !ParseDate(date, parsed)) {
        return 0;
    }
    if (entry.newTime && !ParseTime(time, parsed)) {
        return 0;
    }
    fields = parsed;
    return 1;
}

// An option that is off leaves its whole word as the file had it. In an enabled word, each step
// clears one field's bits and puts in the new value, masked so that it cannot spill into its
// neighbours.
FileStamp MergeStamp(FileStamp stamp, const StampEntry& entry, const StampFields& fields) {
    if (entry.newDate) {
        unsigned date = stamp.date;
        date = (date & ~0x001Fu) | (static_cast<unsigned>(fields.day) & 0x1Fu);
        date = (date & 0xFE1Fu) | ((static_cast<unsigned>(fields.month) & 0x0Fu) << 5u);
        date = (date & 0x01FFu) | ((static_cast<unsigned>(fields.yearOffset) & 0x7Fu) << 9u);
        stamp.date = static_cast<std::uint16_t>(date);
    }
    if (entry.newTime) {
        unsigned time = stamp.time;
        time = (time & ~0x001Fu) | (static_cast<unsigned>(fields.twoSeconds) & 0x1Fu);
        time = (time & 0xF81Fu) | ((static_cast<unsigned>(fields.minute) & 0x3Fu) << 5u);
        time = (time & 0x07FFu) | ((static_cast<unsigned>(fields.hour) & 0x1Fu) << 11u);
        stamp.time = static_cast<std::uint16_t>(time);
    }
    return stamp;
}

}  // namespace zv
