// WinMain: the start-up order, the message loop's end, and every way out with what it leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "program/win_main.h"
#include "resources/ids.h"
#include "tests/mainwin/test_env.h"
#include "tests/support/fake_window_system.h"

namespace zv::test {
namespace {

// Runs the whole of WinMain against a fake system. A test scripts what the user does in the intro
// and in the message loop, calls WinMain, then reads the fake's journal, boxes and atom counts.
class WinMainTest : public ::testing::Test {
  protected:
    void ContinueIntro() {
        // The script runs while the intro is open as a modal dialog. Without a press that ends it,
        // the run would not get on to the main dialog.
        platform.modalScripts[ids::kIntroDialog] = {FakeWindowSystem::Press(ids::kRestampButton)};
    }
    // The user leaves through the options menu's Exit while the loop runs.
    void ExitInLoop() {
        // The loop body runs inside WinMain, when the main dialog should already exist. The ASSERT
        // leaves just this lambda, so WinMain still shuts down after a failure.
        platform.loop = [](FakeWindowSystem& system) {
            SystemDialog* main = system.LastDialog(ids::kMainDialog);
            ASSERT_NE(main, nullptr);
            main->Command(ids::kCmdExit, notify::kMenu);
        };
    }
    bool SettingsWritten() const { return std::filesystem::exists(work.Path() / "ZARVELIN.INI"); }
    // Expects exactly one box. The ASSERT on the size returns before boxes[0] is read, so a run
    // without a message fails cleanly instead of indexing an empty list.
    void ExpectStartFailureBox(const char* text) {
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].text, text);
        EXPECT_EQ(platform.boxes[0].caption, "Program Initialization Error");
        EXPECT_EQ(platform.boxes[0].style, mb::kOk | mb::kIconHand);
    }

    ScopedTimeZone zone{"UTC"};
    ScopedWorkDir work;
    FakeWindowSystem platform;
};

// Checks one full run: the intro is continued, the loop ends through Exit, and what was acquired
// is given back in the opposite order. The atom, for example, is added after the library is loaded
// and deleted before the library is freed.
TEST_F(WinMainTest, ANormalRunStartsInOrderAndReleasesInReverse) {
    ContinueIntro();
    ExitInLoop();

    EXPECT_EQ(WinMain(platform), 0);

    const std::vector<std::string> order{
        "GlobalFindAtom",       "SetErrorMode:32768",   "LoadLibrary:BWCC.DLL",
        "SetErrorMode:0",       "PublishRunningCopy",   "GlobalAddAtom",
        "DialogBox:2001",       "LoadAccelerators:100", "CreateDialog:2003",
        "SetAcceleratorTarget", "2003:Show:Show",       "CreatePopupMenu",
        "RunMessageLoop",       "2003:Destroy",         "DestroyMenu",
        "WithdrawRunningCopy",  "GlobalDeleteAtom",     "FreeLibrary:64"};
    // Starts below the first valid index, so the first step may stand at 0. Each step must come
    // later than the one before it, but other journal entries may lie between them.
    int previous = -1;
    for (const std::string& step : order) {
        const int at = platform.JournalIndex(step);
        EXPECT_GT(at, previous) << step;
        previous = at;
    }
    // 0x8000 is the 32768 of the journal's SetErrorMode step: the mode was in force during the
    // load itself, and was put back to 0 directly after it.
    EXPECT_EQ(platform.errorModeAtLoad, (std::vector<unsigned>{0x8000}));
    EXPECT_EQ(platform.AtomCount(kInstanceAtomName), 0);
    ASSERT_EQ(platform.acceleratorTargets.size(), 2u);
    EXPECT_EQ(platform.acceleratorTargets[0], platform.LastDialog(ids::kMainDialog));
    EXPECT_EQ(platform.acceleratorTargets[1], nullptr) << "cleared when Exit destroys it";
    EXPECT_EQ(platform.published,
              (std::vector<Dialog*>{nullptr, platform.LastDialog(ids::kMainDialog)}))
        << "reachable through the intro, then as the main dialog";
    EXPECT_TRUE(SettingsWritten());
    EXPECT_TRUE(platform.boxes.empty());
}

