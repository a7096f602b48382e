// The modal and process services behind one seam; tests answer them in advance.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"

namespace zv {

// The right-click options menu.
class PopupMenu {
  public:
    virtual ~PopupMenu() = default;
    virtual void AppendString(int command, std::string_view text) = 0;  // "&" mnemonic, "\t" hint
    virtual void AppendSeparator() = 0;
    virtual void CheckItem(int command, bool checked) = 0;  // an absent command does nothing
    // Shows the menu at a screen point; the chosen command reaches owner as a menu command.
    virtual void Track(Dialog& owner, Point screen) = 0;
};

struct AcceleratorEntry {
    enum Modifier : unsigned { kNone = 0, kAlt = 1, kCtrl = 2, kShift = 4 };
    int key;  // 'A'..'Z', or kF1 + n - 1 for Fn
    unsigned modifiers;
    int command;
};
inline constexpr int kF1 = 0x70;  // F1 .. F12 follow

enum class HelpCommand { Contents, Quit };

// A handle of 32 or more is a loaded library; below 32 is an error code.
using LibraryHandle = unsigned;
using Atom = unsigned;  // 0 means none

// What a later start learns of the copy whose atom it found.
enum class RunningCopy {
    None,            // nothing runs behind the atom: it is left over
    BroughtForward,  // the running copy came forward
    Ending,          // it is ending and deletes its own atom
    NotAnswering,    // it runs but did not answer in time (stopped or busy); it has the request
};

// Services of the window system that the program asks for by name.
class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    // Dialog manager. DialogBox returns EndDialog's value, or -1 when creation failed.
    virtual int DialogBox(const DialogTemplate& dialog, Dialog* owner, DialogProc proc) = 0;
    // CreateDialog returns the modeless dialog (owned by the platform) or nullptr.
    virtual Dialog* CreateDialog(const DialogTemplate& dialog, Dialog* owner, DialogProc proc) = 0;
    virtual bool IsWindow(const Dialog* dialog) const = 0;

    // Modal services.
    virtual int MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                           unsigned style) = 0;
    virtual bool GetOpenFileName(OpenFileName& record) = 0;
    virtual std::unique_ptr<PopupMenu> CreatePopupMenu() = 0;  // nullptr on failure
    virtual std::string LoadString(int id) = 0;                // empty when missing
    virtual bool WinHelp(Dialog* owner, std::string_view helpFile, HelpCommand command) = 0;

    // Accelerators are taken in an application-wide filter before any widget sees the key,
    // while no modal window of the program is up; a match becomes a command of target.
    virtual bool LoadAccelerators(int tableId) = 0;
    virtual void SetAcceleratorTarget(Dialog* target) = 0;

    // Process services.
    virtual Atom GlobalFindAtom(std::string_view name) = 0;
    virtual Atom GlobalAddAtom(std::string_view name) = 0;
    virtual void GlobalDeleteAtom(Atom atom) = 0;
    // Makes this copy the running copy that later starts find and bring forward: dialog, or,
    // while it is nullptr (start-up, before the main dialog exists), whichever dialog of the
    // program is shown. Withdrawing tells later starts that this copy is ending.
    virtual void PublishRunningCopy(Dialog* dialog) = 0;
    virtual void WithdrawRunningCopy() = 0;
    // Restores and focuses the running copy's dialog.
    virtual RunningCopy BringRunningCopyForward() = 0;
    virtual unsigned SetErrorMode(unsigned mode) = 0;
    virtual LibraryHandle LoadLibrary(std::string_view fileName) = 0;
    virtual void FreeLibrary(LibraryHandle library) = 0;

    // Whether the program can read and set where its windows stand on the screen; a native
    // Wayland session can do neither, so nothing of it is measured or saved there.
    virtual bool CanPlaceWindows() const = 0;

    // The busy pointer over the program's windows, for a long run that takes no input until it
    // ends (its windows still repaint and answer the window manager, between its turns); the
    // calls nest. A message box shown meanwhile has the normal pointer.
    virtual void BeginBusyPointer() = 0;
    virtual void EndBusyPointer() = 0;

    // The message loop: runs until PostQuitMessage.
    virtual int RunMessageLoop() = 0;
    virtual void PostQuitMessage(int code) = 0;
};

// The busy pointer for the life of a scope.
class ScopedBusyPointer {
  public:
    explicit ScopedBusyPointer(WindowSystem& platform) : platform_(platform) {
        platform_.BeginBusyPointer();
    }
    ~ScopedBusyPointer() { platform_.EndBusyPointer(); }
    ScopedBusyPointer(const ScopedBusyPointer&) = delete;
    ScopedBusyPointer& operator=(const ScopedBusyPointer&) = delete;

  private:
    WindowSystem& platform_;
};

}  // namespace zv
