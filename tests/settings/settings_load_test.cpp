// LoadSettings against real settings files: defaults, flags, placement, directory and entry texts.
#include <array>
#include <climits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/settings/settings_rig.h"

namespace zv::test {
namespace {

// Feeds hand-written settings files to LoadSettings and checks what reaches the options, the
// menu's check marks, the window, the icon position, the directory and the entry texts. Each test
// first makes a SettingsRig, which supplies a fresh working directory and a dialog standing at
// kCentred, then writes the file if it needs one and loads once. The rig must come first because
// kIni is a relative name. State set before the load is there to be overwritten, so that a value
// the load put there differs from one it left alone.
constexpr int kOptionCommands[] = {ids::kCmdPrompts,    ids::kCmdTop,          ids::kCmdMinStart,
                                   ids::kCmdWinPosSave, ids::kCmdLastFileSave, ids::kCmdStampSave};

TEST(LoadSettings, WithoutAFileEverythingTakesItsDefault) {
    SettingsRig rig;
    // The main dialog switches prompts on until the file is read.
    rig.app.options.prompt = 1;
    // All six marks are set beforehand, so finding them clear afterwards proves that the load
    // cleared them.
    for (int command : kOptionCommands) {
        rig.app.optionsMenu->CheckItem(command, true);
    }

    LoadSettings(rig.app, rig.dialog);

    EXPECT_EQ(rig.app.options.prompt, 0);
    EXPECT_EQ(rig.app.options.top, 0);
    EXPECT_EQ(rig.app.options.minStart, 0);
    EXPECT_EQ(rig.app.options.winPosSave, 0);
    EXPECT_EQ(rig.app.options.lastFileSave, 0);
    EXPECT_EQ(rig.app.options.stampSave, 0);
    for (int command : kOptionCommands) {
        EXPECT_FALSE(rig.menu().Checked(command)) << command;
    }
    ASSERT_EQ(rig.dialog.placements.size(), 1U);
    // Without saved numbers the window keeps the rectangle it already has: 762 - 262 gives the
    // width 500, and 584 - 184 the height 400.
    EXPECT_EQ(rig.dialog.placements[0],
              (PlacedAt{InsertAfter::Top, 262, 184, 500, 400, swp::kShowWindow}));
    EXPECT_EQ(rig.dialog.rect, kCentred);
    EXPECT_FALSE(rig.dialog.minimized);
    EXPECT_EQ(rig.app.iconPosition.x, 8);
    EXPECT_EQ(rig.app.iconPosition.y, 15);
    EXPECT_EQ(rig.app.target.directory, "");
    EXPECT_FALSE(rig.dialog.texts.contains(ids::kTargetField));
    EXPECT_EQ(rig.dialog.Text(ids::kNewDateField), "");
    EXPECT_EQ(rig.dialog.Text(ids::kNewTimeField), "");
    EXPECT_EQ(rig.dialog.calls.front(), "Update");
    EXPECT_EQ(rig.dialog.calls.back(), "Update");
    EXPECT_FALSE(std::filesystem::exists(kIni)) << "reading must not create the file";
}

TEST(LoadSettings, AnyNonZeroFlagIsOnWithItsCheckMark) {
    SettingsRig rig;
    // Key names match in any case, and blanks or a CR around key and value are dropped. A number
    // is read as far as its digits go, so "7x" is 7 and counts as on, while "yes" has none and is
    // 0. The options hold 1 for 2, -1 and 7 alike.
    WriteFile(kIni,
              "[Flags]\nPROMPT=2\ntop=-1\nMINSTART=0\nWINPSAVE=yes\n LASTFILESAVE = 1 \r\n"
              "STAMPSAVE=7x\n");
    LoadSettings(rig.app, rig.dialog);

    const Options& o = rig.app.options;
    EXPECT_EQ((std::array{o.prompt, o.top, o.minStart, o.winPosSave, o.lastFileSave, o.stampSave}),
              (std::array{1, 1, 0, 0, 1, 1}));
    EXPECT_TRUE(rig.menu().Checked(ids::kCmdPrompts));
    EXPECT_TRUE(rig.menu().Checked(ids::kCmdTop));
    EXPECT_FALSE(rig.menu().Checked(ids::kCmdMinStart));
    EXPECT_FALSE(rig.menu().Checked(ids::kCmdWinPosSave));
    EXPECT_TRUE(rig.menu().Checked(ids::kCmdLastFileSave));
    EXPECT_TRUE(rig.menu().Checked(ids::kCmdStampSave));
}

TEST(LoadSettings, WithoutAMenuTheFlagsStillLoad) {
    SettingsRig rig;
    // With no menu there are no check marks to set, and the load has to pass over that step
    // without dropping the flags.
    rig.app.optionsMenu.reset();
    WriteFile(kIni, "[Flags]\nPROMPT=1\n");
    LoadSettings(rig.app, rig.dialog);
    EXPECT_EQ(rig.app.options.prompt, 1);
}

TEST(LoadSettings, PlacementIsAppliedUnchangedWhateverWinPSaveSays) {
    SettingsRig rig;
    WriteFile(kIni,
              "[Flags]\nWINPSAVE=0\nTOP=1\n[Position]\nX=-20\nY=-5\nH=80\nV=768\nMINX=-3\n"
              "MINY=900\n");
    LoadSettings(rig.app, rig.dialog);

    ASSERT_EQ(rig.dialog.placements.size(), 1U);
    // The corner may be negative as long as part of the window stays on the screen. The right edge
    // is then -20 + 80 = 60 and the bottom edge -5 + 768 = 763.
    EXPECT_EQ(rig.dialog.placements[0],
              (PlacedAt{InsertAfter::Topmost, -20, -5, 80, 768, swp::kShowWindow}));
    EXPECT_EQ(rig.dialog.rect, (Rect{-20, -5, 60, 763}));
    EXPECT_EQ(rig.app.iconPosition.x, -3);
    // The icon's position is not fitted to the screen as the window's is: 900 lies below the 768
    // rows and is kept.
    EXPECT_EQ(rig.app.iconPosition.y, 900);
}

struct SizeCase {
    const char* name;
    const char* position;  // the [Position] section's lines
    PlacedAt placed;
};

class LoadSize : public ::testing::TestWithParam<SizeCase> {};

// Each size is taken on its own; one the window could not have keeps the template's.
TEST_P(LoadSize, EachDimensionStandsAlone) {
    SettingsRig rig;
    WriteFile(kIni, std::string("[Position]\n") + GetParam().position);
    LoadSettings(rig.app, rig.dialog);
    // at(0) throws if no placement was made, which fails the test instead of reading past the end
    // of an empty vector.
    EXPECT_EQ(rig.dialog.placements.at(0), GetParam().placed);
}

// A size that is missing, zero, negative or not a number falls back on its own axis, to 500 or
// 400; 1 is already accepted. Larger sizes are cut to 1024 and 768. A corner that puts the window
// off the screen goes back to 262, 184. In the last case the size is cut yet the corner is still
// 262, 184, so it is the dialog's earlier corner and not one centred anew for the cut size. There
// the sum of corner and size would also overflow an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSize,
    ::testing::Values(SizeCase{"MissingKeysKeepTheCentredValues",
                               "Y=10\n",
                               {InsertAfter::Top, 262, 10, 500, 400, swp::kShowWindow}},
                      SizeCase{"GarbageHeightKeepsAGoodWidth",
                               "H=300\nV=garbage\n",
                               {InsertAfter::Top, 262, 184, 300, 400, swp::kShowWindow}},
                      SizeCase{"ZeroWidthKeepsAGoodHeight",
                               "H=0\nV=250\n",
                               {InsertAfter::Top, 262, 184, 500, 250, swp::kShowWindow}},
                      SizeCase{"NegativeSizesKeepBoth",
                               "X=5\nH=-5\nV=-32768\n",
                               {InsertAfter::Top, 5, 184, 500, 400, swp::kShowWindow}},
                      SizeCase{"TinySizesAreApplied",
                               "H=1\nV=1\n",
                               {InsertAfter::Top, 262, 184, 1, 1, swp::kShowWindow}},
                      // The file's numbers reach the window system only once they fit the
                      // 1024 x 768 screen.
                      SizeCase{"HugeSizeIsCutToTheScreen",
                               "X=0\nY=0\nH=2000000000\nV=2000000000\n",
                               {InsertAfter::Top, 0, 0, 1024, 768, swp::kShowWindow}},
                      SizeCase{"OffEveryScreenIsCentred",
                               "X=27648\nY=-27648\n",
                               {InsertAfter::Top, 262, 184, 500, 400, swp::kShowWindow}},
                      SizeCase{"ExtremeNumbersNeitherOverflowNorLeaveTheScreen",
                               "X=2147483647\nY=2147483647\nH=2147483647\nV=2147483647\n",
                               {InsertAfter::Top, 262, 184, 1024, 768, swp::kShowWindow}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LoadSettings, MinimisedStartPlacesFirstThenMinimisesToTheIcon) {
    SettingsRig rig;
    WriteFile(kIni, "[Flags]\nMINSTART=1\n[Position]\nX=10\nY=20\nH=400\nV=300\nMINX=5\nMINY=6\n");
    LoadSettings(rig.app, rig.dialog);

    const auto& calls = rig.dialog.calls;
    const auto placed = std::find(calls.begin(), calls.end(), "SetWindowPos");
    const auto minimised = std::find(calls.begin(), calls.end(), "SysCommand:Minimize");
    ASSERT_NE(minimised, calls.end());
    // A missing SetWindowPos would make placed equal to end(), so this comparison fails for that
    // as well as for the wrong order.
    EXPECT_LT(placed, minimised);
    EXPECT_TRUE(rig.dialog.minimized);
    EXPECT_EQ(rig.dialog.rect.left, 5);
    EXPECT_EQ(rig.dialog.rect.top, 6);

    // The rig's dialog remembers its rectangle when it is minimised and returns to it here.
    // Getting 10 + 400 = 410 and 20 + 300 = 320 shows that the placement was in force by then.
    rig.dialog.SendSysCommand(SysCommand::Restore);
    EXPECT_EQ(rig.dialog.rect, (Rect{10, 20, 410, 320}));
}

struct DirectoryCase {
    const char* name;
    std::string file;
    std::string directory;                   // in TargetState after loading
    std::optional<std::string> targetField;  // nothing: the field is not touched
};

class LoadDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(LoadDirectory, RestoresTheLastDirectory) {
    const DirectoryCase& c = GetParam();
    SettingsRig rig;
    // The old value makes the cases that expect an empty directory prove that the load clears it.
    rig.app.target.directory = "/left/over/";
    WriteFile(kIni, c.file);
    LoadSettings(rig.app, rig.dialog);
    EXPECT_EQ(rig.app.target.directory, c.directory);
    if (!c.targetField) {
        EXPECT_FALSE(rig.dialog.texts.contains(ids::kTargetField));
    } else {
        EXPECT_EQ(rig.dialog.Text(ids::kTargetField), *c.targetField);
    }
}

const std::string kOn = "[Flags]\nLASTFILESAVE=1\n[Processing]\n";
// With the leading slash the path has PATH_MAX - 1 characters, the longest that fits a PATH_MAX
// buffer with its closing null. One more slash makes it PATH_MAX long.
const std::string kLongest(PATH_MAX - 2, 'd');

// A missing key gives "./" but a key without a value gives an empty directory, so the two must
// stay apart. A path past the limit is dropped whole, since a cut one could name another
// directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadDirectory,
    ::testing::Values(DirectoryCase{"Saved", kOn + "FILEDIRECTORYNAME=/home/u/docs/\n",
                                    "/home/u/docs/", "/home/u/docs/"},
                      DirectoryCase{"KeyMissingGivesCurrentDirectory", kOn, "./", "./"},
                      DirectoryCase{"KeyEmptyLeavesItEmpty", kOn + "FILEDIRECTORYNAME=\n", "", ""},
                      DirectoryCase{
                          "FlagOffIgnoresTheKey",
                          "[Flags]\nLASTFILESAVE=0\n[Processing]\nFILEDIRECTORYNAME=/x/\n", "",
                          std::nullopt},
                      DirectoryCase{"AtThePathLimit", kOn + "FILEDIRECTORYNAME=/" + kLongest + "\n",
                                    "/" + kLongest, "/" + kLongest},
                      DirectoryCase{"PastThePathLimitIsRefused",
                                    kOn + "FILEDIRECTORYNAME=/" + kLongest + "/\n", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LoadSettings, StampSaveRestoresTheTextsAndSwitchesBothOptionsOn) {
    SettingsRig rig;
    WriteFile(kIni,
              "[Flags]\nSTAMPSAVE=1\n[Processing]\nDATESTAMP=2001/02/03\nTIMESTAMP=04:05:06\n");
    LoadSettings(rig.app, rig.dialog);

    EXPECT_EQ(rig.app.entry.dateText, "2001/02/03");
    EXPECT_EQ(rig.app.entry.timeText, "04:05:06");
    EXPECT_EQ(rig.dialog.Text(ids::kNewDateField), "2001/02/03");
    EXPECT_EQ(rig.dialog.Text(ids::kNewTimeField), "04:05:06");
    // The file has no key for these two switches; STAMPSAVE alone turns them on.
    EXPECT_EQ(rig.app.entry.newDate, 1);
    EXPECT_EQ(rig.app.entry.newTime, 1);
    EXPECT_TRUE(rig.dialog.Checked(ids::kNewDateCheckBox));
    EXPECT_TRUE(rig.dialog.Checked(ids::kNewTimeCheckBox));
}

TEST(LoadSettings, StampSaveWithEmptyOrMissingTextsStillSwitchesBothOn) {
    SettingsRig rig;
    WriteFile(kIni, "[Flags]\nSTAMPSAVE=1\n[Processing]\nDATESTAMP=\n");
    LoadSettings(rig.app, rig.dialog);

    EXPECT_EQ(rig.app.entry.dateText, "");
    EXPECT_EQ(rig.app.entry.timeText, "");
    EXPECT_EQ(rig.dialog.Text(ids::kNewDateField), "");
    // An untouched field also reads as empty text, so only its presence in texts shows that the
    // load wrote to it.
    EXPECT_TRUE(rig.dialog.texts.contains(ids::kNewTimeField));
    EXPECT_EQ(rig.app.entry.newDate, 1);
    EXPECT_EQ(rig.app.entry.newTime, 1);
    EXPECT_TRUE(rig.dialog.Checked(ids::kNewDateCheckBox));
    EXPECT_TRUE(rig.dialog.Checked(ids::kNewTimeCheckBox));
}

TEST(LoadSettings, LongStampTextsAreCutToFifteen) {
    SettingsRig rig;
    WriteFile(kIni,
              "[Flags]\nSTAMPSAVE=1\n[Processing]\nDATESTAMP=2001/02/03 and much more\n"
              "TIMESTAMP=123456789012345\n");
    LoadSettings(rig.app, rig.dialog);
    // The ten characters of the date, a blank, "and" and one more blank make fifteen. The blank at
    // the end survives, so nothing is trimmed after the cut. The time is exactly fifteen long and
    // stays whole.
    EXPECT_EQ(rig.app.entry.dateText, "2001/02/03 and ");
    EXPECT_EQ(rig.app.entry.timeText, "123456789012345");
    EXPECT_EQ(rig.dialog.Text(ids::kNewDateField), "2001/02/03 and ");
}

TEST(LoadSettings, StampSaveOffRestoresNothingAndLeavesTheBoxesUnchecked) {
    SettingsRig rig;
    WriteFile(kIni, "[Flags]\nSTAMPSAVE=0\n[Processing]\nDATESTAMP=2001/02/03\n");
    // The boxes start out checked, so the load has to clear all four, including the file and
    // directory boxes that have nothing to do with stamps.
    for (int box : {ids::kFileCheckBox, ids::kDirectoryCheckBox, ids::kNewDateCheckBox,
                    ids::kNewTimeCheckBox}) {
        rig.dialog.CheckButton(box, true);
    }
    LoadSettings(rig.app, rig.dialog);

    EXPECT_EQ(rig.app.entry.dateText, "");
    EXPECT_FALSE(rig.dialog.texts.contains(ids::kNewDateField));
    EXPECT_EQ(rig.app.entry.newDate, 0);
    EXPECT_EQ(rig.app.entry.newTime, 0);
    for (int box : {ids::kFileCheckBox, ids::kDirectoryCheckBox, ids::kNewDateCheckBox,
                    ids::kNewTimeCheckBox}) {
        EXPECT_FALSE(rig.dialog.Checked(box)) << box;
    }
}

}  // namespace
}  // namespace zv::test