// A copy that does not answer in time (stopped, or busy) still runs: the later start must not
// take its atom for left over and run beside it.
class RunningCopyFound : public WinMainTest, public ::testing::WithParamInterface<RunningCopy> {};

// The later start must stop after two calls: it finds the atom and asks the running copy.
// Comparing the whole journal, not just single steps, proves that no library was loaded, no dialog
// opened and no atom added or deleted.
TEST_P(RunningCopyFound, EndsWithMinusOneAndNothingElseHappens) {
    platform.GlobalAddAtom(kInstanceAtomName);
    platform.runningCopy = GetParam();
    // Drops the entry made by adding the atom above, so that the journal holds WinMain's own calls
    // alone.
    platform.journal.clear();

    EXPECT_EQ(WinMain(platform), -1);

    EXPECT_EQ(platform.journal,
              (std::vector<std::string>{"GlobalFindAtom", "BringRunningCopyForward"}));
    EXPECT_EQ(platform.AtomCount(kInstanceAtomName), 1) << "the running copy's atom stays";
}

INSTANTIATE_TEST_SUITE_P(Answers, RunningCopyFound,
                         ::testing::Values(RunningCopy::BroughtForward, RunningCopy::NotAnswering),
                         [](const auto& rowInfo) {
                             // GoogleTest needs a distinct name for each value; a third answer
                             // added to the list would need a name of its own here.
                             return rowInfo.param == RunningCopy::BroughtForward ? "BroughtForward"
                                                                                 : "NotAnswering";
                         });

// What a later start learns of copy from the running-copy channel at this moment.
RunningCopy AsALaterStartFindsIt(const FakeWindowSystem& copy) {
    // The state follows from the first copy's journal: None before it publishes, BroughtForward
    // while it is published, and Ending once it has withdrawn.
    if (!copy.Journaled("PublishRunningCopy")) {
        return RunningCopy::None;
    }
    return copy.Journaled("WithdrawRunningCopy") ? RunningCopy::Ending
                                                 : RunningCopy::BroughtForward;
}

// A second start at each moment of the first copy's run: the same system-wide atom, and the
// channel as the first copy has set it up by then.
TEST_F(WinMainTest, ASecondStartFindsTheFirstCopyFromItsIntroOn) {
    std::vector<int> laterResults;
    auto startLater = [this, &laterResults] {
        FakeWindowSystem later;
        // Each fake keeps its own atoms, so the first copy's atom is carried over by hand to act
        // as a system-wide one.
        if (platform.AtomCount(kInstanceAtomName) > 0) {
            later.GlobalAddAtom(kInstanceAtomName);
        }
        later.runningCopy = AsALaterStartFindsIt(platform);
        // Removes the carried-over atom's GlobalAddAtom entry, which would otherwise upset the
        // order check below.
        later.journal.clear();
        laterResults.push_back(WinMain(later));
        // Deleting an atom is fine after the start has added its own. A delete that comes before
        // the add could only hit the first copy's atom.
        EXPECT_FALSE(later.Journaled("GlobalDeleteAtom") &&
                     later.JournalIndex("GlobalDeleteAtom") < later.JournalIndex("GlobalAddAtom"))
            << "a later start deleted the first copy's atom";
    };
    // The second start runs while the first WinMain is still inside its intro. By then the first
    // copy has published itself and added its atom, so the answer is BroughtForward and the result
    // -1.
    platform.modalScripts[ids::kIntroDialog] = {[&startLater](SystemDialog& intro) {
        startLater();
        intro.Command(ids::kRestampButton);
    }};
    platform.loop = [&startLater](FakeWindowSystem& system) {
        startLater();
        system.LastDialog(ids::kMainDialog)->Command(ids::kCmdExit, notify::kMenu);
    };

    EXPECT_EQ(WinMain(platform), 0);

    EXPECT_EQ(laterResults, (std::vector<int>{-1, -1})) << "during the intro, in the loop";
}

