// The window system's services beyond dialogs: files, menus, strings, keys, help, atoms.
#include <QCoreApplication>

#include "platform/qt/process/atom_store.h"
#include "platform/qt/process/help_viewer.h"
#include "platform/qt/process/running_copy_channel.h"
#include "platform/qt/process/runtime_directory.h"
#include "platform/qt/prompts/open_file_name.h"
#include "platform/qt/prompts/popup_menu.h"
#include "platform/qt/qt_window_system.h"
#include "platform/qt/windows/startup_activation.h"
#include "resources/accelerators.h"
#include "resources/strings.h"

#include <QTimer>

#include <cstdio>

namespace zv::qt {

// Carries out the window system's calls by passing them to helpers: prompts, string and
// accelerator tables, the help viewer, the atom store and the running-copy channel. The last two
// are created on first use and both depend on RuntimeDir, which checks the directory once and
// remembers the outcome. Without a usable directory their calls do nothing or return 0 or false,
// and the program goes on. guardOffSaid_ is shared by all of these paths so that the reason is
// printed at most once.
bool QtWindowSystem::GetOpenFileName(OpenFileName& record) {
    const std::optional<QString> chosen =
        prompts_->OpenFile(WindowOf(record.owner), FileRequestOf(record));
    // A chosen path that does not fit the record gives the same false as a cancelled dialog.
    return chosen.has_value() && StoreChosenFile(record, *chosen);
}

std::unique_ptr<PopupMenu> QtWindowSystem::CreatePopupMenu() {
    // The chosen command arrives after the menu has closed, as a posted command would.
    return std::make_unique<QtPopupMenu>(*prompts_, [this](Dialog& owner, int command) {
        Dialog* target = &owner;
        QTimer::singleShot(0, context_.get(), [this, target, command] {
            if (QtDialog* dialog = AsQtDialog(target)) {
                dialog->Command(command, notify::kMenu);
            }
        });
        // The keys typed meanwhile come after the command.
        typeAhead_.HoldFor(WindowOf(target));
    });
}

std::string QtWindowSystem::LoadString(int id) {
    const std::optional<std::string_view> text = FindString(id);
    // An unknown id and an empty string look the same to the caller.
    return text.has_value() ? std::string(*text) : std::string();
}

bool QtWindowSystem::WinHelp(Dialog* owner, std::string_view helpFile, HelpCommand command) {
    QWidget* window = WindowOf(owner);
    if (command == HelpCommand::Quit) {
        help_->Quit(window);
        return true;
    }
    return help_->ShowContents(window, helpFile);
}

bool QtWindowSystem::LoadAccelerators(int tableId) {
    const std::span<const AcceleratorEntry> table = FindAcceleratorTable(tableId);
    // An unknown or empty table is refused before SetTable, so the accelerators in use stay in
    // place.
    if (table.empty()) {
        return false;
    }
    accelerators_.SetTable(table);
    return true;
}

std::filesystem::path QtWindowSystem::RuntimeDir() {
    // The flag matters after a refusal: runtimeDir_ is then still empty, and without it each call
    // would check again. A directory repaired later is therefore not noticed by this object.
    if (runtimeDir_.empty() && !runtimeDirChecked_) {
        runtimeDirChecked_ = true;
        const DirectoryCheck check = CheckRuntimeDirectory();
        runtimeDir_ = check.dir;
        if (const std::string line = GuardOffLine(check); !line.empty()) {
            std::fprintf(stderr, "%s\n", line.c_str());
            // Keeps SayGuardIsOff quiet later, as the cause has been given here.
            guardOffSaid_ = true;
        }
    }
    return runtimeDir_;
}

// The program runs on without the guard; whoever started it should know why.
void QtWindowSystem::SayGuardIsOff(const std::string& cause) {
    if (!cause.empty() && !guardOffSaid_) {
        std::fprintf(stderr, "zarvelin: no guard against a second running copy: %s\n",
                     cause.c_str());
        guardOffSaid_ = true;
    }
}

Atom QtWindowSystem::GlobalFindAtom(std::string_view name) {
    if (atoms_ == nullptr) {
        atoms_ = std::make_unique<AtomStore>(RuntimeDir());
    }
    // The store may have been built on an empty path, so this test has to come before it is used.
    if (RuntimeDir().empty()) {
        return 0;
    }
    const Atom atom = atoms_->Find(name);
    SayGuardIsOff(atoms_->Trouble());
    return atom;
}

Atom QtWindowSystem::GlobalAddAtom(std::string_view name) {
    if (atoms_ == nullptr) {
        atoms_ = std::make_unique<AtomStore>(RuntimeDir());
    }
    if (RuntimeDir().empty()) {
        return 0;
    }
    const Atom atom = atoms_->Add(name);
    SayGuardIsOff(atoms_->Trouble());
    return atom;
}

void QtWindowSystem::GlobalDeleteAtom(Atom atom) {
    // Does not create a store just to delete: without one, this object has not added or found an
    // atom.
    if (atoms_ != nullptr && !RuntimeDir().empty()) {
        atoms_->Delete(atom);
    }
}

// The dialog made last of those the user can see: the intro, or the About dialog over it.
QtDialog* QtWindowSystem::ShownDialog() const {
    for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it) {
        QtDialog* dialog = it->get();
        if (live_.count(dialog) != 0 && dialog->Window() != nullptr &&
            dialog->Window()->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

void QtWindowSystem::PublishRunningCopy(Dialog* dialog) {
    if (RuntimeDir().empty()) {
        return;
    }
    if (runningCopy_ == nullptr) {
        runningCopy_ = std::make_unique<RunningCopyChannel>(RuntimeDir());
    }
    // A copy kept off the channel by another one takes it once that one has gone.
    runningCopy_->Publish([this, dialog](const std::string& startupToken) {
        QtDialog* shown = dialog == nullptr ? ShownDialog() : AsQtDialog(dialog);
        if (dialog == nullptr && shown == nullptr) {
            return true;  // starting: its first dialog is on its way to the front
        }
        if (shown == nullptr) {
            return false;  // its main dialog is gone: it is ending
        }
        // During a run the later start hears at once that this copy is here; the window comes
        // forward when the run has ended.
        const auto bringForward = [this, shown, startupToken] {
            shown->Show(ShowCommand::Restore);
            BringForwardOnUsersBehalf(shown->Window(), startupToken);
        };
        if (RunUnderWay()) {
            AfterRun(shown, bringForward);
        } else {
            bringForward();
        }
        return true;
    });
    SayGuardIsOff(runningCopy_->Trouble());
}

void QtWindowSystem::WithdrawRunningCopy() {
    // The channel stays open until this copy has gone, saying that it is ending.
    if (runningCopy_ != nullptr) {
        runningCopy_->Publish([](const std::string&) { return false; });
    }
}

RunningCopy QtWindowSystem::BringRunningCopyForward() {
    if (RuntimeDir().empty()) {
        return RunningCopy::None;
    }
    if (runningCopy_ == nullptr) {
        runningCopy_ = std::make_unique<RunningCopyChannel>(RuntimeDir());
    }
    const std::string token = LauncherToken();
    const RunningCopyChannel::Answer answer = runningCopy_->BringForward(token);
    switch (answer) {
        case RunningCopyChannel::Answer::None:
            return RunningCopy::None;
        case RunningCopyChannel::Answer::Ending:
            return RunningCopy::Ending;
        case RunningCopyChannel::Answer::Silent:
            std::fprintf(stderr,
                         "zarvelin: the running copy does not answer; it has been asked to come "
                         "forward when it can, and no second copy is started\n");
            break;
        case RunningCopyChannel::Answer::CameForward:
            break;
    }
    // This start ends here without a window, so the launcher hears from it that it is done.
    CompleteStartup(token);
    return answer == RunningCopyChannel::Answer::Silent ? RunningCopy::NotAnswering
                                                        : RunningCopy::BroughtForward;
}

}  // namespace zv::qt
