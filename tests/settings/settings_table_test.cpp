// Every row of the settings table: its value survives Exit and the next start, its default
// applies when it is missing, and Exit writes it exactly when its row says.
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "tests/settings/settings_rig.h"

namespace zv {
// Names the row in a failing test's description.
void PrintTo(const Setting& row, std::ostream* out) {
    *out << row.section << "/" << row.key;
}
}  // namespace zv

namespace zv::test {
namespace {

// Drives the rows of SettingsTable() through save and load without naming them in the tests.
// Access() maps a row's key to a RowAccess, which holds a test value as text, one setter, for a
// number or for a text, with the other left null, and a getter that returns the current value as
// text. Set and AccessFor hide that choice from the tests, which loop over the table or run once
// per row. A row added to the table needs an entry in Access(), or AccessFor reports a failure.
struct RowAccess {
    std::string value;  // distinctive, and at the edges of what the row holds
    std::function<void(SettingsRig&, int)> setNumber;
    std::function<void(SettingsRig&, const std::string&)> setText;
    std::function<std::string(const SettingsRig&)> get;
};

RowAccess Flag(int Options::*flag) {
    return {"1", [flag](SettingsRig& rig, int v) { rig.app.options.*flag = v; }, nullptr,
            [flag](const SettingsRig& rig) { return std::to_string(rig.app.options.*flag); }};
}

// Sets one edge or size of the window, keeping the others.
RowAccess Window(std::string value, int Rect::*edge, bool size) {
    return {std::move(value),
            [edge, size](SettingsRig& rig, int v) {
                Rect& r = rig.dialog.rect;
                // Both sizes are taken before an edge moves, so setting a position shifts the
                // window: left -1234 on a window 500 wide gives right -734. For a size, edge only
                // names the axis, left for the width and top for the height. The rows can
                // therefore be set in any order.
                const int width = r.right - r.left;
                const int height = r.bottom - r.top;
                if (size) {
                    (edge == &Rect::left ? r.right : r.bottom) = (r.*edge) + v;
                } else {
                    r.*edge = v;
                    r.right = r.left + width;
                    r.bottom = r.top + height;
                }
            },
            nullptr,
            [edge, size](const SettingsRig& rig) {
                // The value for MINSTART is 1, so the load can leave the window minimised with the
                // icon's rectangle; the normal one is what the rows describe.
                const Rect r = rig.NormalRect();
                if (!size) {
                    return std::to_string(r.*edge);
                }
                return std::to_string(edge == &Rect::left ? r.right - r.left : r.bottom - r.top);
            }};
}

RowAccess Icon(std::string value, int IconPosition::*corner) {
    return {
        std::move(value), [corner](SettingsRig& rig, int v) { rig.app.iconPosition.*corner = v; },
        nullptr,
        [corner](const SettingsRig& rig) { return std::to_string(rig.app.iconPosition.*corner); }};
}

// Exactly one of entry and target is given, the other being null, and that picks the struct the
// text lives in.
RowAccess Text(std::string value, std::string StampEntry::*entry,
               std::string TargetState::*target) {
    return {std::move(value), nullptr,
            [entry, target](SettingsRig& rig, const std::string& v) {
                if (entry != nullptr) {
                    rig.app.entry.*entry = v;
                } else {
                    rig.app.target.*target = v;
                }
            },
            [entry, target](const SettingsRig& rig) {
                return entry != nullptr ? rig.app.entry.*entry : rig.app.target.*target;
            }};
}

const std::map<SettingKey, RowAccess>& Access() {
    static const std::map<SettingKey, RowAccess> access = {
        {SettingKey::Prompt, Flag(&Options::prompt)},
        {SettingKey::Top, Flag(&Options::top)},
        {SettingKey::MinStart, Flag(&Options::minStart)},
        {SettingKey::WinPosSave, Flag(&Options::winPosSave)},
        {SettingKey::LastFileSave, Flag(&Options::lastFileSave)},
        {SettingKey::StampSave, Flag(&Options::stampSave)},
        {SettingKey::X, Window("-834", &Rect::left, false)},
        {SettingKey::Y, Window("-56", &Rect::top, false)},
        {SettingKey::H, Window("1000", &Rect::left, true)},
        {SettingKey::V, Window("345", &Rect::top, true)},
        {SettingKey::MinX, Icon("-32768", &IconPosition::x)},
        {SettingKey::MinY, Icon("40000", &IconPosition::y)},
        {SettingKey::FileDirectoryName,
         Text("/home/u/\xC3\x9Cnicode dir/", nullptr, &TargetState::directory)},
        {SettingKey::DateStamp, Text("2100/12/31", &StampEntry::dateText, nullptr)},
        {SettingKey::TimeStamp, Text("23:59:58", &StampEntry::timeText, nullptr)},
    };
    return access;
}

const RowAccess& AccessFor(const Setting& row) {
    const auto found = Access().find(row.id);
    // A failure here does not stop the test, so a harmless accessor is returned: Set does nothing
    // with it and its getter gives an empty text.
    if (found == Access().end()) {
        ADD_FAILURE() << row.key << " has no accessor in this test";
        static const RowAccess none{"", nullptr, nullptr, [](const SettingsRig&) { return ""; }};
        return none;
    }
    return found->second;
}

void Set(SettingsRig& rig, const Setting& row, const std::string& value) {
    const RowAccess& access = AccessFor(row);
    if (access.setNumber) {
        // stoi throws on a text without a number, so rows with a number setter need a numeric
        // value.
        access.setNumber(rig, std::stoi(value));
    } else if (access.setText) {
        access.setText(rig, value);
    }
}

std::string RowName(const ::testing::TestParamInfo<Setting>& row) {
    return std::string(row.param.key);
}

TEST(SettingsTable, EveryRowSurvivesExitAndTheNextStart) {
    std::string saved;
    {
        // Each rig has its own directory, so the file is read while this one lives and carried to
        // the next as a string. All the flags are set to 1, which lets every gated row be written.
        SettingsRig rig;
        for (const Setting& row : SettingsTable()) {
            Set(rig, row, AccessFor(row).value);
        }
        SaveSettings(rig.app, rig.dialog);
        saved = ReadFile(kIni);
    }
    SettingsRig rig;
    WriteFile(kIni, saved);
    LoadSettings(rig.app, rig.dialog);
    for (const Setting& row : SettingsTable()) {
        EXPECT_EQ(AccessFor(row).get(rig), AccessFor(row).value) << row.key;
    }
}

TEST(SettingsTable, MissingKeysTakeTheirDefaults) {
    SettingsRig rig;
    // The two text-gating flags are on, so that their texts are read at all.
    WriteFile(kIni, "[Flags]\nLASTFILESAVE=1\nSTAMPSAVE=1\n");
    rig.app.entry = {0, 0, "held date", "held time"};
    std::map<SettingKey, std::string> expected;
    for (const Setting& row : SettingsTable()) {
        // Worked out before the load: the window and the held texts are their own defaults, and
        // asking for them afterwards would compare the result with itself.
        switch (row.defaultFrom) {
            case SettingDefault::Number:
                expected[row.id] = std::to_string(row.defaultNumber);
                break;
            case SettingDefault::Text:
                expected[row.id] = std::string(row.defaultText);
                break;
            case SettingDefault::CurrentWindow:
            case SettingDefault::HeldText:
                expected[row.id] = AccessFor(row).get(rig);
                break;
        }
    }
    // These two are in the file, so the table's defaults do not apply to them.
    expected[SettingKey::LastFileSave] = "1";
    expected[SettingKey::StampSave] = "1";

    LoadSettings(rig.app, rig.dialog);

    for (const Setting& row : SettingsTable()) {
        EXPECT_EQ(AccessFor(row).get(rig), expected[row.id]) << row.key;
    }
    // The loop takes its expectations from the table itself; these two lines fix the results
    // independently of it.
    EXPECT_EQ(rig.app.target.directory, "./");
    EXPECT_EQ(rig.app.entry.dateText, "held date");
}

class SettingsRow : public ::testing::TestWithParam<Setting> {};

// Always has no gating flag. Prompt is only a filler for it, and the caller does not ask in that
// case.
SettingKey GatingFlag(WrittenWhen when) {
    switch (when) {
        case WrittenWhen::WinPosSave:
            return SettingKey::WinPosSave;
        case WrittenWhen::LastFileSave:
            return SettingKey::LastFileSave;
        case WrittenWhen::StampSave:
            return SettingKey::StampSave;
        case WrittenWhen::Always:
            break;
    }
    return SettingKey::Prompt;
}

TEST_P(SettingsRow, IsWrittenExactlyWhenItsRowSays) {
    const Setting& row = GetParam();
    {
        // A new rig has every option off, so only rows marked Always may appear in the file.
        SettingsRig rig;
        SaveSettings(rig.app, rig.dialog);
        const std::string got =
            GetPrivateProfileString(row.section, row.key, "<absent>", 255, kSettingsFile);
        EXPECT_EQ(got != "<absent>", row.written == WrittenWhen::Always) << "with every option off";
    }
    SettingsRig rig;
    if (row.written != WrittenWhen::Always) {
        // The flag goes on first, then the row gets its value. For X that means WINPSAVE on, left
        // at -1234, and -1234 read back from the file.
        Set(rig, SettingFor(GatingFlag(row.written)), "1");
    }
    Set(rig, row, AccessFor(row).value);
    SaveSettings(rig.app, rig.dialog);
    EXPECT_EQ(GetPrivateProfileString(row.section, row.key, "<absent>", 4095, kSettingsFile),
              AccessFor(row).value);
}

// A new row in the table gets its test by itself, named after its key, so keys must be unique
// across the sections.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsRow,
                         ::testing::ValuesIn(SettingsTable().begin(), SettingsTable().end()),
                         RowName);

}  // namespace
}  // namespace zv::test
