// A scripted WindowSystem: modal dialogs run scripts, prompts take answers given in advance.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {

class FakeWindowSystem;

// A dialog created by the fake system; it also notes its own window changes in the system's
// journal, so tests can check the order of work across dialogs and services.
class SystemDialog : public FakeDialog {
  public:
    SystemDialog(FakeWindowSystem& system, const DialogTemplate& dialog, Dialog* ownerDialog);
    const DialogTemplate& dialogTemplate;
    Dialog* owner;

    void Show(ShowCommand command) override;
    void EndDialog(int result) override;
    void Destroy() override;

    // Runs the dialog's procedure on message.
    Answer Send(const Message& message);
    Answer Command(int id, int code = notify::kClicked) { return Send(Message::Cmd(id, code)); }

  private:
    FakeWindowSystem& system_;
};

// What the options menu was given, kept after the menu is destroyed.
struct MenuRecord {
    struct Item {
        int command = 0;  // 0 for the separator
        std::string text;
        bool separator = false;
        bool checked = false;
    };
    std::vector<Item> items;
    std::vector<Point> tracks;  // screen points where it was shown
    bool destroyed = false;

    const Item* Find(int command) const;
    bool Checked(int command) const;
};

class FakePopupMenu : public PopupMenu {
  public:
    FakePopupMenu(FakeWindowSystem& system, MenuRecord& record);
    ~FakePopupMenu() override;
    void AppendString(int command, std::string_view text) override;
    void AppendSeparator() override;
    void CheckItem(int command, bool checked) override;
    void Track(Dialog& owner, Point screen) override;

  private:
    FakeWindowSystem& system_;
    MenuRecord& record_;
};

struct HelpCall {
    Dialog* owner = nullptr;
    std::string file;
    HelpCommand command = HelpCommand::Contents;
};

// The fields of an open-file record as the dialog saw them.
struct SeenFileDialog {
    Dialog* owner = nullptr;
    std::string initialDir;
    std::string title;
    unsigned flags = 0;
    bool hasFileTitle = false;
};

class FakeWindowSystem : public WindowSystem {
  public:
    // What happens inside a modal dialog once its InitDialog has run.
    using ModalScript = std::function<void(SystemDialog& dialog)>;
    static ModalScript Press(int command);

    // Scripts for the next modal dialogs of a template, in order. A modal dialog without a script
    // ends with unscriptedResult.
    std::map<int, std::deque<ModalScript>> modalScripts;
    int unscriptedResult = 1;
    std::set<int> failingTemplates;  // DialogBox -1, CreateDialog nullptr

    // Answers given in advance. Ownerless message boxes answer OK when the queue is empty; a file
    // dialog answer of nullopt is a cancel, and an empty queue cancels too.
    std::deque<int> boxAnswers;
    std::deque<std::optional<std::string>> fileAnswers;
    bool failPopupMenu = false;
    std::deque<int> menuChoices;  // a tracked menu sends the next one to its owner
    std::set<int> missingStrings;
    bool failAccelerators = false;
    RunningCopy runningCopy = RunningCopy::None;  // what BringRunningCopyForward finds
    LibraryHandle libraryResult = 0x40;
    bool helpResult = true;
    bool canPlaceWindows = true;                  // false stands for a native Wayland session
    std::function<void(FakeWindowSystem&)> loop;  // the user's work while the loop runs

    // What was asked.
    std::vector<std::string> journal;  // every call, in order: "LoadLibrary:BWCC.DLL", ...
    std::deque<std::unique_ptr<SystemDialog>> dialogs;  // every dialog ever created
    std::deque<MenuRecord> menus;
    std::vector<ShownBox> boxes;  // ownerless boxes
    std::vector<SeenFileDialog> fileDialogs;
    std::vector<HelpCall> helpCalls;
    std::map<std::string, int> atoms;  // name -> reference count
    std::vector<Dialog*> acceleratorTargets;
    std::vector<Dialog*> published;
    std::optional<int> quitCode;
    unsigned errorMode = 0;
    int busyPointerDepth = 0;
    std::vector<unsigned> errorModeAtLoad;

    SystemDialog* LastDialog(int templateId);
    int CountDialogs(int templateId) const;
    int AtomCount(std::string_view name) const;
    bool Journaled(std::string_view entry) const;
    // Position of entry in the journal, or -1.
    int JournalIndex(std::string_view entry) const;

    int DialogBox(const DialogTemplate& dialog, Dialog* owner, DialogProc proc) override;
    Dialog* CreateDialog(const DialogTemplate& dialog, Dialog* owner, DialogProc proc) override;
    bool IsWindow(const Dialog* dialog) const override;
    int MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                   unsigned style) override;
    bool GetOpenFileName(OpenFileName& record) override;
    std::unique_ptr<PopupMenu> CreatePopupMenu() override;
    std::string LoadString(int id) override;
    bool WinHelp(Dialog* owner, std::string_view helpFile, HelpCommand command) override;
    bool LoadAccelerators(int tableId) override;
    void SetAcceleratorTarget(Dialog* target) override;
    Atom GlobalFindAtom(std::string_view name) override;
    Atom GlobalAddAtom(std::string_view name) override;
    void GlobalDeleteAtom(Atom atom) override;
    void PublishRunningCopy(Dialog* dialog) override;
    void WithdrawRunningCopy() override;
    RunningCopy BringRunningCopyForward() override;
    unsigned SetErrorMode(unsigned mode) override;
    LibraryHandle LoadLibrary(std::string_view fileName) override;
    void FreeLibrary(LibraryHandle library) override;
    bool CanPlaceWindows() const override { return canPlaceWindows; }
    void BeginBusyPointer() override;
    void EndBusyPointer() override;
    int RunMessageLoop() override;
    void PostQuitMessage(int code) override;

  private:
    SystemDialog& Create(const DialogTemplate& dialog, Dialog* owner, DialogProc proc);
    std::map<Atom, std::string> atomNames_;
    Atom nextAtom_ = 0xC000;
};

}  // namespace zv::test
