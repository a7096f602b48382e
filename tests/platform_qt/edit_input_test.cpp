// Every way text enters an entry field, and where right clicks go.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <utility>

#include "tests/platform_qt/qt_fixture.h"

namespace zv::test {
namespace {

// Drives one limited upper-case field through each route by which text can reach it, and checks
// that the same rules hold on all of them. The fixture creates and activates a dialog, keeps
// pointers to it and to the field, and empties the message log before each test. Text is entered
// with Qt key presses, the clipboard, drag events, input method events or the accessibility
// interface, and read back through the dialog. Further tests cover dropped files, context menus
// and the targets of right clicks, using the disabled and enabled controls of the same template.
constexpr ControlTemplate kControls[] = {
    {"static", 3221, "Label", 4, 4, 40, 10, kChild},
    {"edit", 3341, "", 50, 4, 60, 12, kChild | ws::kBorder | ws::kDisabled},
    {"edit", 3342, "", 50, 18, 60, 12, kChild | ws::kBorder | ws::kTabStop | es::kUpperCase},
    {"BorCheck", 3151, "File", 4, 34, 60, 10, kChild | ws::kTabStop | bs::kCheckBox},
    {"BorShade", kUnnumbered, "", 4, 48, 150, 2, kChild | shade::kHorizontalDip},
    {"button", 3001, "&Run", 10, 56, 40, 16, kChild | ws::kTabStop | bs::kDefPushButton},
    {"button", 3002, "&Exit", 60, 56, 40, 16, kChild | ws::kTabStop | ws::kDisabled},
};
constexpr DialogTemplate kDialog{1, kPopupCaption, "Input", "Helv", 8, 8, 8, 160, 80, kControls};

constexpr int kLimit = 10;
// The line break comes right after the tenth letter, so with a limit of 10 the text cut at the
// limit and the first line are the same ten letters.
const QString kPage = QStringLiteral("abcdefghij\nklmnop and the rest of a page");
const std::string kLimited = "ABCDEFGHIJ";

class EditInputTest : public QtPlatformTest {
  protected:
    void SetUp() override {
        // Loaded before the dialog is created, as the template uses the BorCheck and BorShade
        // classes.
        module = platform->LoadLibrary("BWCC.DLL");
        // LoadLibrary follows the 16-bit Windows convention, in which values below 32 are error
        // codes and not handles.
        ASSERT_GE(module, 32U);
        dialog = Create(kDialog);
        ASSERT_NE(dialog, nullptr);
        dialog->LimitText(3342, kLimit);
        dialog->Window()->show();
        dialog->Window()->activateWindow();
        // Focus and key handling depend on an active window, so the test waits for activation
        // before giving the field the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->Window()));
        edit = qobject_cast<QLineEdit*>(dialog->ControlWidget(3342));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Messages from creating and activating the dialog are dropped, so the log holds only what
        // a test causes.
        log.clear();
    }
    void TearDown() override {
        // The dialog goes first, then pending events run, and only then is the library freed, so
        // what the destruction left queued is handled while the library is still loaded.
        dialog->Destroy();
        QApplication::processEvents();
        platform->FreeLibrary(module);
    }

