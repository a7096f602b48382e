// Choosing the target (file dialogs and drops) and the Re-stamp command, on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/mainwin/main_dialog_fixture.h"

namespace zv::test {
namespace {

// Exercises the target from choice to re-stamp against real files in a temporary directory. A test
// queues answers for the file dialog or builds a FakeDrop, sends the command, and then reads
// app.target, the check boxes and the text fields. Re-stamp works on that state, and its effect is
// read back from disk through Year. Files from OldFile start at 2001/02/03 04:05:06, so a year
// still at 2001 means the file was left alone. Questions are answered from dialog->boxAnswers and
// recorded in dialog->boxes.
constexpr const char kCaption[] = "Confirm Date/Time-Stamp Modification";

// tm_year counts from 1900, so a 2001 file gives 101 + 1900. The year alone is enough to tell
// stamps apart here, as the new dates used all fall in other years.
int Year(const std::string& path) {
    return ModificationTime(path).tm_year + 1900;
}

TEST_F(MainDialogTest, ChoosingAFileShowsItAndItsStamp) {
    const std::string file = OldFile("a.txt");
    // Starts in the other mode, so the check below proves that choosing a file clears it.
    app.target.directoryMode = 1;
    platform.fileAnswers = {file};

    EXPECT_TRUE(Command(ids::kFileCheckBox).handled);

    ASSERT_EQ(platform.fileDialogs.size(), 1u);
    EXPECT_EQ(platform.fileDialogs[0].owner, dialog);
    EXPECT_TRUE(platform.fileDialogs[0].hasFileTitle);
    EXPECT_EQ(app.target.fileMode, 1);
    EXPECT_EQ(app.target.directoryMode, 0);
    EXPECT_TRUE(Checked(ids::kFileCheckBox));
    EXPECT_FALSE(Checked(ids::kDirectoryCheckBox));
    EXPECT_EQ(Field(ids::kTargetField), file);
    EXPECT_EQ(Field(ids::kCurrentDateField), "2001/02/03");
    EXPECT_EQ(Field(ids::kCurrentTimeField), "04:05:06");
}

TEST_F(MainDialogTest, ChoosingADirectoryShowsItsPatternAndThePickedFilesStamp) {
    const std::string file = OldFile("b.txt");
    platform.fileAnswers = {file};

    Command(ids::kDirectoryCheckBox);

    // Unlike the file dialog, the directory one asks for no file title.
    EXPECT_FALSE(platform.fileDialogs[0].hasFileTitle);
    EXPECT_EQ(app.target.directoryMode, 1);
    EXPECT_EQ(app.target.fileMode, 0);
    EXPECT_TRUE(Checked(ids::kDirectoryCheckBox));
    EXPECT_FALSE(Checked(ids::kFileCheckBox));
    // The field shows the directory with the pattern appended, while the date comes from the file
    // that was picked in it.
    EXPECT_EQ(Field(ids::kTargetField), work.DirText() + "*.*");
    EXPECT_EQ(Field(ids::kCurrentDateField), "2001/02/03");
}

// A cancel discards the target shown so far and clears only that dialog's mode.
TEST_F(MainDialogTest, CancellingAFileDialogClearsTheTargetAndTheNextRestampIsRefused) {
    // Answers are used in order: the directory dialog gets the file and the file dialog gets the
    // cancel.
    platform.fileAnswers = {OldFile("c.txt"), std::nullopt};
    Command(ids::kDirectoryCheckBox);
    Command(ids::kFileCheckBox);

    EXPECT_EQ(app.target.fileMode, 0);
    // The directory mode outlives the cancel although its box is no longer ticked; the refused
    // re-stamp further down is what resets it to 0.
    EXPECT_EQ(app.target.directoryMode, 1);
    EXPECT_EQ(Field(ids::kTargetField), "");
    EXPECT_EQ(Field(ids::kCurrentDateField), "");
    EXPECT_EQ(Field(ids::kCurrentTimeField), "");
    EXPECT_FALSE(Checked(ids::kFileCheckBox));
    EXPECT_FALSE(Checked(ids::kDirectoryCheckBox));

    // Puts the focus on the button first, so that its move to the file check box can be seen.
    dialog->focus = ids::kRestampButton;
    Command(ids::kRestampButton);
    EXPECT_EQ(app.target.directoryMode, 0);
    EXPECT_EQ(dialog->focus, ids::kFileCheckBox);
    EXPECT_TRUE(dialog->boxes.empty());
}

// The Target field follows a failed inspection, so it names the file the title names.
class FailedInspection : public MainDialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailedInspection, LeavesTheChosenPathInTheTargetFieldAndRestampRefusesIt) {
    // This file is never created, which is what makes the inspection fail.
    const std::string missing = (work.Path() / "gone.txt").string();
    // An older text stands in the field, so the test can tell a field that was rewritten from one
    // left as it was.
    dialog->SetItemText(ids::kTargetField, "/what/was/shown/before");
    platform.fileAnswers = {missing};

