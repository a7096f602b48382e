// A scripted WindowSystem for procedure tests.
#include "tests/support/fake_window_system.h"

#include <algorithm>

#include "resources/strings.h"

namespace zv::test {

// Plays the window system for tests: requests are written to a journal and answered from queues
// and flags that the test fills in advance. Create builds each dialog and keeps it in dialogs even
// after it is destroyed, so its state can still be checked. DialogBox sends Init and then runs the
// template's next script in place of a user, while CreateDialog sends Init and returns. Dialogs
// and menus write to the same journal, which gives one order across them all. A dialog keeps a
// reference to its template, so the template must outlive it.
SystemDialog::SystemDialog(FakeWindowSystem& system, const DialogTemplate& dialog,
                           Dialog* ownerDialog)
    : dialogTemplate(dialog), owner(ownerDialog), system_(system) {}

void SystemDialog::Show(ShowCommand command) {
    // The base call must come first, because it adds the entry that calls.back() reads: hiding a
    // dialog of template 5 is journaled as "5:Show:Hide".
    FakeDialog::Show(command);
    system_.journal.push_back(std::to_string(dialogTemplate.id) + ":" + calls.back());
}

void SystemDialog::EndDialog(int result) {
    FakeDialog::EndDialog(result);
    system_.journal.push_back(std::to_string(dialogTemplate.id) + ":EndDialog");
}

void SystemDialog::Destroy() {
    FakeDialog::Destroy();
    system_.journal.push_back(std::to_string(dialogTemplate.id) + ":Destroy");
}

Answer SystemDialog::Send(const Message& message) {
    // A dialog without a procedure leaves the message unhandled, as calling an empty std::function
    // would throw.
    return proc ? proc(*this, message) : Answer::NotHandled();
}

const MenuRecord::Item* MenuRecord::Find(int command) const {
    auto it = std::find_if(items.begin(), items.end(), [command](const Item& item) {
        // Separators are stored with command 0, so they are skipped lest a search for 0 find one.
        return !item.separator && item.command == command;
    });
    // The pointer leads into items, so appending another item can invalidate it.
    return it == items.end() ? nullptr : &*it;
}

bool MenuRecord::Checked(int command) const {
    const Item* item = Find(command);
    return item != nullptr && item->checked;
}

FakePopupMenu::FakePopupMenu(FakeWindowSystem& system, MenuRecord& record)
    : system_(system), record_(record) {}

FakePopupMenu::~FakePopupMenu() {
    // The record belongs to the system's menus, not to this object, so a test can still read it
    // after the menu is gone.
    record_.destroyed = true;
    system_.journal.emplace_back("DestroyMenu");
}

void FakePopupMenu::AppendString(int command, std::string_view text) {
    record_.items.push_back({command, std::string(text), false, false});
}

void FakePopupMenu::AppendSeparator() {
    record_.items.push_back({0, {}, true, false});
}

void FakePopupMenu::CheckItem(int command, bool checked) {
    for (auto& item : record_.items) {
        if (!item.separator && item.command == command) {
            item.checked = checked;
        }
    }
}

void FakePopupMenu::Track(Dialog& owner, Point screen) {
    record_.tracks.push_back(screen);
    system_.journal.emplace_back("TrackPopupMenu");
    // With no choice queued, the menu counts as dismissed and the owner hears nothing.
    if (system_.menuChoices.empty()) {
        return;
    }
    const int choice = system_.menuChoices.front();
    // Taken off the queue before the command is sent, so a handler that tracks another menu gets
    // the next choice. The choice is used up even when the owner is not a SystemDialog.
    system_.menuChoices.pop_front();
    if (auto* dialog = dynamic_cast<SystemDialog*>(&owner)) {
        dialog->Command(choice, notify::kMenu);
    }
}

FakeWindowSystem::ModalScript FakeWindowSystem::Press(int command) {
    return [command](SystemDialog& dialog) { dialog.Command(command); };
}

SystemDialog* FakeWindowSystem::LastDialog(int templateId) {
    // Searched from the newest back; destroyed dialogs are found too.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if ((*it)->dialogTemplate.id == templateId) {
            return it->get();
        }
    }
    return nullptr;
}

int FakeWindowSystem::CountDialogs(int templateId) const {
    return static_cast<int>(std::count_if(dialogs.begin(), dialogs.end(), [templateId](auto& d) {
        return d->dialogTemplate.id == templateId;
    }));
}

int FakeWindowSystem::AtomCount(std::string_view name) const {
    auto it = atoms.find(std::string(name));
    return it == atoms.end() ? 0 : it->second;
}