// A copy that is ending deletes its own atom; a start meanwhile goes on beside it with an atom
// of its own, which outlives the ending copy's delete.
TEST_F(WinMainTest, AStartWhileTheRunningCopyEndsGoesOnAndLeavesItsAtomToIt) {
    // The count runs 1, 2, 1: this atom stands for the ending copy's, WinMain adds its own before
    // the loop, and its shutdown deletes one. If the start treated the first atom as left over,
    // the loop would see 1 instead of 2.
    platform.GlobalAddAtom(kInstanceAtomName);
    platform.runningCopy = RunningCopy::Ending;
    platform.journal.clear();
    ContinueIntro();
    platform.loop = [](FakeWindowSystem& system) {
        EXPECT_EQ(system.AtomCount(kInstanceAtomName), 2) << "the ending copy's and its own";
        system.LastDialog(ids::kMainDialog)->Command(ids::kCmdExit, notify::kMenu);
    };

    EXPECT_EQ(WinMain(platform), 0);

    // After the answer Ending, the start goes straight on to loading the library. A second
    // GlobalFindAtom in third place would mean that it had begun to clear away the atom, as it
    // does for a stale one.
    const std::vector<std::string> start(platform.journal.begin(), platform.journal.begin() + 3);
    EXPECT_EQ(start, (std::vector<std::string>{"GlobalFindAtom", "BringRunningCopyForward",
                                               "SetErrorMode:32768"}));
    EXPECT_EQ(platform.AtomCount(kInstanceAtomName), 1) << "the ending copy's, for it to delete";
}

// An atom exists but no running copy answers for it. WinMain looks it up again and deletes it,
// then adds its own and deletes that at the end, so the count finishes at 0.
TEST_F(WinMainTest, AStaleAtomIsDeletedOnceAndTheRunGoesOn) {
    platform.GlobalAddAtom(kInstanceAtomName);
    platform.journal.clear();
    ContinueIntro();
    ExitInLoop();

    EXPECT_EQ(WinMain(platform), 0);

    const std::vector<std::string> start(platform.journal.begin(), platform.journal.begin() + 4);
    // The delete comes only after the running copy has been asked for; the other way round, a live
    // copy could lose its atom.
    EXPECT_EQ(start, (std::vector<std::string>{"GlobalFindAtom", "BringRunningCopyForward",
                                               "GlobalFindAtom", "GlobalDeleteAtom"}));
    EXPECT_TRUE(platform.Journaled("RunMessageLoop"));
    EXPECT_EQ(platform.AtomCount(kInstanceAtomName), 0);
}

TEST_F(WinMainTest, AMissingControlLibraryIsReportedAndLeavesNoAtom) {
    platform.libraryResult = 2;  // file not found
    // A value other than 0, so that putting back the previous mode can be told apart from simply
    // setting 0.
    platform.errorMode = 0x0001;

    EXPECT_EQ(WinMain(platform), 0);

    ExpectStartFailureBox(
        "Unable to load the BORLAND\nCustom Control Library\n\n"
        "The program has not been installed correctly.\n"
        "Please ensure that the file BWCC.DLL is located\n"
        "in the same directory as this ZARVELIN.EXE file.\n\n"
        "ZARVELIN Date/Time-Stamper Cancelled");
    EXPECT_EQ(platform.errorMode, 0x0001u) << "previous error mode put back";
    // The library is loaded before the atom is added, so this way out has no atom to release.
    EXPECT_FALSE(platform.Journaled("GlobalAddAtom"));
    // The 2 is an error result, not a library handle, and must not be passed to FreeLibrary. A
    // successful load in this fake gives 64.
    EXPECT_FALSE(platform.Journaled("FreeLibrary:2"));
    EXPECT_TRUE(platform.dialogs.empty());
    EXPECT_EQ(platform.AtomCount(kInstanceAtomName), 0);
}

// One way to leave before the message loop. arrange is a plain function pointer, so the rows'
// lambdas can't capture anything and get the fake as their argument.
struct EarlyExitRow {
    const char* name;
    void (*arrange)(FakeWindowSystem&);
    const char* box;  // nullptr: no message
};

class EarlyExit : public WinMainTest, public ::testing::WithParamInterface<EarlyExitRow> {};

