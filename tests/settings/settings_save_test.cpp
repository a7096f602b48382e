// SaveSettings against real settings files: what is written when, minimised exits, lost writes.
#include <string>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "settings/settings.h"
#include "tests/settings/settings_rig.h"

namespace zv::test {
namespace {

// Checks what SaveSettings writes and what it leaves alone: the six flags go out whatever their
// values, while positions, directory and stamp texts go out only when their own option is on. Each
// test sets up the rig's state by hand, through LoadSettings or with AllOptions, which gives all
// six options one value, then saves and compares the whole file or reads single keys back. The
// file name is relative, so the current directory at the time of the save decides which file is
// meant.
void AllOptions(AppState& app, int value) {
    app.options = {value, value, value, value, value, value};
}

TEST(SaveSettings, FirstSaveWritesEveryKeyInOrder) {
    SettingsRig rig;
    AllOptions(rig.app, 1);
    rig.app.options.top = 0;
    // The file holds width and height, not the right and bottom edges: 470 - (-30) gives H=500 and
    // 396 - (-4) gives V=400.
    rig.dialog.rect = {-30, -4, 470, 396};
    rig.app.iconPosition = {-1, 700};
    rig.app.target.directory = "/home/u/docs/";
    rig.app.entry.dateText = "2001/02/03";
    rig.app.entry.timeText = "04:05:06";

    SaveSettings(rig.app, rig.dialog);

    EXPECT_EQ(ReadFile(kIni),
              "[Flags]\nPROMPT=1\nTOP=0\nMINSTART=1\nWINPSAVE=1\nLASTFILESAVE=1\nSTAMPSAVE=1\n"
              "\n[Position]\nX=-30\nY=-4\nH=500\nV=400\nMINX=-1\nMINY=700\n"
              "\n[Processing]\nFILEDIRECTORYNAME=/home/u/docs/\nDATESTAMP=2001/02/03\n"
              "TIMESTAMP=04:05:06\n");
    EXPECT_FALSE(rig.Called("SysCommand:Restore"));
}

TEST(SaveSettings, OptionsOffWriteOnlyTheFlagsAndKeepEverythingElse) {
    SettingsRig rig;
    const std::string before =
        "; kept\r\n[Position]\r\nX=1\r\nMINX=2\r\n[Processing]\r\nFILEDIRECTORYNAME=/d/\r\n"
        "DATESTAMP=x\r\n[Other]\r\nA=b\r\n";
    WriteFile(kIni, before);
    // With their options off, these values must not reach the file; they differ from the saved
    // ones so that a stray write would show.
    rig.app.target.directory = "/new/";
    rig.app.entry.dateText = "2001/02/03";

    SaveSettings(rig.app, rig.dialog);

    EXPECT_EQ(ReadFile(kIni), before +
                                  "\r\n[Flags]\r\nPROMPT=0\r\nTOP=0\r\nMINSTART=0\r\nWINPSAVE=0\r\n"
                                  "LASTFILESAVE=0\r\nSTAMPSAVE=0\r\n");
}

TEST(SaveSettings, FlagReadAsTwoIsWrittenAsOne) {
    SettingsRig rig;
    WriteFile(kIni, "[Flags]\nPROMPT=2\nTOP=0\n");
    LoadSettings(rig.app, rig.dialog);
    SaveSettings(rig.app, rig.dialog);
    EXPECT_EQ(GetPrivateProfileString("Flags", "PROMPT", "", 255, kSettingsFile), "1");
}

TEST(SaveSettings, MinimisedExitRestoresBeforeMeasuring) {
    SettingsRig rig;
    rig.app.options.winPosSave = 1;
    rig.dialog.rect = {50, 60, 550, 460};
    rig.dialog.SendSysCommand(SysCommand::Minimize);
    // The user drags the icon elsewhere.
    rig.dialog.rect = {40, 700, 40 + kIconSize, 700 + kIconSize};

    // The minimised window is only 36 wide, so it has to be restored before it is measured. On the
    // restore the rig's dialog first takes the dragged corner 40, 700 as the icon's position, then
    // returns to its old rectangle. That gives X=50, Y=60, H=550 - 50=500, V=460 - 60=400, and
    // MINX and MINY from the drag.
    SaveSettings(rig.app, rig.dialog);

    EXPECT_TRUE(rig.Called("SysCommand:Restore"));
    EXPECT_FALSE(rig.dialog.minimized);
    EXPECT_EQ(ReadFile(kIni),
              "[Flags]\nPROMPT=0\nTOP=0\nMINSTART=0\nWINPSAVE=1\nLASTFILESAVE=0\nSTAMPSAVE=0\n"
              "\n[Position]\nX=50\nY=60\nH=500\nV=400\nMINX=40\nMINY=700\n");
}

TEST(SaveSettings, MinimisedExitWithoutWinPSaveLeavesTheWindowAlone) {
    SettingsRig rig;
    WriteFile(kIni, "[Position]\nX=1\nY=2\nH=3\nV=4\nMINX=5\nMINY=6\n");
    rig.dialog.SendSysCommand(SysCommand::Minimize);

    SaveSettings(rig.app, rig.dialog);

    EXPECT_FALSE(rig.Called("SysCommand:Restore"));
    EXPECT_TRUE(rig.dialog.minimized);
    EXPECT_EQ(GetPrivateProfileString("Flags", "WINPSAVE", "", 255, kSettingsFile), "0");
    EXPECT_EQ(ReadFile(kIni),
              "[Position]\nX=1\nY=2\nH=3\nV=4\nMINX=5\nMINY=6\n"
              "\n[Flags]\nPROMPT=0\nTOP=0\nMINSTART=0\nWINPSAVE=0\nLASTFILESAVE=0\nSTAMPSAVE=0\n");
}

TEST(SaveSettings, WindowsThatCannotBeMeasuredKeepTheSavedPositions) {
    SettingsRig rig;
    const std::string position = "[Position]\nX=1\nY=2\nH=3\nV=4\nMINX=5\nMINY=6\n";
    WriteFile(kIni, "[Flags]\nWINPSAVE=1\nMINSTART=1\n" + position);
    rig.system.canPlaceWindows = false;
    LoadSettings(rig.app, rig.dialog);
    // A width of 50 would otherwise lead to a restore, so its absence shows that the save asks
    // first whether windows can be placed at all.
    rig.dialog.rect = {0, 0, 50, 50};  // what a compositor may report: nothing of use

    SaveSettings(rig.app, rig.dialog);

    EXPECT_FALSE(rig.Called("SysCommand:Restore"));
    // Keys already there keep their places, and the missing ones follow at the end of their
    // section.
    EXPECT_EQ(ReadFile(kIni),
              "[Flags]\nWINPSAVE=1\nMINSTART=1\nPROMPT=0\nTOP=0\n"
              "LASTFILESAVE=0\nSTAMPSAVE=0\n" +
                  position);
}

TEST(SaveSettings, NarrowWindowGoesThroughTheRestoreStep) {
    SettingsRig rig;
    WriteFile(kIni, "[Flags]\nWINPSAVE=1\n[Position]\nX=300\nY=200\nH=99\nV=250\n");
    LoadSettings(rig.app, rig.dialog);
    // A width below 100 is taken for a minimised window, so 99 leads to a restore although this
    // one never was. Its rectangle stays as it is, but MINX and MINY now get the window's corner
    // 300, 200.
    SaveSettings(rig.app, rig.dialog);

    EXPECT_TRUE(rig.Called("SysCommand:Restore"));
    // The restore takes the window's own corner for the icon's.
    EXPECT_EQ(rig.app.iconPosition.x, 300);
    EXPECT_EQ(rig.app.iconPosition.y, 200);
    EXPECT_EQ(GetPrivateProfileInt("Position", "H", 0, kSettingsFile), 99);
    EXPECT_EQ(GetPrivateProfileInt("Position", "MINX", 0, kSettingsFile), 300);
}

TEST(SaveSettings, WidthOfOneHundredIsNotRestored) {
    SettingsRig rig;
    rig.app.options.winPosSave = 1;
    // The limit itself still counts as a normal window, and the height of 50 plays no part.
    rig.dialog.rect = {0, 0, 100, 50};
    SaveSettings(rig.app, rig.dialog);
    EXPECT_FALSE(rig.Called("SysCommand:Restore"));
}

// An entry the stamp rules accept with a blank at an end comes back as it was, run after run.
TEST(SaveSettings, EntryTextsWithBlanksComeBackExactly) {
    WorkDir keep;  // all runs share one directory
    WriteFile(kIni, "\xEF\xBB\xBF[Flags]\r\nSTAMPSAVE=1\r\n[Processing]\r\nDATESTAMP = x\r\n");
    for (int run = 0; run < 2; ++run) {
        SettingsRig rig;
        // Each new rig moves to its own fresh directory, so the run has to go back to the shared
        // one before it loads.
        std::filesystem::current_path(keep.path());
        LoadSettings(rig.app, rig.dialog);
        ASSERT_EQ(rig.app.options.stampSave, 1) << "the first section was lost";
        EXPECT_EQ(rig.app.entry.dateText, run == 0 ? "x" : "1999/12/3 ");
        EXPECT_EQ(rig.app.entry.timeText, run == 0 ? "" : " 10:00");
        rig.app.entry.dateText = "1999/12/3 ";
        rig.app.entry.timeText = " 10:00";
        SaveSettings(rig.app, rig.dialog);
    }
    // Reading drops blanks around a value, so texts with a blank at an end are written in quotes,
    // which the next load takes off again. After two runs there is still one pair, and the byte
    // order mark and the spacing of "DATESTAMP = " are unchanged.
    EXPECT_EQ(ReadFile(kIni),
              "\xEF\xBB\xBF[Flags]\r\nSTAMPSAVE=1\r\nPROMPT=0\r\nTOP=0\r\nMINSTART=0\r\n"
              "WINPSAVE=0\r\nLASTFILESAVE=0\r\n[Processing]\r\nDATESTAMP = \"1999/12/3 \"\r\n"
              "TIMESTAMP=\" 10:00\"\r\n");
}

// A file whose lines end in a lone CR is read key by key and rewritten in place, in its own
// line ends.
TEST(SaveSettings, LoneCrFileIsReadAndKeepsItsLineEnds) {
    SettingsRig rig;
    WriteFile(kIni, "[Flags]\rPROMPT=1\rTOP=1\r\r[Processing]\rDATESTAMP=2001/02/03\r");
    LoadSettings(rig.app, rig.dialog);
    EXPECT_EQ(rig.app.options.prompt, 1);
    EXPECT_EQ(rig.app.options.top, 1);
    rig.app.options.stampSave = 1;
    rig.app.entry.dateText = "1999/12/31";
    rig.app.entry.timeText = "10:00:00";

    SaveSettings(rig.app, rig.dialog);

    // New flags go in before the blank line that closes their section, not after it.
    EXPECT_EQ(ReadFile(kIni),
              "[Flags]\rPROMPT=1\rTOP=1\rMINSTART=0\rWINPSAVE=0\rLASTFILESAVE=0\rSTAMPSAVE=1\r"
              "\r[Processing]\rDATESTAMP=1999/12/31\rTIMESTAMP=10:00:00\r");
}

TEST(SaveSettings, WritesTheEntryTextsHeldNotTheFields) {
    SettingsRig rig;
    rig.app.options.stampSave = 1;
    rig.app.entry.dateText = "2001/02/03";
    rig.app.entry.timeText = "";
    rig.dialog.SetItemText(ids::kNewDateField, "1999/09/09");
    rig.dialog.SetItemText(ids::kNewTimeField, "11:11:11");

    SaveSettings(rig.app, rig.dialog);

    EXPECT_EQ(GetPrivateProfileString("Processing", "DATESTAMP", "", 255, kSettingsFile),
              "2001/02/03");
    // The fallback "?" tells a key written with no value from one that is absent.
    EXPECT_EQ(GetPrivateProfileString("Processing", "TIMESTAMP", "?", 255, kSettingsFile), "");
}

TEST(SaveSettings, EmptyDirectoryIsWrittenEmpty) {
    SettingsRig rig;
    WriteFile(kIni, "[Processing]\nFILEDIRECTORYNAME=/old/\n");
    rig.app.options.lastFileSave = 1;
    SaveSettings(rig.app, rig.dialog);
    EXPECT_EQ(GetPrivateProfileString("Processing", "FILEDIRECTORYNAME", "?", 255, kSettingsFile),
              "");
}

// A directory name may hold line breaks, and so may texts an assistive tool puts in a field.
TEST(SaveSettings, TextsWithALineBreakCannotAddKeys) {
    SettingsRig rig;
    rig.app.options.lastFileSave = 1;
    rig.app.options.stampSave = 1;
    rig.app.options.prompt = 0;
    // Written as it stands, this name would open a second [Flags] section holding PROMPT=1.
    rig.app.target.directory = "/tmp/x\n[Flags]\nPROMPT=1\n/";
    rig.app.entry.dateText = "2001/02/03\r\nPROMPT=1";
    rig.app.entry.timeText = "\r";

    SaveSettings(rig.app, rig.dialog);

    // A text with a line break is not written at all, not even in part, so reading its key gives
    // the fallback. The other keys of the same save still go out.
    for (const char* key : {"FILEDIRECTORYNAME", "DATESTAMP", "TIMESTAMP"}) {
        EXPECT_EQ(GetPrivateProfileString("Processing", key, "?", 255, kSettingsFile), "?") << key;
    }
    EXPECT_EQ(GetPrivateProfileString("Flags", "PROMPT", "", 255, kSettingsFile), "0");
    EXPECT_EQ(GetPrivateProfileString("Flags", "LASTFILESAVE", "", 255, kSettingsFile), "1");
    // A read by key might stop at the first [Flags] section, so the whole text is searched as
    // well.
    EXPECT_EQ(ReadFile(kIni).find("PROMPT=1"), std::string::npos);
}

TEST(SaveSettings, UnwritableFileLosesTheSettingsSilently) {
    SettingsRig rig;
    // A directory in the file's place makes the write fail even for root, whom file permissions
    // would not stop.
    std::filesystem::create_directory(kIni);
    AllOptions(rig.app, 1);

    SaveSettings(rig.app, rig.dialog);

    EXPECT_TRUE(std::filesystem::is_directory(kIni));
    EXPECT_TRUE(rig.dialog.boxes.empty());
    EXPECT_TRUE(rig.system.boxes.empty());
    EXPECT_EQ(CountEntries(rig.dir.path()), 1) << "a temporary file was left behind";
}

TEST(SaveSettings, FileFollowsTheCurrentDirectory) {
    SettingsRig rig;
    std::filesystem::create_directory("elsewhere");
    // The move comes after the rig is built, so the name must be resolved when the save runs and
    // not before.
    std::filesystem::current_path("elsewhere");
    SaveSettings(rig.app, rig.dialog);
    EXPECT_TRUE(std::filesystem::exists(rig.dir.path() / "elsewhere" / kIni));
    EXPECT_FALSE(std::filesystem::exists(rig.dir.path() / kIni));
}

}  // namespace
}  // namespace zv::test