bool FakeWindowSystem::Journaled(std::string_view entry) const {
    return JournalIndex(entry) >= 0;
}

int FakeWindowSystem::JournalIndex(std::string_view entry) const {
    // Matches a whole entry and finds its first occurrence, so a repeated call is reported at its
    // earliest position.
    auto it = std::find(journal.begin(), journal.end(), entry);
    return it == journal.end() ? -1 : static_cast<int>(it - journal.begin());
}

SystemDialog& FakeWindowSystem::Create(const DialogTemplate& dialog, Dialog* owner,
                                       DialogProc proc) {
    auto created = std::make_unique<SystemDialog>(*this, dialog, owner);
    created->proc = std::move(proc);
    // The deque holds pointers, so the reference returned here stays valid as more dialogs are
    // created.
    dialogs.push_back(std::move(created));
    return *dialogs.back();
}

int FakeWindowSystem::DialogBox(const DialogTemplate& dialog, Dialog* owner, DialogProc proc) {
    // Journaled before the failure check, so a failed attempt shows up as well.
    journal.push_back("DialogBox:" + std::to_string(dialog.id));
    if (failingTemplates.contains(dialog.id)) {
        return -1;
    }
    SystemDialog& modal = Create(dialog, owner, std::move(proc));
    modal.Send(Message::Init());
    // Looked up by reference, which also adds an empty queue for a template that has none.
    auto& scripts = modalScripts[dialog.id];
    if (!scripts.empty()) {
        ModalScript script = std::move(scripts.front());
        // The script is moved out and removed before it runs, so if it opens the same template
        // again, that inner dialog takes the next script.
        scripts.pop_front();
        script(modal);
    }
    modal.destroyed = true;  // a modal dialog is gone once DialogBox returns
    // An EndDialog(0) returns 0; a dialog that was never ended returns unscriptedResult, which is
    // 1 unless the test changes it.
    return modal.endResult == -2 ? unscriptedResult : modal.endResult;
}

Dialog* FakeWindowSystem::CreateDialog(const DialogTemplate& dialog, Dialog* owner,
                                       DialogProc proc) {
    journal.push_back("CreateDialog:" + std::to_string(dialog.id));
    if (failingTemplates.contains(dialog.id)) {
        return nullptr;
    }
    SystemDialog& modeless = Create(dialog, owner, std::move(proc));
    modeless.Send(Message::Init());
    return &modeless;
}

bool FakeWindowSystem::IsWindow(const Dialog* dialog) const {
    // Compares addresses without reading through the argument, so null simply gives false.
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [dialog](auto& d) { return d.get() == dialog && !d->destroyed; });
}