    // Drags mime onto the edit and drops it there; true when the drop was taken.
    bool DropOnEdit(QMimeData& mime) {
        const QPoint at(edit->width() / 2, edit->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        // A drag refused on entry would never lead to a drop, so the drop event is not sent in
        // that case.
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        // The source offers both copy and move. The field may take only part of the text or none,
        // so the answer must be a copy, leaving the source its original.
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "a move would take the rest away";
        return drop.isAccepted();
    }

    LibraryHandle module = 0;
    qt::QtDialog* dialog = nullptr;
    QLineEdit* edit = nullptr;
};

enum class Way { Typing, CtrlV, ShiftInsert, TextDrop, InputMethod, AssistiveTechnology };

struct WayCase {
    const char* name;
    Way way;
};

class EntryRulesTest : public EditInputTest, public testing::WithParamInterface<WayCase> {
  protected:
    // Feeds text to the field by the route of the current test row, at the cursor or over the
    // selection. It returns void because the ASSERT macros inside need that; they leave only this
    // function, not the test.
    void Enter(const QString& text) {
        switch (GetParam().way) {
            case Way::Typing:
                // A typed line break would be the Return key and not text, so it is removed; the
                // first ten letters, which decide the result, stay the same.
                QTest::keyClicks(edit, QString(text).remove(u'\n'));
                break;
            case Way::CtrlV:
                QApplication::clipboard()->setText(text);
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                break;
            case Way::ShiftInsert:
                QApplication::clipboard()->setText(text);
                QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
                break;
            case Way::TextDrop: {
                QMimeData mime;
                mime.setText(text);
                // The drop has to be accepted even when the field is full and nothing of the text
                // is inserted.
                EXPECT_TRUE(DropOnEdit(mime));
                break;
            }
            case Way::InputMethod: {
                // The event carries only committed text and no composition in progress, as when an
                // input method delivers a finished word.
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QApplication::sendEvent(edit, &commit);
                break;
            }
            case Way::AssistiveTechnology: {
                // As a screen reader types: over the selection, else at the cursor.
                QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
                ASSERT_NE(field, nullptr);
                ASSERT_NE(field->editableTextInterface(), nullptr);
                // An insert at the cursor would leave the selection standing, so selected text
                // needs the replacing call. The end offset is exclusive: for two characters
                // selected from 8 it is 10.
                if (edit->hasSelectedText()) {
                    field->editableTextInterface()->replaceText(edit->selectionStart(),
                                                                edit->selectionEnd(), text);
                } else {
                    field->editableTextInterface()->insertText(edit->cursorPosition(), text);
                }
                break;
            }
        }
    }
};

// Runs once for each route. The limit governs what is entered, not what the program sets, so the
// three parts cover an empty field, one already too long and one exactly full with a selection.
TEST_P(EntryRulesTest, UpperCaseAndTheLimitHoldAndProgramTextStaysAsSet) {
    Enter(kPage);
    EXPECT_EQ(dialog->GetItemText(3342, 100), kLimited);

    // A field the program filled beyond the limit takes nothing more, and keeps its letters.
    dialog->SetItemText(3342, "set/by/Program/2000");
    // The text has 19 characters, nine over the limit. With the cursor in the middle, neither an
    // insertion nor a trim to ten may happen.
    edit->setCursorPosition(3);
    Enter(QStringLiteral("xy"));
    EXPECT_EQ(dialog->GetItemText(3342, 100), "set/by/Program/2000");

    // Into a selection: what it replaces makes room. A drop lands beside the selection.
    dialog->SetItemText(3342, "1999/12/31");
    // Selects "31", the last two of ten characters. Replacing them frees two places, so "0915" is
    // cut to "09" and gives "1999/12/09".
    edit->setSelection(8, 2);
    Enter(QStringLiteral("0915"));
    // A drop does not replace the selection, so the field stays full at ten characters and takes
    // nothing.
    const bool replaces = GetParam().way != Way::TextDrop;
    EXPECT_EQ(dialog->GetItemText(3342, 100), replaces ? "1999/12/09" : "1999/12/31");
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Ways, EntryRulesTest,
                         testing::Values(WayCase{"Typing", Way::Typing},
                                         WayCase{"CtrlV", Way::CtrlV},
                                         WayCase{"ShiftInsert", Way::ShiftInsert},
                                         WayCase{"TextDrop", Way::TextDrop},
                                         WayCase{"InputMethod", Way::InputMethod},
                                         WayCase{"AssistiveTechnology", Way::AssistiveTechnology}),
                         [](const auto& row) { return std::string(row.param.name); });

// What AT-SPI's SetTextContents, InsertText and DeleteText and a value set come down to.
TEST_F(EditInputTest, AssistiveTechnologyWritesUnderTheFieldsRulesAndReadsTheFieldAsShown) {
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(field, nullptr);
    QAccessibleEditableTextInterface* editable = field->editableTextInterface();
    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_NE(editable, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(field->state().editable);

    dialog->SetItemText(3342, "old");
    // The range covers all three characters of "old", so the limit applies to the new text alone
    // and keeps its first ten characters.
    editable->replaceText(0, text->characterCount(), QStringLiteral("1999/12/31 and more"));
    EXPECT_EQ(dialog->GetItemText(3342, 100), "1999/12/31");
    // The line break is dropped and takes up no room: eight characters plus two of the three
    // letters, put into upper case, make "2000/1/2XY".
    field->setText(QAccessible::Value, QStringLiteral("2000/1/2\nxyz"));
    EXPECT_EQ(dialog->GetItemText(3342, 100), "2000/1/2XY");
    EXPECT_EQ(field->text(QAccessible::Value), QStringLiteral("2000/1/2XY"));

    // Deleting needs no room, also in a field the program filled beyond the limit.
    dialog->SetItemText(3342, "set/by/Program/2000");
    // Removing "set/" leaves 15 characters, still five over the limit, so the insertion that
    // follows must change nothing.
    editable->deleteText(0, 4);
    EXPECT_EQ(dialog->GetItemText(3342, 100), "by/Program/2000");
    editable->insertText(2, QStringLiteral("x"));
    EXPECT_EQ(dialog->GetItemText(3342, 100), "by/Program/2000");
    // The end offset is exclusive: positions 3 to 9 hold "Program".
    EXPECT_EQ(text->text(3, 10), QStringLiteral("Program"));
    // Character rectangles are in screen coordinates, so the field's own rectangle is mapped to
    // the screen for the comparison. The centre is then turned back into an offset and must give
    // character 0 again.
    const QRect edge = text->characterRect(0);
    EXPECT_TRUE(!edge.isEmpty() &&
                QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(edge.center()));
    EXPECT_EQ(text->offsetAtPoint(edge.center()), 0);

    // The disabled Target field takes nothing, as it takes no typing: it offers no editing, and
    // a value set anyway (the bridge's way for a client that does not ask) changes nothing.
    QAccessibleInterface* target =
        QAccessible::queryAccessibleInterface(dialog->ControlWidget(3341));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->editableTextInterface(), nullptr);
    // The program can still set the text of a disabled field; only the write through accessibility
    // must have no effect.
    dialog->SetItemText(3341, "/tmp/a.txt");
    target->setText(QAccessible::Value, QStringLiteral("/etc/passwd"));
    EXPECT_EQ(dialog->GetItemText(3341, 100), "/tmp/a.txt");
    EXPECT_TRUE(target->state().readOnly);
    EXPECT_FALSE(target->state().editable);
}

// Editing is offered exactly while the field takes text, so that a write is never reported
// done where nothing is taken.
TEST_F(EditInputTest, AFieldOffersEditingOnlyWhileItTakesText) {
    // The interface is fetched once and kept through all the changes, so it must judge the field's
    // state at each query and not when it was made.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(field, nullptr);
    // Each function takes whether the field should accept text, which is why the read-only entry
    // inverts its argument.
    const std::pair<const char*, std::function<void(bool)>> ways[] = {
        {"disabled", [this](bool takes) { edit->setEnabled(takes); }},
        {"read-only", [this](bool takes) { edit->setReadOnly(!takes); }}};
    for (const auto& [way, takesText] : ways) {
        dialog->SetItemText(3342, "kept");
        takesText(false);
        EXPECT_EQ(field->editableTextInterface(), nullptr) << way;
        EXPECT_FALSE(field->state().editable) << way;
        field->setText(QAccessible::Value, QStringLiteral("1999/12/31"));
        EXPECT_EQ(dialog->GetItemText(3342, 100), "kept") << way;
        // Acceptance is restored before the next entry runs, so each state is tested by itself.
        takesText(true);
        ASSERT_NE(field->editableTextInterface(), nullptr) << way;
        field->editableTextInterface()->replaceText(0, 4, QStringLiteral("1999/12/31"));
        EXPECT_EQ(dialog->GetItemText(3342, 100), "1999/12/31") << way;
    }
}

TEST_F(EditInputTest, FilesDroppedOnAnEditGoToTheDialogAndTheEditKeepsItsText) {
    std::vector<std::string> dropped;
    onDrop = [&](FileDrop& drop) {
        dropped.push_back(drop.Path(0, 4096));
        drop.Finish();
    };
    dialog->AcceptFiles(true);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dropped.txt"))});
    // The data carries the file's address as plain text too, which a text field would normally
    // insert; the files must take precedence.
    mime.setText(QStringLiteral("file:///tmp/dropped.txt"));
    // The events are sent to the field, and the drop counts as taken although the dialog receives
    // the files.
    EXPECT_TRUE(DropOnEdit(mime));
    EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/dropped.txt"}));
    EXPECT_EQ(dialog->GetItemText(3342, 100), "");
}

// Also for the menu key, which no click precedes.
TEST_F(EditInputTest, AnEnabledEditShowsNoMenuOfItsOwn) {
    // A right click and the menu key produce different context menu events, so both are sent; no
    // open popup may exist afterwards.
    const QPoint at(edit->width() / 2, edit->height() / 2);
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &byMouse);
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &byKey);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

struct ClickCase {
    const char* name;
    int control;  // 0: the dialog's background
    bool dialogGetsIt;
};

class RightClickTest : public EditInputTest, public testing::WithParamInterface<ClickCase> {};

// Clicks arrive as the window system delivers them: on the native window, not on a widget.
TEST_P(RightClickTest, GoesToTheDialogOnlyWhereTheDialogItselfGetsTheClick) {
    const bool background = GetParam().control == 0;
    QWidget* target = background ? dialog->Window() : dialog->ControlWidget(GetParam().control);
    ASSERT_NE(target, nullptr);
    // The topmost and leftmost controls begin 4 dialog units in, so (2, 2) hits bare background.
    // Controls are clicked in their middle.
    const QPoint at = background ? QPoint(2, 2) : QPoint(target->width() / 2, target->height() / 2);
    // The native window expects its own coordinates, and the dialog reports the same client point,
    // so this value serves both for sending and for checking.
    const QPoint client = target->mapTo(dialog->Window(), at);
    QWindow* native = dialog->Window()->windowHandle();
    ASSERT_NE(native, nullptr);
    QTest::mouseClick(native, Qt::RightButton, Qt::NoModifier, client);
    QTest::mouseDClick(native, Qt::RightButton, Qt::NoModifier, client);
    EXPECT_EQ(dialog->FocusedControl(), 3342) << "a right click moves no focus";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    std::vector<Point> clicks;
    for (const Message& m : log) {
        if (m.kind == Message::Kind::RightButtonDown) {
            clicks.push_back(m.clientPoint);
        }
    }
    // A click and a double click: three presses, as a dialog class without double clicks
    // gets them.
    const std::vector<Point> thrice(3, Point{client.x(), client.y()});
    // The points and their number must match exactly. An enabled control keeps the click to
    // itself, and the dialog then gets no press at all.
    EXPECT_EQ(clicks, GetParam().dialogGetsIt ? thrice : std::vector<Point>{});
}

// Labels, the shade and disabled controls let the click through to the dialog, while enabled ones
// do not. The edit and the button appear in both states, so being enabled is what decides, not the
// kind of control.
INSTANTIATE_TEST_SUITE_P(
    Targets, RightClickTest,
    testing::Values(ClickCase{"Background", 0, true}, ClickCase{"StaticText", 3221, true},
                    ClickCase{"Shade", kUnnumbered, true}, ClickCase{"DisabledEdit", 3341, true},
                    ClickCase{"DisabledButton", 3002, true}, ClickCase{"EnabledEdit", 3342, false},
                    ClickCase{"EnabledCheckBox", 3151, false},
                    ClickCase{"EnabledButton", 3001, false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zv::test
