// The rows of the settings file, in the order Exit writes them.
#include "settings/settings_table.h"

#include <array>
#include <cstddef>

#include "resources/ids.h"

namespace zv {
namespace {

using D = SettingDefault;
using K = SettingKey;
using W = WrittenWhen;

// Holds one constant row per settings key, so that loading and saving agree on section, key name,
// default and menu item. SettingFor uses the enumerator's value as the index, and the compile-time
// checks below keep rows and enumerators in step. SaveSettings decides in its own branches when a
// key is written, so a change to the "written when" column has to be matched there.
constexpr std::string_view kFlags = "Flags";
constexpr std::string_view kPosition = "Position";
constexpr std::string_view kProcessing = "Processing";

// clang-format off
constexpr std::array kTable = {
    //      id                    section      key                  default from      number text  written when     menu item
    Setting{K::Prompt,            kFlags,      "PROMPT",            D::Number,        0,     "",   W::Always,       ids::kCmdPrompts},
    Setting{K::Top,               kFlags,      "TOP",               D::Number,        0,     "",   W::Always,       ids::kCmdTop},
    Setting{K::MinStart,          kFlags,      "MINSTART",          D::Number,        0,     "",   W::Always,       ids::kCmdMinStart},
    Setting{K::WinPosSave,        kFlags,      "WINPSAVE",          D::Number,        0,     "",   W::Always,       ids::kCmdWinPosSave},
    Setting{K::X,                 kPosition,   "X",                 D::CurrentWindow, 0,     "",   W::WinPosSave,   0},
    Setting{K::Y,                 kPosition,   "Y",                 D::CurrentWindow, 0,     "",   W::WinPosSave,   0},
    Setting{K::H,                 kPosition,   "H",                 D::CurrentWindow, 0,     "",   W::WinPosSave,   0},
    Setting{K::V,                 kPosition,   "V",                 D::CurrentWindow, 0,     "",   W::WinPosSave,   0},
    Setting{K::MinX,              kPosition,   "MINX",              D::Number,        8,     "",   W::WinPosSave,   0},
    Setting{K::MinY,              kPosition,   "MINY",              D::Number,        15,    "",   W::WinPosSave,   0},
    Setting{K::LastFileSave,      kFlags,      "LASTFILESAVE",      D::Number,        0,     "",   W::Always,       ids::kCmdLastFileSave},
    Setting{K::FileDirectoryName, kProcessing, "FILEDIRECTORYNAME", D::Text,          0,     "./", W::LastFileSave, 0},
    Setting{K::StampSave,         kFlags,      "STAMPSAVE",         D::Number,        0,     "",   W::Always,       ids::kCmdStampSave},
    Setting{K::DateStamp,         kProcessing, "DATESTAMP",         D::HeldText,      0,     "",   W::StampSave,    0},
    Setting{K::TimeStamp,         kProcessing, "TIMESTAMP",         D::HeldText,      0,     "",   W::StampSave,    0},
};
// clang-format on

constexpr bool RowsFollowKeys() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        // X, for example, is the fifth enumerator with value 4, so its row must have index 4. With
        // two rows swapped, SettingFor would return another key's section and default.
        if (static_cast<std::size_t>(kTable[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsFollowKeys(), "the table is indexed by SettingKey");
// The loop above checks just the rows that exist, so a table cut short would pass it. TimeStamp
// has value 14, which demands 15 rows; a key added after it must take its place in this line.
static_assert(kTable.size() == static_cast<std::size_t>(K::TimeStamp) + 1, "a row for every key");

}  // namespace

std::span<const Setting> SettingsTable() {
    return kTable;
}

// Does no range check, so id must be a named enumerator. The reference points into a static
// constant and stays valid for the whole run.
const Setting& SettingFor(SettingKey id) {
    return kTable[static_cast<std::size_t>(id)];
}

}  // namespace zv
