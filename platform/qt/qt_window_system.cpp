// The window system on Qt: the dialog manager and the message loop.
#include "platform/qt/qt_window_system.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include "platform/qt/dialogs/dialog_accessibility.h"
#include "platform/qt/process/atom_store.h"
#include "platform/qt/process/help_viewer.h"
#include "platform/qt/process/running_copy_channel.h"
#include "platform/qt/process/runtime_directory.h"

namespace zv::qt {

// Keeps the program's dialogs and runs the loops they live in. Two collections carry each dialog's
// life: dialogs_ owns the object, while live_ says whether its pointer may still be used. A
// destroyed dialog leaves live_ at once but is deleted later from the loop, since its own
// procedure may be on the stack. A run, bracketed by BeginBusyPointer and EndBusyPointer, makes
// entries read-only and puts off steps until it is over. Queued work hangs on context_, so it is
// dropped once that object is gone.
QtWindowSystem::QtWindowSystem(std::unique_ptr<ModalPrompts> prompts,
                               std::filesystem::path runtimeDir, QStringList libraryDirs)
    : context_(std::make_unique<QObject>()),
      prompts_(prompts != nullptr ? std::move(prompts) : MakeQtModalPrompts(&typeAhead_)),
      runtimeDir_(std::move(runtimeDir)),
      libraries_(std::move(libraryDirs)),
      accelerators_([this]() -> QWidget* { return WindowOf(acceleratorTarget_); },
                    [this](int command) {
                        if (auto* target = AsQtDialog(acceleratorTarget_)) {
                            target->Command(command, notify::kAccelerator);
                        }
                    }),
      help_(std::make_unique<HelpViewer>()) {
    // Closing the last window must not end the loop; PostQuitMessage does that, with its code.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallDialogAccessibility();
    qApp->installEventFilter(&accelerators_);
}

QtWindowSystem::~QtWindowSystem() {
    qApp->removeEventFilter(&accelerators_);
    // Emptied before the dialogs go, so AsQtDialog answers null for each of them while they are
    // torn down.
    live_.clear();
    dialogs_.clear();
}

// The pointer is looked up by value before anything reads through it, so one to a dialog already
// deleted gives null. The cast holds because MakeDialog puts only QtDialog objects into live_.
QtDialog* QtWindowSystem::AsQtDialog(Dialog* dialog) const {
    if (dialog == nullptr || live_.count(dialog) == 0) {
        return nullptr;
    }
    return static_cast<QtDialog*>(dialog);
}

QWidget* QtWindowSystem::WindowOf(Dialog* dialog) const {
    const QtDialog* qtDialog = AsQtDialog(dialog);
    return qtDialog != nullptr ? qtDialog->Window() : nullptr;
}

QtDialog* QtWindowSystem::MakeDialog(const DialogTemplate& dialog, Dialog* owner, DialogProc proc,
                                     bool modal) {
    auto made = std::make_unique<QtDialog>(*this, dialog, WindowOf(owner), std::move(proc));
    if (!made->Build()) {
        return nullptr;
    }
    QtDialog* created = made.get();
    dialogs_.push_back(std::move(made));
    // Registered before Initialise, so the dialog's procedure can already be reached through
    // AsQtDialog and WindowOf while it initialises.
    live_.insert(created);
    created->Initialise(modal);
    return created;
}

int QtWindowSystem::DialogBox(const DialogTemplate& dialog, Dialog* owner, DialogProc proc) {
    QtDialog* created = MakeDialog(dialog, owner, std::move(proc), true);
    if (created == nullptr) {
        return -1;
    }
    const int result = created->RunModal();
    // Out of live_ before Forget deletes the object; the result was copied out beforehand.
    live_.erase(created);
    Forget(created);
    return result;
}

Dialog* QtWindowSystem::CreateDialog(const DialogTemplate& dialog, Dialog* owner, DialogProc proc) {
    QtDialog* created = MakeDialog(dialog, owner, std::move(proc), false);
    // A procedure may destroy its dialog while initialising; the caller then gets null, as when
    // Build fails.
    return created != nullptr && created->Alive() ? created : nullptr;
}

// False from the moment of DialogDestroyed, even though the object may still be waiting for its
// deletion.
bool QtWindowSystem::IsWindow(const Dialog* dialog) const {
    return live_.count(dialog) != 0;
}

void QtWindowSystem::Forget(QtDialog* dialog) {
    for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
        if (it->get() == dialog) {
            dialogs_.erase(it);
            return;
        }
    }
}

void QtWindowSystem::DialogDestroyed(QtDialog* dialog) {
    live_.erase(dialog);
    if (acceleratorTarget_ == dialog) {
        acceleratorTarget_ = nullptr;
    }
    // The procedure that destroyed it may still be running: delete it from the loop.
    QTimer::singleShot(0, context_.get(), [this] { DeleteDestroyed(); });
}

void QtWindowSystem::DeleteDestroyed() {
    // Sweeps out whatever is no longer alive, not one given dialog, so when several destructions
    // queue several calls the later ones simply find nothing.
    std::erase_if(dialogs_, [](const std::unique_ptr<QtDialog>& d) { return !d->Alive(); });
}

void QtWindowSystem::SetClassLook(const DialogClassLook& look) {
    classLook_ = look;
    for (const auto& dialog : dialogs_) {
        if (dialog->Alive()) {
            dialog->ApplyClassLook();
        }
    }
}

void QtWindowSystem::BeginBusyPointer() {
    busyPointer_.Begin();
    // Asked before run_.Begin(), while it can still tell an outermost run from a nested one; a
    // nested one finds the entries held already.
    if (!run_.UnderWay()) {
        HoldEntries();
    }
    run_.Begin();
}

