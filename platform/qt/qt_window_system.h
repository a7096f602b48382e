// The window system on Qt 6 Widgets: dialogs from templates, modal and process services.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/qt/dialogs/qt_dialog.h"
#include "platform/qt/modules/library_loader.h"
#include "platform/qt/prompts/modal_prompts.h"
#include "platform/qt/windows/accelerator_filter.h"
#include "platform/qt/windows/busy_pointer.h"
#include "platform/qt/windows/run_hold.h"
#include "platform/qt/windows/type_ahead.h"
#include "platform/services.h"

namespace zv::qt {

class AtomStore;
class HelpViewer;
class RunningCopyChannel;

// Needs a QApplication. Windows of the program never end the application by closing: only
// PostQuitMessage ends the loop.
class QtWindowSystem final : public WindowSystem, public DialogHost {
  public:
    // prompts: nullptr for the real Qt prompts. runtimeDir: where atoms and the running-copy
    // socket live; empty for the per-user runtime directory.
    explicit QtWindowSystem(std::unique_ptr<ModalPrompts> prompts = nullptr,
                            std::filesystem::path runtimeDir = {},
                            QStringList libraryDirs = LibraryLoader::DefaultDirectories());
    ~QtWindowSystem() override;
    QtWindowSystem(const QtWindowSystem&) = delete;
    QtWindowSystem& operator=(const QtWindowSystem&) = delete;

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
    void SetAcceleratorTarget(Dialog* target) override { acceleratorTarget_ = target; }

    Atom GlobalFindAtom(std::string_view name) override;
    Atom GlobalAddAtom(std::string_view name) override;
    void GlobalDeleteAtom(Atom atom) override;
    void PublishRunningCopy(Dialog* dialog) override;
    void WithdrawRunningCopy() override;
    RunningCopy BringRunningCopyForward() override;
    unsigned SetErrorMode(unsigned mode) override;
    LibraryHandle LoadLibrary(std::string_view fileName) override;
    void FreeLibrary(LibraryHandle library) override;

    bool CanPlaceWindows() const override;

    // The busy pointer marks a run, which holds back input and procedures until it ends.
    void BeginBusyPointer() override;
    void EndBusyPointer() override;

    int RunMessageLoop() override;
    void PostQuitMessage(int code) override;

    // For tests: the Qt dialog behind a Dialog of this system, or nullptr.
    QtDialog* AsQtDialog(Dialog* dialog) const;

    int ShowMessageBox(QWidget* owner, std::string_view text, std::string_view caption,
                       unsigned style) override;
    const DialogClassLook& ClassLook() const override { return classLook_; }
    void SetClassLook(const DialogClassLook& look) override;
    void DialogDestroyed(QtDialog* dialog) override;
    void ModalClosing(QWidget* closing, QWidget* next) override {
        typeAhead_.ModalClosing(closing, next);
    }
    std::optional<QMargins> LastFrame() const override { return lastFrame_; }
    void SetLastFrame(QMargins frame) override { lastFrame_ = frame; }
    bool FrameRequestWentUnanswered() const override { return frameRequestUnanswered_; }
    void NoteFrameRequestUnanswered() override { frameRequestUnanswered_ = true; }
    bool RunUnderWay() const override { return run_.UnderWay(); }
    void AfterRun(const QtDialog* dialog, std::function<void()> step) override;
    void KeepResponsive() override { run_.KeepResponsive(); }

  private:
    QtDialog* MakeDialog(const DialogTemplate& dialog, Dialog* owner, DialogProc proc, bool modal);
    void Forget(QtDialog* dialog);
    void DeleteDestroyed();
    QWidget* WindowOf(Dialog* dialog) const;
    std::filesystem::path RuntimeDir();
    void SayGuardIsOff(const std::string& cause);
    QtDialog* ShownDialog() const;
    void HoldEntries();
    void RunAfterRunSteps();
    void HandTypedKeysOn();

    std::unique_ptr<QObject> context_;  // owns queued calls, so none outlives this
    TypeAhead typeAhead_;               // before the prompts, which tell it of their close
    std::unique_ptr<ModalPrompts> prompts_;
    std::filesystem::path runtimeDir_;
    bool runtimeDirChecked_ = false;  // the per-user directory is looked for once
    bool guardOffSaid_ = false;       // the cause is said once, however often it shows
    LibraryLoader libraries_;
    AcceleratorFilter accelerators_;
    BusyPointer busyPointer_;
    RunHold run_;
    // What waits for the run's end: procedure calls, and the edits made read-only meanwhile,
    // whose texts the run reads at every turn (an input method or assistive technology still
    // reaches them).
    std::vector<std::pair<const QtDialog*, std::function<void()>>> afterRun_;
    std::vector<QPointer<QLineEdit>> heldEdits_;
    RunHold::Keys typedKeys_;
    std::unique_ptr<HelpViewer> help_;
    std::unique_ptr<AtomStore> atoms_;
    std::unique_ptr<RunningCopyChannel> runningCopy_;
    std::vector<std::unique_ptr<QtDialog>> dialogs_;
    std::set<const Dialog*> live_;
    DialogClassLook classLook_;
    std::optional<QMargins> lastFrame_;
    bool frameRequestUnanswered_ = false;
    Dialog* acceleratorTarget_ = nullptr;
    QEventLoop* messageLoop_ = nullptr;
    bool quitPosted_ = false;
    int quitCode_ = 0;
    unsigned errorMode_ = 0;
};

}  // namespace zv::qt
