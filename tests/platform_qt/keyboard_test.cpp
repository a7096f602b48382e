// The dialog manager's keys and the application-wide accelerators.
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "resources/ids.h"
#include "resources/templates.h"
#include "tests/platform_qt/qt_fixture.h"

namespace zv::test {
namespace {

// Key presses are sent to whichever control has the focus, and the tests compare the commands and
// focus changes that the dialog reports. The first tests use this small template for Tab, Enter,
// Escape, mnemonics, typing rules and accelerators; the last suite takes the program's own
// templates to check arrow keys within groups. The order of the entries matters: Tab follows it,
// and a label's mnemonic leads to the tab stop after the label. The log starts empty once the
// window is active, so exact lists can be expected.
constexpr ControlTemplate kControls[] = {
    {"static", 3221, "&Label", 4, 4, 40, 10, kChild | ws::kGroup},
    {"edit", 3342, "", 50, 4, 60, 12, kChild | ws::kBorder | ws::kTabStop | es::kUpperCase},
    {"edit", 3341, "", 50, 18, 60, 12, kChild | ws::kBorder | ws::kTabStop | ws::kDisabled},
    {"edit", 3343, "", 50, 32, 60, 12, kChild | ws::kBorder | ws::kTabStop},
    {"button", 3001, "&Run", 10, 60, 40, 16, kChild | ws::kTabStop | bs::kDefPushButton},
    {"button", 3002, "&Exit", 60, 60, 40, 16, kChild | ws::kTabStop},
    {"button", 3003, "&About", 110, 60, 40, 16, kChild | ws::kTabStop},
};
constexpr DialogTemplate kDialog{1, kPopupCaption, "Keys", "Helv", 8, 8, 8, 160, 80, kControls};

class KeyboardTest : public QtPlatformTest {
  protected:
    void SetUp() override {
        dialog = Create(kDialog);
        ASSERT_NE(dialog, nullptr);
        dialog->Window()->show();
        dialog->Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->Window()));
        log.clear();
    }
    // Asks the window, not the application, so the answer does not depend on which window is
    // active.
    QWidget* Focused() const { return dialog->Window()->focusWidget(); }
    // The focus is looked up anew for every key, because the key before may have moved it. Without
    // a focused control the window itself gets the key.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Focused() != nullptr ? Focused() : dialog->Window(), key, mods);
    }
    // Keeps button presses only. Focus news from edits and accelerator commands also arrive as
    // commands but carry other notification codes, and would upset the expected lists.
    std::vector<int> CommandIds() const {
        std::vector<int> ids;
        for (const Message& m : Commands()) {
            if (m.notification == notify::kClicked) {
                ids.push_back(m.command);
            }
        }
        return ids;
    }
    qt::QtDialog* dialog = nullptr;
};

TEST_F(KeyboardTest, TabWalksTabStopsInTemplateOrderSkippingDisabled) {
    ASSERT_EQ(dialog->FocusedControl(), 3342);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        Key(Qt::Key_Tab);
        order.push_back(dialog->FocusedControl());
    }
    // From 3342 the walk passes over the disabled 3341, visits the other edit and the three
    // buttons, and wraps to its start on the fifth Tab. Shift+Tab from there wraps backwards to
    // 3003.
    EXPECT_EQ(order, (std::vector<int>{3343, 3001, 3002, 3003, 3342}));
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(dialog->FocusedControl(), 3003);
}

// An edit has no press of its own, so Return goes to the default button 3001. A focused push
// button takes over that role for as long as it has the focus. Both the main Return key and the
// keypad's Enter are used.
TEST_F(KeyboardTest, EnterPressesDefaultButtonOrTheFocusedPushButton) {
    Key(Qt::Key_Return);  // focus in the edit
    dialog->SetFocus(3003);
    Key(Qt::Key_Enter);
    dialog->SetFocus(3343);  // the template's default button is the default again
    Key(Qt::Key_Return);
    EXPECT_EQ(CommandIds(), (std::vector<int>{3001, 3003, 3001}));
}

TEST_F(KeyboardTest, EscapeSendsCancelAndClosesNothing) {
    Key(Qt::Key_Escape);
    // 2 is the standard Windows id for cancel. No control in the template has it, so the command
    // comes from the key alone, and what to do about it is left to the program.
    EXPECT_EQ(CommandIds(), (std::vector<int>{2}));
    EXPECT_TRUE(dialog->IsVisible());
}