TEST_P(EarlyExit, ReleasesTheAtomAndLibraryAndNeverTouchesTheSettings) {
    const EarlyExitRow row = GetParam();
    // Has to come before arrange: the IntroExit row replaces this script with a press of Exit,
    // while the other rows need the intro continued to reach their failure.
    ContinueIntro();
    row.arrange(platform);

    EXPECT_EQ(WinMain(platform), 0);

    if (row.box != nullptr) {
        ExpectStartFailureBox(row.box);
    } else {
        EXPECT_TRUE(platform.boxes.empty());
    }
    EXPECT_EQ(platform.AtomCount(kInstanceAtomName), 0);
    // In the other order, a later start could find no atom and never ask the channel, or the
    // channel could still answer for a copy already half gone.
    EXPECT_LT(platform.JournalIndex("WithdrawRunningCopy"),
              platform.JournalIndex("GlobalDeleteAtom"))
        << "later starts are told it ends before its atom goes";
    EXPECT_TRUE(platform.Journaled("FreeLibrary:64"));
    // These ways out end before the menu is created, so neither the loop nor the settings file may
    // show up. A normal run does write the file.
    EXPECT_FALSE(platform.Journaled("RunMessageLoop"));
    EXPECT_FALSE(platform.Journaled("CreatePopupMenu"));
    EXPECT_FALSE(SettingsWritten());
}

// A missing accelerator table ends the run without a message, but a main dialog that can't be
// created is reported. WinMain returns 0 in both cases, so the box is what tells them apart.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, EarlyExit,
    ::testing::Values(EarlyExitRow{"IntroExit",
                                   [](FakeWindowSystem& p) {
                                       p.modalScripts[ids::kIntroDialog] = {
                                           FakeWindowSystem::Press(ids::kExitButton)};
                                   },
                                   nullptr},
                      EarlyExitRow{"NoAcceleratorTable",
                                   [](FakeWindowSystem& p) { p.failAccelerators = true; }, nullptr},
                      EarlyExitRow{
                          "MainDialogNotCreated",
                          [](FakeWindowSystem& p) { p.failingTemplates = {ids::kMainDialog}; },
                          "WinMain():\nCreateDialog() Create Window Failed"}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// Leaving from the intro must stop the run before the next step, which is loading the
// accelerators, and not merely before the main dialog shows.
TEST_F(WinMainTest, IntroExitCreatesNoMainDialog) {
    platform.modalScripts[ids::kIntroDialog] = {FakeWindowSystem::Press(ids::kExitButton)};
    WinMain(platform);
    EXPECT_EQ(platform.CountDialogs(ids::kMainDialog), 0);
    EXPECT_FALSE(platform.Journaled("LoadAccelerators:100"));
}

// No intro script is set, because the dialog never opens. The failure is not reported either: the
// run goes on to the main dialog and the loop as if the user had pressed the button.
TEST_F(WinMainTest, AnIntroThatCannotBeCreatedCountsAsContinue) {
    platform.failingTemplates = {ids::kIntroDialog};
    ExitInLoop();
    EXPECT_EQ(WinMain(platform), 0);
    EXPECT_TRUE(platform.Journaled("RunMessageLoop"));
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(WinMainTest, WithoutAMenuShutdownStillReleasesEverything) {
    ContinueIntro();
    ExitInLoop();
    // Without a menu there is nothing to destroy, so DestroyMenu must be skipped while the library
    // and atom are still released.
    platform.failPopupMenu = true;
    EXPECT_EQ(WinMain(platform), 0);
    EXPECT_FALSE(platform.Journaled("DestroyMenu"));
    EXPECT_TRUE(platform.Journaled("FreeLibrary:64"));
    EXPECT_EQ(platform.AtomCount(kInstanceAtomName), 0);
}

TEST_F(WinMainTest, TheResultIsZeroWhateverTheQuitCode) {
    ContinueIntro();
    platform.loop = [](FakeWindowSystem& system) {
        system.LastDialog(ids::kMainDialog)->Command(ids::kExitButton);
        // Set after the exit command, so that 7 is the code the loop ends with, whatever the
        // command itself left there. WinMain must still return 0.
        system.quitCode = 7;
    };
    EXPECT_EQ(WinMain(platform), 0);
}

}  // namespace
}  // namespace zv::test
