// The modal services through the seam, the loop, and the control module through the real loader.
#include <QAbstractButton>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include "platform/qt/modules/control_registry.h"
#include "resources/ids.h"
#include "tests/platform_qt/qt_fixture.h"

namespace zv::test {
namespace {

// Drives the Qt platform through its own calls, with scripted prompts in place of real modal
// windows and a real module load for the control classes. A test sets the answer in prompts, makes
// the platform call, then compares the recorded request with the result. Where delivery is
// deferred, as with a menu choice, events have to run before the effect shows.
constexpr ControlTemplate kChecks[] = {
    {"BorCheck", 3151, "File", 4, 4, 60, 10, kChild | ws::kTabStop | bs::kCheckBox},
    {"BorShade", kUnnumbered, "", 4, 20, 100, 2, kChild | shade::kHorizontalDip},
    {"button", 3001, "&Run", 10, 30, 40, 16, kChild | ws::kTabStop | bs::kDefPushButton},
};
constexpr DialogTemplate kCheckDialog{1, kPopupCaption, "Checks", "Helv", 8, 8,
                                      8, 120,           60,       kChecks};

TEST_F(QtPlatformTest, ModuleLoadsThroughTheRealLoaderAndRegistersItsClasses) {
    // The same template fails before the load and succeeds after it, which shows that loading the
    // module is what registers the missing control classes.
    EXPECT_EQ(platform->CreateDialog(kCheckDialog, nullptr, Recorder()), nullptr);
    const LibraryHandle module = platform->LoadLibrary("BWCC.DLL");
    // By the LoadLibrary convention values below 32 are error codes, so a usable handle starts at
    // 32.
    ASSERT_GE(module, 32U);
    qt::QtDialog* dialog =
        platform->AsQtDialog(platform->CreateDialog(kCheckDialog, nullptr, Recorder()));
    ASSERT_NE(dialog, nullptr);

    auto* check = qobject_cast<QAbstractButton*>(dialog->ControlWidget(3151));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(dialog->ControlWidget(kUnnumbered)->focusPolicy(), Qt::NoFocus);
    check->click();
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_FALSE(dialog->IsButtonChecked(3151)) << "a click never changes the state";
    dialog->CheckButton(3151, true);
    // This click comes with the check set, to show that a click does not clear it either.
    check->click();
    EXPECT_TRUE(dialog->IsButtonChecked(3151));
    std::vector<int> ids;
    for (const Message& m : Commands()) {
        ids.push_back(m.command);
    }
    // Two clicks and one press of the space key give three commands; CheckButton sends none.
    EXPECT_EQ(ids, (std::vector<int>{3151, 3151, 3151}));
    dialog->Destroy();
    // Events run between Destroy and FreeLibrary so that a deferred deletion of the module's
    // controls happens while its code is still loaded.
    QApplication::processEvents();
    platform->FreeLibrary(module);
}

TEST_F(QtPlatformTest, MissingModuleIsReportedBelow32) {
    qt::QtWindowSystem elsewhere(std::make_unique<ScriptedPrompts>(), {},
                                 QStringList{runtime.path()});
    // 2 is the file-not-found code; a name with a directory part gets the same answer as a plain
    // name that is not found.
    EXPECT_EQ(elsewhere.LoadLibrary("BWCC.DLL"), 2U);
    EXPECT_EQ(elsewhere.LoadLibrary("../BWCC.DLL"), 2U);
    // SetErrorMode returns the mode it replaces: 0 at first, then the 0x8000 set by this call.
    EXPECT_EQ(elsewhere.SetErrorMode(0x8000), 0U);
    EXPECT_EQ(elsewhere.SetErrorMode(0), 0x8000U);
}

TEST_F(QtPlatformTest, MessageBoxGoesThroughTheSeam) {
    prompts->boxAnswers = {mb::kIdNo};
    EXPECT_EQ(platform->MessageBox(nullptr, "Sure?", "Confirm", mb::kYesNo | mb::kIconQuestion),
              mb::kIdNo);
    ASSERT_EQ(prompts->boxes.size(), 1U);
    EXPECT_EQ(prompts->boxes[0].caption, QStringLiteral("Confirm"));
    EXPECT_EQ(prompts->boxes[0].style, mb::kYesNo | mb::kIconQuestion);
}

TEST_F(QtPlatformTest, BusyPointerNestsAndGivesWayToAMessageBox) {
    // Empty when no override cursor is set, which tells the ordinary pointer apart from a busy
    // one.
    auto shape = []() -> std::optional<Qt::CursorShape> {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor != nullptr ? std::optional(cursor->shape()) : std::nullopt;
    };
    std::vector<std::optional<Qt::CursorShape>> duringBoxes;
    prompts->whileBoxShows = [&] { duringBoxes.push_back(shape()); };
    {
        // Ending the inner run must leave the wait cursor in place; only the end of the outer run
        // takes it away.
        const ScopedBusyPointer outer(*platform);
        EXPECT_EQ(shape(), Qt::WaitCursor);
        {
            const ScopedBusyPointer inner(*platform);
            EXPECT_EQ(shape(), Qt::WaitCursor);
        }
        EXPECT_EQ(shape(), Qt::WaitCursor) << "the outer run still works";
        platform->MessageBox(nullptr, "Total number of files re-stamped = 2", "Count", mb::kOk);
        EXPECT_EQ(shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(shape(), std::nullopt);
    platform->MessageBox(nullptr, "idle", "Box", mb::kOk);
    // The first box was shown during a busy run and the second when idle, and both saw no override
    // cursor. The busy pointer is thus lifted while a box shows, and the check after the first box
    // proves that it comes back.
    EXPECT_EQ(duringBoxes,
              (std::vector<std::optional<Qt::CursorShape>>{std::nullopt, std::nullopt}));
    platform->EndBusyPointer();  // one too many changes nothing
    EXPECT_EQ(shape(), std::nullopt);
}

TEST_F(QtPlatformTest, OpenFileFillsTheRecordWithinItsLimitsAndKeepsTheCurrentDirectory) {
    const QString before = QDir::currentPath();
    const FileFilter filter{"All files", "*.*"};
    std::string file;
    std::string title;
    OpenFileName record;
    record.filter = &filter;
    record.file = &file;
    record.maxFile = 4096;
    record.fileTitle = &title;
    record.maxFileTitle = 9;  // "name.txt" and its terminator
    record.initialDir = "/tmp";
    record.title = "Pick";
    record.flags = ofn::kFileMustExist | ofn::kNoChangeDir;

    prompts->fileAnswer = QStringLiteral("/tmp/dir/name.txt");
    ASSERT_TRUE(platform->GetOpenFileName(record));
    EXPECT_EQ(file, "/tmp/dir/name.txt");
    EXPECT_EQ(title, "name.txt");
    ASSERT_EQ(prompts->fileRequests.size(), 1U);
    // The DOS pattern *.* stands for all names, even those without a dot, so it has to reach the
    // prompt as a plain *.
    EXPECT_EQ(prompts->fileRequests[0].patterns, QStringList{QStringLiteral("*")});
    EXPECT_TRUE(prompts->fileRequests[0].fileMustExist);

    // This name has 15 characters and needs 16 with its terminator, over the limit of 9, so the
    // call fails although the prompt returned a file.
    prompts->fileAnswer = QStringLiteral("/tmp/dir/longer-name.txt");
    EXPECT_FALSE(platform->GetOpenFileName(record)) << "a title over its max fails";
    EXPECT_EQ(file, "/tmp/dir/name.txt") << "and writes nothing";
    // No answer from the prompt means that nothing was picked, and the call returns false for that
    // as well.
    prompts->fileAnswer.reset();
    EXPECT_FALSE(platform->GetOpenFileName(record));
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(QtPlatformTest, MenuChoiceArrivesLaterAsAMenuCommand) {
    qt::QtDialog* dialog = platform->AsQtDialog(platform->CreateDialog(
        {1, kPopupCaption, "Menu", "Helv", 8, 8, 8, 60, 40, {}}, nullptr, Recorder()));
    ASSERT_NE(dialog, nullptr);
    std::unique_ptr<PopupMenu> menu = platform->CreatePopupMenu();
    menu->AppendString(107, platform->LoadString(ids::kStrAbout));
    menu->AppendSeparator();
    menu->AppendString(108, "warning &Prompts\tCtrl+F5");
    menu->CheckItem(108, true);
    // No entry has the id 999, and checking it must not add one: three entries are expected below.
    menu->CheckItem(999, true);
    prompts->menuAnswer = 108;
    // Clears what was logged while the dialog was created, so that the single command expected
    // below belongs to the menu.
    log.clear();
    menu->Track(*dialog, {300, 200});
    EXPECT_TRUE(Commands().empty()) << "delivered after the menu has closed";
    // Keeps processing events until the command is there or the time runs out, as nothing delivers
    // it before the loop turns.
    QTRY_COMPARE(Commands().size(), std::size_t{1});
    EXPECT_EQ(Commands()[0].command, 108);
    EXPECT_EQ(Commands()[0].notification, notify::kMenu);
    ASSERT_EQ(prompts->menus.size(), 1U);
    const auto& entries = prompts->menus[0];
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_FALSE(entries[0].text.isEmpty());
    EXPECT_TRUE(entries[1].separator);
    EXPECT_TRUE(entries[2].checked);
    EXPECT_EQ(prompts->menuPoints[0], QPoint(300, 200));
}

TEST_F(QtPlatformTest, QuitPostedFromADialogEndsTheLoopWithItsCode) {
    // The timer can fire only once the loop is running, so this quit comes from inside it; the
    // next one is posted beforehand.
    QTimer::singleShot(0, [this] { platform->PostQuitMessage(3); });
    EXPECT_EQ(platform->RunMessageLoop(), 3);
    platform->PostQuitMessage(0);
    EXPECT_EQ(platform->RunMessageLoop(), 0) << "a quit posted before the loop still ends it";
}

TEST_F(QtPlatformTest, DestroyedDialogIsNoWindowAndNoAcceleratorTarget) {
    Dialog* dialog = platform->CreateDialog({1, kPopupCaption, "Gone", "Helv", 8, 8, 8, 60, 40, {}},
                                            nullptr, Recorder());
    ASSERT_NE(dialog, nullptr);
    platform->SetAcceleratorTarget(dialog);
    dialog->Destroy();
    // Checked before events are processed: the dialog stops counting as a window when Destroy
    // returns, not at some later deletion.
    EXPECT_FALSE(platform->IsWindow(dialog));
    // Lets pending events run after the accelerator target has been destroyed; the test asks only
    // that this passes without a crash.
    QApplication::processEvents();
}

}  // namespace
}  // namespace zv::test