TEST_F(KeyboardTest, MnemonicsWithAltAnywhereAloneOnlyOutsideEdits) {
    // The same letter is tried both ways: plain "e" goes into the edit, while Alt+E presses Exit
    // from there. Plain "a" works afterwards only because the focus has moved to a button, which
    // has no use for letters.
    QTest::keyClicks(Focused(), QStringLiteral("e"));
    EXPECT_TRUE(CommandIds().empty()) << "a letter typed into an edit is text";
    Key(Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(CommandIds(), (std::vector<int>{3002}));
    Key(Qt::Key_A);  // the focus is on Exit now
    EXPECT_EQ(CommandIds(), (std::vector<int>{3002, 3003}));
    Key(Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(dialog->FocusedControl(), 3342) << "a label's mnemonic focuses the next tab stop";
}

TEST_F(KeyboardTest, UpperCaseFoldsTypingOnlyAndLimitStopsTyping) {
    dialog->LimitText(3342, 4);
    // The fifth character is refused, so "ab1cd" becomes "AB1C". The text set next is far longer
    // than four and keeps its lower case, and edit 3343, without the upper-case style, keeps what
    // is typed.
    QTest::keyClicks(Focused(), QStringLiteral("ab1cd"));
    EXPECT_EQ(dialog->GetItemText(3342, 100), "AB1C");
    dialog->SetItemText(3342, "set/by/Program/2000");
    EXPECT_EQ(dialog->GetItemText(3342, 100), "set/by/Program/2000");
    dialog->SetFocus(3343);
    QTest::keyClicks(Focused(), QStringLiteral("Keep"));
    EXPECT_EQ(dialog->GetItemText(3343, 100), "Keep");
}

TEST_F(KeyboardTest, EditFocusNewsCarryTheSelectionAcrossTab) {
    dialog->SetItemText(3342, "1999/12/31");
    EditSelection kept;
    // Plays a program that saves the selection when the edit loses the focus and restores it on
    // return. This works only if the loss is reported while the selection can still be read, and
    // the gain after Qt has selected the whole text, as it does on Tab; otherwise 5 to 7, the
    // "12", would be overwritten.
    onCommand = [&](Dialog& d, const Message& m) {
        if (m.command == 3342 && m.notification == notify::kKillFocus) {
            kept = d.GetEditSelection(3342);
        }
        if (m.command == 3342 && m.notification == notify::kSetFocus) {
            d.SetEditSelection(3342, kept);
        }
    };
    dialog->SetEditSelection(3342, {5, 7});
    Key(Qt::Key_Tab);
    EXPECT_EQ(kept, (EditSelection{5, 7}));
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(dialog->FocusedControl(), 3342);
    EXPECT_EQ(dialog->GetEditSelection(3342), (EditSelection{5, 7}));
    std::vector<int> codes;
    for (const Message& m : Commands()) {
        if (m.command == 3342) {
            codes.push_back(m.notification);
        }
    }
    // Exactly one report each way, in this order. A doubled loss could make the handler save a
    // selection that has already changed.
    EXPECT_EQ(codes, (std::vector<int>{notify::kKillFocus, notify::kSetFocus}));
}

TEST_F(KeyboardTest, AcceleratorsWinOverAFocusedEditWithExactModifiers) {
    ASSERT_TRUE(platform->LoadAccelerators(ids::kAcceleratorTable));
    platform->SetAcceleratorTarget(dialog);
    dialog->SetItemText(3342, "TEXT");
    // With nothing selected Ctrl+X would cut nothing and the check on the text would prove little,
    // so everything is selected first.
    qobject_cast<QLineEdit*>(Focused())->selectAll();

    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_H, Qt::ControlModifier);
    Key(Qt::Key_F4, Qt::AltModifier);
    Key(Qt::Key_F1);
    Key(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialog->GetItemText(3342, 100), "TEXT") << "Ctrl+X must not cut";
    const std::vector<Message> commands = Commands();
    // Five keys give four commands: the last one adds Shift, matches no entry and must not count
    // as Ctrl+X. The size is asserted because the lines below index the list.
    ASSERT_EQ(commands.size(), 4U);
    EXPECT_EQ(commands[0].command, ids::kCmdExit);
    EXPECT_EQ(commands[1].command, ids::kCmdHelp);
    EXPECT_EQ(commands[2].command, ids::kCmdExit);
    EXPECT_EQ(commands[3].command, ids::kCmdHelp);
    for (const Message& m : commands) {
        EXPECT_EQ(m.notification, notify::kAccelerator);
    }
}

TEST_F(KeyboardTest, AcceleratorsSleepWhileAModalWindowIsUp) {
    ASSERT_TRUE(platform->LoadAccelerators(ids::kAcceleratorTable));
    platform->SetAcceleratorTarget(dialog);
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    // The key is sent straight to a control of the dialog behind the modal window, so it is the
    // accelerator handling that has to hold back.
    QTest::keyClick(dialog->ControlWidget(3343), Qt::Key_T, Qt::ControlModifier);
    modal.hide();
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(platform->LoadAccelerators(999));
}

struct ArrowCase {
    const char* name;
    const DialogTemplate* dialog;
    int from;
    Qt::Key key;
    int to;
};

class ArrowKeysTest : public QtPlatformTest, public testing::WithParamInterface<ArrowCase> {};

// The program's own templates: the groups their texts start, not Qt's chain of focus.
TEST_P(ArrowKeysTest, MoveRoundTheTemplatesGroupOnly) {
    const LibraryHandle module = platform->LoadLibrary("BWCC.DLL");
    ASSERT_GE(module, 32U);
    qt::QtDialog* dialog = Create(*GetParam().dialog);
    ASSERT_NE(dialog, nullptr);
    dialog->Window()->show();
    dialog->Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->Window()));
    dialog->SetFocus(GetParam().from);
    ASSERT_EQ(dialog->FocusedControl(), GetParam().from);
    QTest::keyClick(dialog->Window()->focusWidget(), GetParam().key);
    EXPECT_EQ(dialog->FocusedControl(), GetParam().to);
    for (const Message& m : Commands()) {
        EXPECT_NE(m.notification, notify::kClicked) << "an arrow pressed " << m.command;
    }
    dialog->Destroy();
    QApplication::processEvents();
    platform->FreeLibrary(module);
}