    Command(GetParam());

    EXPECT_EQ(Field(ids::kTargetField), missing);
    // The title is set from the path even though the inspection failed.
    EXPECT_EQ(app.target.fileTitle, "gone.txt");
    EXPECT_EQ(Field(ids::kCurrentDateField), "");
    EXPECT_FALSE(Checked(ids::kFileCheckBox));
    EXPECT_FALSE(Checked(ids::kDirectoryCheckBox));

    // With prompts on, a run that got as far as asking would leave a box behind, so an empty list
    // proves the refusal came earlier.
    app.options.prompt = 1;
    Command(ids::kRestampButton);
    EXPECT_TRUE(dialog->boxes.empty()) << "refused before any question";
    EXPECT_EQ(dialog->focus, ids::kFileCheckBox);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FailedInspection,
                         ::testing::Values(ids::kFileCheckBox, ids::kDirectoryCheckBox),
                         [](const auto& rowInfo) {
                             return rowInfo.param == ids::kFileCheckBox ? "File" : "Directory";
                         });

TEST_F(MainDialogTest, RestampWithPromptsOffChangesTheFileAtOnce) {
    const std::string file = OldFile("d.txt");
    platform.fileAnswers = {file};
    Command(ids::kFileCheckBox);
    // Without prompts a single file is changed with no question, so no box answer is queued.
    app.options.prompt = 0;
    EnterNewDate("1999/12/31");

    Command(ids::kRestampButton);

    EXPECT_TRUE(dialog->boxes.empty());
    EXPECT_EQ(Year(file), 1999);
    EXPECT_EQ(Field(ids::kCurrentDateField), "1999/12/31");
}

// What the help file says of the Current fields: the entry texts as typed after a success,
// used or not; the old stamp after a refused entry or a date that does not exist.
TEST_F(MainDialogTest, CurrentFieldsShowTheTextsAsTypedOrKeepTheStampOnARefusal) {
    const std::string file = OldFile("texts.txt");
    platform.fileAnswers = {file};
    Command(ids::kFileCheckBox);
    app.options.prompt = 0;
    // Dashes are accepted as separators, and the field later shows them as typed and not in the
    // slashed form used for a stamp read from the file.
    EnterNewDate("2004-06-30");
    dialog->SetItemText(ids::kNewTimeField, "not used");
    Command(ids::kRestampButton);
    EXPECT_EQ(Year(file), 2004);
    // Hour 4 comes from the original 04:05:06 stamp, so only the date part of the stamp was
    // replaced.
    EXPECT_EQ(ModificationTime(file).tm_hour, 4) << "the unticked time was kept";
    EXPECT_EQ(Field(ids::kCurrentDateField), "2004-06-30");
    EXPECT_EQ(Field(ids::kCurrentTimeField), "not used");

    // Choosing the file again reads its stamp afresh, which turns the fields from the typed texts
    // into 2004/06/30 and 04:05:06, the values a refusal must keep.
    platform.fileAnswers = {file};
    Command(ids::kFileCheckBox);
    // The first has a month out of range; the second has a month and day that look plausible
    // alone, but February has no 31st.
    for (const char* refused : {"2004/13/30", "2004/02/31"}) {
        dialog->SetItemText(ids::kNewDateField, refused);
        Command(ids::kRestampButton);
        EXPECT_EQ(Year(file), 2004) << refused;
        EXPECT_EQ(Field(ids::kCurrentDateField), "2004/06/30") << refused;
        EXPECT_EQ(Field(ids::kCurrentTimeField), "04:05:06") << refused;
    }
    EXPECT_TRUE(dialog->boxes.empty()) << "no message";
}

TEST_F(MainDialogTest, RestampWithPromptsOnAsksNamingOnlyTheFileTitle) {
    const std::string file = OldFile("e.txt");
    platform.fileAnswers = {file};
    Command(ids::kFileCheckBox);
    app.options.prompt = 1;
    EnterNewDate("1999/12/31");

    // Answers No first and Yes afterwards on the same target, which shows that declining leaves
    // the choice in place for another try.
    dialog->boxAnswers = {mb::kIdNo};
    Command(ids::kRestampButton);
    ASSERT_EQ(dialog->boxes.size(), 1u);
    // The question carries e.txt alone, without the directory it lies in.
    EXPECT_EQ(dialog->boxes[0].text,
              "You have selected to modify the date- & time-stamping\n"
              "information for the following file:\n\ne.txt\n\n"
              "Are you absolutely sure that this is what you want?");
    EXPECT_EQ(dialog->boxes[0].caption, kCaption);
    EXPECT_EQ(dialog->boxes[0].style, mb::kIconQuestion | mb::kYesNo);
    EXPECT_EQ(Year(file), 2001) << "declined";

    dialog->boxAnswers = {mb::kIdYes};
    Command(ids::kRestampButton);
    EXPECT_EQ(Year(file), 1999);
}

TEST_F(MainDialogTest, RestampWithNeitherOptionStillConfirmsAndRuns) {
    const std::string file = OldFile("f.txt");
    platform.fileAnswers = {file};
    Command(ids::kFileCheckBox);
    dialog->boxAnswers = {mb::kIdYes};
    Command(ids::kRestampButton);
    EXPECT_EQ(dialog->boxes.size(), 1u);
    // No new date was entered, so the confirmed run finishes with the year unchanged.
    EXPECT_EQ(Year(file), 2001);
}

TEST_F(MainDialogTest, DirectoryRestampAlwaysAsksAndChangesEveryFileOnYes) {
    const std::string first = OldFile("g1.txt");
    const std::string second = OldFile("g2.txt");
    platform.fileAnswers = {first};
    Command(ids::kDirectoryCheckBox);
    // Switches prompts off to show that a directory run asks all the same, unlike a single file.
    app.options.prompt = 0;
    EnterNewDate("1999/12/31");

    dialog->boxAnswers = {mb::kIdNo};
    Command(ids::kRestampButton);
    ASSERT_EQ(dialog->boxes.size(), 1u);
    EXPECT_EQ(dialog->boxes[0].text,
              "You have selected to modify the date- & time-stamping\n"
              "information for ALL files in the selected directory.\n\n"
              "Are you absolutely sure that this is what you want?");
    EXPECT_EQ(dialog->boxes[0].caption, kCaption);
    EXPECT_EQ(Year(first), 2001);

    dialog->SetItemText(ids::kTargetField, work.DirText() + "*.*");
    dialog->boxAnswers = {mb::kIdYes};
    Command(ids::kRestampButton);
    EXPECT_EQ(Year(first), 1999);
    // Only the first file was picked in the dialog; the second changes because the run covers the
    // whole directory.
    EXPECT_EQ(Year(second), 1999);
}

// The pointer is busy from the start of a directory run to its end, whether it ends with the
// count or silently; nothing else shows it.
TEST_F(MainDialogTest, OnlyADirectoryRunShowsTheBusyPointerAndAlwaysEndsIt) {
    const std::string file = OldFile("k1.txt");
    OldFile("k2.txt");
    // Returns the busy-pointer entries in the order they were logged and empties the journal, so
    // each call reports only what happened since the one before.
    auto busySpans = [this] {
        std::vector<std::string> marks;
        for (const std::string& entry : platform.journal) {
            if (entry.find("BusyPointer") != std::string::npos) {
                marks.push_back(entry);
            }
        }
        platform.journal.clear();
        return marks;
    };
    // One run must leave exactly one begin followed by one end.
    const std::vector<std::string> once{"BeginBusyPointer", "EndBusyPointer"};

    platform.fileAnswers = {file};
    Command(ids::kFileCheckBox);
    app.options.prompt = 0;
    EnterNewDate("1999/12/31");
    Command(ids::kRestampButton);
    EXPECT_EQ(Year(file), 1999);
    EXPECT_TRUE(busySpans().empty()) << "a single file";

    platform.fileAnswers = {file};
    Command(ids::kDirectoryCheckBox);
    // Restarts the box count for the checks below: the declined run adds 1, the confirmed run adds
    // its question and the count for 3, and the refused entry adds only its question for 4.
    dialog->boxes.clear();
    dialog->boxAnswers = {mb::kIdNo};
    Command(ids::kRestampButton);
    EXPECT_TRUE(busySpans().empty()) << "a declined directory run";

    EnterNewDate("1998/11/30");
    dialog->boxAnswers = {mb::kIdYes};
    Command(ids::kRestampButton);
    EXPECT_EQ(dialog->boxes.size(), 3u) << "the count follows the run";
    EXPECT_EQ(busySpans(), once);

    // Month 13 is refused only after the question was answered with Yes, so the pointer has
    // already turned busy and must still be restored.
    EnterNewDate("1998/13/30");
    dialog->boxAnswers = {mb::kIdYes};
    Command(ids::kRestampButton);
    EXPECT_EQ(dialog->boxes.size(), 4u) << "a refused entry ends the run silently";
    EXPECT_EQ(busySpans(), once);
    // Depth 0 confirms that every begin was matched by an end over the whole test.
    EXPECT_EQ(platform.busyPointerDepth, 0);
}

TEST_F(MainDialogTest, RefusedRestampResetsSilentlyAndKeepsTheTargetText) {
    // An empty text, a two-letter one and a blank one are all refused alike, and each must still
    // stand in the field afterwards.
    for (const std::string text : {"", "ab", "   "}) {
        dialog->SetItemText(ids::kTargetField, text);
        dialog->SetItemText(ids::kCurrentDateField, "2001/02/03");
        dialog->CheckButton(ids::kFileCheckBox, true);
        dialog->CheckButton(ids::kDirectoryCheckBox, true);
        // Sets both modes, both ticks and a date beforehand, so that every part of the reset has
        // something to clear.
        app.target.fileMode = 1;
        app.target.directoryMode = 1;
        dialog->focus = ids::kRestampButton;

        EXPECT_TRUE(Command(ids::kRestampButton).handled);

        EXPECT_EQ(app.target.fileMode, 0) << '"' << text << '"';
        EXPECT_EQ(app.target.directoryMode, 0);
        EXPECT_EQ(Field(ids::kCurrentDateField), "");
        EXPECT_FALSE(Checked(ids::kFileCheckBox));
        EXPECT_FALSE(Checked(ids::kDirectoryCheckBox));
        EXPECT_EQ(dialog->focus, ids::kFileCheckBox);
        EXPECT_EQ(Field(ids::kTargetField), text);
        EXPECT_TRUE(dialog->boxes.empty());
    }
}

TEST_F(MainDialogTest, DroppingOneFileSwitchesToFileModeAndShowsIt) {
    const std::string file = OldFile("h.txt");
    // Chooses a directory first, so the drop has a mode and a tick to switch over.
    platform.fileAnswers = {OldFile("other.txt")};
    Command(ids::kDirectoryCheckBox);
    // A hidden window lets the test see that the drop brings it back.
    dialog->visible = false;
    FakeDrop drop({file});

    EXPECT_TRUE(Drop(drop).handled);

    // The drop must be finished exactly once, whatever it held; the tests for several files and
    // for an empty or overlong drop check the same.
    EXPECT_EQ(drop.finished, 1);
    EXPECT_EQ(app.target.fileMode, 1);
    EXPECT_EQ(app.target.directoryMode, 0);
    EXPECT_TRUE(Checked(ids::kFileCheckBox));
    EXPECT_FALSE(Checked(ids::kDirectoryCheckBox));
    EXPECT_EQ(Field(ids::kTargetField), file);
    EXPECT_EQ(Field(ids::kCurrentTimeField), "04:05:06");
    EXPECT_TRUE(dialog->visible);
    // Shown first, then the window itself takes the focus.
    const auto shown = std::find(dialog->calls.begin(), dialog->calls.end(), "Show:Show");
    // The search starts at the Show entry, so only a later FocusWindow counts. If Show never
    // happened, the search starts at the end, finds nothing and the check fails too.
    EXPECT_NE(std::find(shown, dialog->calls.end(), "FocusWindow"), dialog->calls.end());
}

TEST_F(MainDialogTest, DroppingSeveralFilesTakesTheFirst) {
    const std::string first = OldFile("i1.txt");
    // The order of the list decides: i1.txt becomes the target and the other two are ignored.
    FakeDrop drop({first, OldFile("i2.txt"), OldFile("i3.txt")});
    Drop(drop);
    EXPECT_EQ(drop.finished, 1);
    EXPECT_EQ(app.target.targetPath, first);
    EXPECT_EQ(Field(ids::kTargetField), first);
    EXPECT_TRUE(Checked(ids::kFileCheckBox));
}

TEST_F(MainDialogTest, DroppingADirectoryLeavesItsPathForRestampToRefuse) {
    std::filesystem::create_directory(work.Path() / "sub");
    const std::string directory = (work.Path() / "sub").string();
    FakeDrop drop({directory});
    Drop(drop);
    // The path is shown as it was dropped, without the pattern that a choice through the directory
    // dialog would add, and neither box gets ticked.
    EXPECT_EQ(Field(ids::kTargetField), directory);
    EXPECT_EQ(Field(ids::kCurrentDateField), "");
    EXPECT_FALSE(Checked(ids::kFileCheckBox));
    EXPECT_FALSE(Checked(ids::kDirectoryCheckBox));

    app.options.prompt = 1;
    Command(ids::kRestampButton);
    EXPECT_TRUE(dialog->boxes.empty());
}

TEST_F(MainDialogTest, AnEmptyDropOrAnOverlongPathClearsTheTarget) {
    // Covers a drop with no files and one whose only path is 5000 characters long.
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{}, std::vector<std::string>{std::string(5000, 'x')}}) {
        // A good drop goes first in each round, so there is a target, a date and a tick to be
        // cleared.
        FakeDrop previous({OldFile("j.txt")});
        Drop(previous);
        FakeDrop drop(files);

        EXPECT_TRUE(Drop(drop).handled);

        EXPECT_EQ(drop.finished, 1);
        EXPECT_EQ(app.target.fileMode, 0);
        EXPECT_EQ(Field(ids::kTargetField), "");
        EXPECT_EQ(Field(ids::kCurrentDateField), "");
        EXPECT_FALSE(Checked(ids::kFileCheckBox));
        // The window takes the focus last even when the drop gave nothing usable.
        EXPECT_EQ(dialog->calls.back(), "FocusWindow");
    }
}

}  // namespace
}  // namespace zv::test
