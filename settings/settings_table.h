// Every key of the settings file: its section, its default and when Exit writes it.
#pragma once

#include <span>
#include <string_view>

namespace zv {

// In the order Exit writes them, which is also the order of the table.
enum class SettingKey {
    Prompt,
    Top,
    MinStart,
    WinPosSave,
    X,
    Y,
    H,
    V,
    MinX,
    MinY,
    LastFileSave,
    FileDirectoryName,
    StampSave,
    DateStamp,
    TimeStamp,
};

enum class SettingDefault {
    Number,         // defaultNumber
    Text,           // defaultText
    CurrentWindow,  // the main dialog's current edge or size
    HeldText,       // the text the program holds so far
};

enum class WrittenWhen { Always, WinPosSave, LastFileSave, StampSave };

struct Setting {
    SettingKey id;
    std::string_view section;
    std::string_view key;
    SettingDefault defaultFrom;
    int defaultNumber;
    std::string_view defaultText;
    WrittenWhen written;
    int menuCommand;  // the options-menu item of a flag, 0 for other keys
};

std::span<const Setting> SettingsTable();
const Setting& SettingFor(SettingKey id);

}  // namespace zv