// Down and Right go forward, Up and Left back, and both wrap inside the group. With two members
// either direction reaches the other one, so the intro's three buttons are what tells the
// directions apart: from Continue, Down gives Exit but Left gives About. A group of one keeps the
// focus, and an edit uses the arrow itself.
INSTANTIATE_TEST_SUITE_P(
    Templates, ArrowKeysTest,
    testing::Values(ArrowCase{"FileBoxIsAGroupOfItsOwn", &kMainTemplate, ids::kFileCheckBox,
                              Qt::Key_Down, ids::kFileCheckBox},
                    ArrowCase{"FileBoxRight", &kMainTemplate, ids::kFileCheckBox, Qt::Key_Right,
                              ids::kFileCheckBox},
                    ArrowCase{"DirectoryBoxUp", &kMainTemplate, ids::kDirectoryCheckBox, Qt::Key_Up,
                              ids::kDirectoryCheckBox},
                    ArrowCase{"NewDateBoxToItsField", &kMainTemplate, ids::kNewDateCheckBox,
                              Qt::Key_Down, ids::kNewDateField},
                    ArrowCase{"NewDateBoxWrapsToItsField", &kMainTemplate, ids::kNewDateCheckBox,
                              Qt::Key_Up, ids::kNewDateField},
                    ArrowCase{"NewDateFieldKeepsTheArrow", &kMainTemplate, ids::kNewDateField,
                              Qt::Key_Down, ids::kNewDateField},
                    ArrowCase{"NewTimeBoxToItsField", &kMainTemplate, ids::kNewTimeCheckBox,
                              Qt::Key_Right, ids::kNewTimeField},
                    ArrowCase{"RestampToExit", &kMainTemplate, ids::kRestampButton, Qt::Key_Right,
                              ids::kExitButton},
                    ArrowCase{"ExitWrapsToRestamp", &kMainTemplate, ids::kExitButton, Qt::Key_Down,
                              ids::kRestampButton},
                    ArrowCase{"ExitBackToRestamp", &kMainTemplate, ids::kExitButton, Qt::Key_Left,
                              ids::kRestampButton},
                    ArrowCase{"ContinueToExit", &kIntroTemplate, ids::kRestampButton, Qt::Key_Down,
                              ids::kExitButton},
                    ArrowCase{"ExitToAbout", &kIntroTemplate, ids::kExitButton, Qt::Key_Right,
                              ids::kAboutButton},
                    ArrowCase{"ContinueBackWrapsToAbout", &kIntroTemplate, ids::kRestampButton,
                              Qt::Key_Left, ids::kAboutButton},
                    ArrowCase{"OkAlone", &kAboutTemplate, ids::kRestampButton, Qt::Key_Down,
                              ids::kRestampButton}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zv::test