void QtWindowSystem::EndBusyPointer() {
    busyPointer_.End();
    if (!run_.End()) {
        return;
    }
    for (const QPointer<QLineEdit>& edit : heldEdits_) {
        // An entry may have been deleted with its dialog during the run; its QPointer is then
        // null.
        if (edit != nullptr) {
            edit->setReadOnly(false);
        }
    }
    heldEdits_.clear();
    for (const auto& dialog : dialogs_) {
        dialog->ForgetRunTexts();
    }
    // The run's own procedure is still on the stack: what waited comes from the loop.
    QTimer::singleShot(0, context_.get(), [this] { RunAfterRunSteps(); });
}

void QtWindowSystem::HoldEntries() {
    for (const auto& dialog : dialogs_) {
        if (!dialog->Alive()) {
            continue;
        }
        dialog->ForgetRunTexts();
        for (const DialogControl& control : dialog->Controls()) {
            auto* edit = qobject_cast<QLineEdit*>(control.widget.data());
            // Entries that were read-only before the run are not noted, so its end does not make
            // them editable.
            if (edit != nullptr && !edit->isReadOnly()) {
                edit->setReadOnly(true);
                heldEdits_.emplace_back(edit);
            }
        }
    }
}

// A step with a null dialog runs whatever happens; one with a dialog is dropped if that dialog has
// gone by then.
void QtWindowSystem::AfterRun(const QtDialog* dialog, std::function<void()> step) {
    afterRun_.emplace_back(dialog, std::move(step));
}

void QtWindowSystem::RunAfterRunSteps() {
    // Taken out first: a step that calls AfterRun adds to the emptied list, not to the one being
    // walked, and waits for the next round.
    auto steps = std::move(afterRun_);
    afterRun_.clear();
    for (auto& [dialog, step] : steps) {
        // Checked just before each step, as an earlier step may have destroyed this one's dialog.
        if (dialog == nullptr || (live_.count(dialog) != 0 && dialog->Alive())) {
            step();
        }
    }
}

// Keys typed during the run go to the window that comes up at its end, as type-ahead goes to
// the window focused when it is read; Qt would drop them, aimed at the window it blocks.
void QtWindowSystem::HandTypedKeysOn() {
    // The target is the focused widget inside the active modal window, or that window itself if
    // nothing in it has focus; with no modal window, the application's focus widget.
    QWidget* to = QApplication::activeModalWidget();
    if (to != nullptr && to->focusWidget() != nullptr) {
        to = to->focusWidget();
    } else if (to == nullptr) {
        to = QApplication::focusWidget();
    }
    RunHold::Keys keys = std::move(typedKeys_);
    typedKeys_.clear();
    for (std::unique_ptr<QKeyEvent>& key : keys) {
        if (to != nullptr) {
            // postEvent takes ownership, hence the release. Without a target the keys are freed
            // with the local list.
            QCoreApplication::postEvent(to, key.release());
        }
    }
}

int QtWindowSystem::ShowMessageBox(QWidget* owner, std::string_view text, std::string_view caption,
                                   unsigned style) {
    if (run_.UnderWay()) {
        for (std::unique_ptr<QKeyEvent>& key : run_.TakeTypedKeys()) {
            typedKeys_.push_back(std::move(key));
        }
        if (!typedKeys_.empty()) {
            // Queued, so the keys are handed on from the box's own loop, when the box is already
            // the active modal window.
            QTimer::singleShot(0, context_.get(), [this] { HandTypedKeysOn(); });
        }
    }
    // A named local, so it lasts until the prompt has answered.
    const BusyPointer::Lift normalPointer(busyPointer_);
    return prompts_->MessageBox(
        owner, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
        QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())), style);
}

int QtWindowSystem::MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                               unsigned style) {
    return ShowMessageBox(WindowOf(owner), text, caption, style);
}

bool QtWindowSystem::CanPlaceWindows() const {
    // A Wayland client neither learns nor chooses where the compositor puts its windows.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

int QtWindowSystem::RunMessageLoop() {
    // A quit can arrive while no message loop runs, for example inside DialogBox:
    // PostQuitMessage(3) then leaves 3 in quitCode_, and the next call returns 3 without starting
    // a loop.
    if (quitPosted_) {
        quitPosted_ = false;
        return quitCode_;
    }
    QEventLoop loop;
    messageLoop_ = &loop;
    const int code = loop.exec();
    // It pointed at a local; a quit arriving later must be noted instead of reaching a dead loop.
    messageLoop_ = nullptr;
    quitPosted_ = false;
    // Deletions still queued would need a loop that has just ended, so they are done here.
    DeleteDestroyed();
    return code;
}

void QtWindowSystem::PostQuitMessage(int code) {
    // Queued, so what is already waiting is handled first, as a quit message would be.
    QTimer::singleShot(0, context_.get(), [this, code] {
        if (messageLoop_ != nullptr) {
            messageLoop_->exit(code);
        } else {
            quitPosted_ = true;
            quitCode_ = code;
        }
    });
}

unsigned QtWindowSystem::SetErrorMode(unsigned mode) {
    const unsigned previous = errorMode_;
    errorMode_ = mode;
    return previous;
}

LibraryHandle QtWindowSystem::LoadLibrary(std::string_view fileName) {
    return libraries_.Load(fileName);
}

void QtWindowSystem::FreeLibrary(LibraryHandle library) {
    // Dialogs destroyed but still awaiting deletion go first, while the library is still loaded.
    DeleteDestroyed();
    libraries_.Free(library);
}

}  // namespace zv::qt