int FakeWindowSystem::MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                                 unsigned style) {
    journal.emplace_back("MessageBox");
    if (owner != nullptr) {
        // A box with an owner is recorded and answered by that dialog; the queue below serves
        // ownerless boxes only.
        return owner->MessageBox(text, caption, style);
    }
    boxes.push_back({std::string(text), std::string(caption), style});
    if (boxAnswers.empty()) {
        return mb::kIdOk;
    }
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

bool FakeWindowSystem::GetOpenFileName(OpenFileName& record) {
    journal.emplace_back("GetOpenFileName");
    // Copied before an answer is looked up, so cancelled requests are recorded too.
    fileDialogs.push_back({record.owner, std::string(record.initialDir), std::string(record.title),
                           record.flags, record.fileTitle != nullptr});
    if (fileAnswers.empty()) {
        return false;
    }
    std::optional<std::string> answer = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    // The size limit leaves room for a terminator: a path of 7 characters needs a maxFile of at
    // least 8.
    if (!answer || record.file == nullptr || answer->size() >= record.maxFile) {
        return false;
    }
    const std::size_t slash = answer->rfind('/');
    // The part after the last slash, so "/a/b.txt" gives "b.txt". Its length is checked before
    // either result is written, so a refused answer leaves the record's file and fileTitle as they
    // were.
    const std::string title = slash == std::string::npos ? *answer : answer->substr(slash + 1);
    if (record.fileTitle != nullptr) {
        if (title.size() >= record.maxFileTitle) {
            return false;
        }
        *record.fileTitle = title;
    }
    *record.file = *answer;
    return true;
}

std::unique_ptr<PopupMenu> FakeWindowSystem::CreatePopupMenu() {
    journal.emplace_back("CreatePopupMenu");
    if (failPopupMenu) {
        return nullptr;
    }
    menus.emplace_back();
    // The menu keeps a reference to its record; growing a deque at its end does not move the
    // elements already there.
    return std::make_unique<FakePopupMenu>(*this, menus.back());
}

std::string FakeWindowSystem::LoadString(int id) {
    if (missingStrings.contains(id)) {
        return {};
    }
    // An id without a string gives the same empty result as one listed in missingStrings.
    return std::string(FindString(id).value_or(""));
}

bool FakeWindowSystem::WinHelp(Dialog* owner, std::string_view helpFile, HelpCommand command) {
    journal.emplace_back(command == HelpCommand::Quit ? "WinHelp:Quit" : "WinHelp:Contents");
    helpCalls.push_back({owner, std::string(helpFile), command});
    return helpResult;
}

bool FakeWindowSystem::LoadAccelerators(int tableId) {
    journal.push_back("LoadAccelerators:" + std::to_string(tableId));
    // Table 100 is the only one that loads.
    return !failAccelerators && tableId == 100;
}

void FakeWindowSystem::SetAcceleratorTarget(Dialog* target) {
    journal.emplace_back(target ? "SetAcceleratorTarget" : "SetAcceleratorTarget:none");
    acceleratorTargets.push_back(target);
}

Atom FakeWindowSystem::GlobalFindAtom(std::string_view name) {
    journal.emplace_back("GlobalFindAtom");
    for (const auto& [atom, atomName] : atomNames_) {
        // The count is checked as well because atoms is public and a test may change it directly.
        if (atomName == name && AtomCount(name) > 0) {
            return atom;
        }
    }
    return 0;
}

Atom FakeWindowSystem::GlobalAddAtom(std::string_view name) {
    journal.emplace_back("GlobalAddAtom");
    // Each add needs its own delete: adding a name twice returns the same atom with a count of 2.
    ++atoms[std::string(name)];
    for (const auto& [atom, atomName] : atomNames_) {
        if (atomName == name) {
            return atom;
        }
    }
    const Atom atom = nextAtom_++;
    atomNames_[atom] = std::string(name);
    return atom;
}

void FakeWindowSystem::GlobalDeleteAtom(Atom atom) {
    journal.emplace_back("GlobalDeleteAtom");
    auto name = atomNames_.find(atom);
    if (name == atomNames_.end()) {
        return;
    }
    auto count = atoms.find(name->second);
    // The atom disappears with its last reference. nextAtom_ is not wound back, so adding the name
    // again gives it a new number.
    if (count != atoms.end() && --count->second <= 0) {
        atoms.erase(count);
        atomNames_.erase(name);
    }
}

void FakeWindowSystem::PublishRunningCopy(Dialog* dialog) {
    journal.emplace_back("PublishRunningCopy");
    published.push_back(dialog);
}

void FakeWindowSystem::WithdrawRunningCopy() {
    journal.emplace_back("WithdrawRunningCopy");
}

RunningCopy FakeWindowSystem::BringRunningCopyForward() {
    journal.emplace_back("BringRunningCopyForward");
    return runningCopy;
}

unsigned FakeWindowSystem::SetErrorMode(unsigned mode) {
    journal.push_back("SetErrorMode:" + std::to_string(mode));
    const unsigned previous = errorMode;
    errorMode = mode;
    return previous;
}

LibraryHandle FakeWindowSystem::LoadLibrary(std::string_view fileName) {
    journal.push_back("LoadLibrary:" + std::string(fileName));
    // Keeps the mode in force at this load, so a test can check that it was set beforehand, even
    // if it is restored later.
    errorModeAtLoad.push_back(errorMode);
    return libraryResult;
}

void FakeWindowSystem::FreeLibrary(LibraryHandle library) {
    journal.push_back("FreeLibrary:" + std::to_string(library));
}

int FakeWindowSystem::RunMessageLoop() {
    journal.emplace_back("RunMessageLoop");
    if (loop) {
        loop(*this);
    }
    // Read after loop has run, so a PostQuitMessage made inside it decides the result; without one
    // the result is 0.
    return quitCode.value_or(0);
}

void FakeWindowSystem::PostQuitMessage(int code) {
    journal.push_back("PostQuitMessage:" + std::to_string(code));
    quitCode = code;
}

void FakeWindowSystem::BeginBusyPointer() {
    journal.emplace_back("BeginBusyPointer");
    ++busyPointerDepth;
}

void FakeWindowSystem::EndBusyPointer() {
    journal.emplace_back("EndBusyPointer");
    // Back at 0 when begins and ends match; the depth is not clamped, so an extra end shows as a
    // negative number.
    --busyPointerDepth;
}

}  // namespace zv::test
