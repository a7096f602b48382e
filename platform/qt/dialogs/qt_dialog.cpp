// A dialog built from a template: its window, its controls and the operations on them.
#include "platform/qt/dialogs/qt_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "platform/qt/controls/builtin_controls.h"
#include "platform/qt/controls/dialog_edit.h"
#include "platform/qt/controls/text_bytes.h"
#include "platform/qt/dialogs/dialog_accessibility.h"
#include "platform/qt/dialogs/dialog_input.h"
#include "platform/qt/dialogs/dialog_layout.h"
#include "platform/qt/dialogs/dialog_palette.h"
#include "platform/qt/dialogs/dialog_window.h"
#include "platform/qt/modules/control_registry.h"
#include "platform/qt/process/application_icon.h"

namespace zv::qt {
namespace {

// CustomizeWindowHint switches off the default title bar and buttons, so a dialog gets just the
// ones its style bits ask for. The caption is compared with the whole mask, not with zero, so a
// style holding part of those bits gets no title bar.
Qt::WindowFlags WindowFlagsOf(std::uint32_t style, bool modal) {
    Qt::WindowFlags flags = (modal ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    if ((style & ws::kCaption) == ws::kCaption) {
        flags |= Qt::WindowTitleHint;
    }
    if ((style & ws::kSysMenu) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if ((style & ws::kMinimizeBox) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtDialog::QtDialog(DialogHost& host, const DialogTemplate& dialog, QWidget* owner, DialogProc proc)
    : host_(host), template_(dialog), owner_(owner), proc_(std::move(proc)) {}

// The window goes first, while the filter and the other members that its events reach still exist.
// Setting destroyed_ before that makes Send turn away whatever the dying widgets raise.
QtDialog::~QtDialog() {
    destroyed_ = true;
    window_.reset();
}

QWidget* QtDialog::Window() const {
    return window_.get();
}

// The font comes first because the scale, and through it each rectangle, is measured from it. The
// window starts with plain flags; Initialise sets the final ones, since it knows whether the
// dialog is modal. On false the dialog is left half built.
bool QtDialog::Build() {
    const QFont font = DialogFont(template_.fontName, template_.pointSize);
    scale_ = ScaleOf(font);
    window_ = std::make_unique<DialogWindow>(*this, Qt::Window);
    window_->setFont(font);
    window_->setPalette(DialogPalette());
    window_->setWindowTitle(FromUtf8(template_.caption));
    // Must exist before the loop below, as AddControl installs it on each control.
    filter_ = std::make_unique<DialogEventFilter>(*this);
    window_->installEventFilter(filter_.get());
    top_ = std::make_unique<TopLevelWindow>(*window_, host_,
                                            (template_.style & ws::kCaption) == ws::kCaption,
                                            [this] { return Offer(); });

    std::vector<QRect> placed;
    for (const ControlTemplate& control : template_.controls) {
        QWidget* widget = AddControl(control, window_.get());
        if (widget == nullptr) {
            return false;
        }
        // controls_ grows at the end of each pass, so its size here is the index of the control
        // being placed, and placed holds exactly the rectangles before it.
        placed.push_back(PlaceControl(template_.controls, placed, controls_.size(), scale_));
        widget->setGeometry(placed.back());
        // Shown once placed: a control shown before it has a size is first sized to its hint,
        // which lays out a wrapping text for nothing.
        widget->setVisible((control.style & ws::kVisible) != 0);
        controls_.push_back({control.id, control, widget});
    }
    // Both edges are converted and the size is their difference. With letters 7 pixels wide, x 10
    // and cx 101 give left 70 / 4 = 17 and right 777 / 4 = 194, so a width of 177, where
    // converting cx alone would give 176.
    const QRect frame =
        DialogUnitsToPixels(QRect(template_.x, template_.y, template_.cx, template_.cy), scale_);
    top_->PlaceInitially(frame);  // the template places the frame
    NameFieldsByLabels(controls_);
    ApplyClassLook();
    return true;
}

// Built-in class names go to the toolkit's own controls, others to the registry; null from either
// makes Build fail. Text, enabled state, filter and notifications are set here, while position and
// visibility wait for Build.
QWidget* QtDialog::AddControl(const ControlTemplate& control, QWidget* parent) {
    QWidget* widget = IsBuiltinClass(control.className) ? CreateBuiltinControl(parent, control)
                                                        : ControlClassRegistry::Instance().Create(
                                                              control.className, parent, control);
    if (widget == nullptr) {
        return nullptr;
    }
    const bool tabStop = (control.style & ws::kTabStop) != 0;
    const bool focusable = widget->focusPolicy() != Qt::NoFocus;
    // A static takes no focus even if the template marks it as a tab stop. Another focusable
    // control without that style can still be clicked into, and one whose class refuses focus
    // keeps refusing it.
    if (control.className == "static") {
        widget->setFocusPolicy(Qt::NoFocus);
        widget->setProperty("zvNoPrefix", ShowsAmpersands(control));
    } else if (focusable) {
        widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    }
    SetControlText(widget, control.text);
    widget->setEnabled((control.style & ws::kDisabled) == 0);
    widget->installEventFilter(filter_.get());
    const int id = control.id;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // The button is also the connection's context, so the connection ends with it. Qt emits
        // clicked for a press but not for setChecked, so CheckButton sends the procedure no
        // command.
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, id] { Command(id, notify::kClicked); });
    }
    if (auto* edit = dynamic_cast<DialogEdit*>(widget)) {
        edit->SetFocusNotifier([this, id](int code) { Command(id, code); });
    }
    return widget;
}

// The flags are set before the procedure runs because setWindowFlags hides a window that is
// already showing. The procedure may show, end or destroy the dialog while it answers Init, so
// each of these is checked afterwards.
void QtDialog::Initialise(bool modal) {
    window_->setWindowFlags(WindowFlagsOf(template_.style, modal));
    if (modal) {
        window_->setWindowModality(Qt::ApplicationModal);
        if (owner_ != nullptr && owner_->windowHandle() != nullptr) {
            // Asking for the id forces the native window into being; until then windowHandle() may
            // be null and there would be nothing to set the owner on.
            window_->winId();
            window_->windowHandle()->setTransientParent(owner_->windowHandle());
        }
    }
    // TRUE from InitDialog asks for the focus on the first tab stop; FALSE says the procedure
    // has put it where it wants.
    const Answer answer = Send(Message::Init());
    if (destroyed_) {
        return;
    }
    if (answer.handled) {
        FocusFirstTabStop();
    }
    if (modal || (template_.style & ws::kVisible) != 0) {
        // EndDialog called during Init leaves ended_ set, so such a dialog is not shown here and
        // RunModal returns its result without entering the loop.
        if (!ended_ && !window_->isVisible()) {
            Show(ShowCommand::Show);
        }
    }
}

void QtDialog::FocusFirstTabStop() {
    for (const DialogControl& control : controls_) {
        if ((control.source.style & ws::kTabStop) != 0 && control.widget != nullptr &&
            control.widget->isEnabled()) {
            // With the Tab reason a line edit selects its whole text, so typing replaces it, as
            // when the user tabs into it.
            control.widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Blocks in a nested event loop until EndDialog makes it exit. The value returned is result_, not
// the loop's exit code, so a dialog ended before the loop began reports its result the same way.
int QtDialog::RunModal() {
    if (!ended_ && !destroyed_) {
        QEventLoop loop;
        modalLoop_ = &loop;
        loop.exec(QEventLoop::DialogExec);
        // The loop is a local, so the pointer must not outlive it. With null here, a later
        // EndDialog hides the window directly.
        modalLoop_ = nullptr;
    }
    if (window_ != nullptr) {
        Show(ShowCommand::Hide);
    }
    return result_;
}

Answer QtDialog::Send(const Message& message) {
    if (destroyed_ || !proc_) {
        return Answer::NotHandled();
    }
    ++sending_;
    const Answer answer = proc_(*this, message);
    // The procedure may have called Destroy on this dialog. Touching a member afterwards relies on
    // the host deleting the dialog later, not inside DialogDestroyed.
    --sending_;
    return answer;
}

// Without a run the step is executed before this returns; during one it is queued, so callers
// can't count on its effects. Steps must therefore capture their values by copy, not refer to the
// caller's locals.
void QtDialog::Deliver(std::function<void()> step) {
    if (host_.RunUnderWay()) {
        host_.AfterRun(this, std::move(step));
    } else {
        step();
    }
}

// A command may come from outside the input that a run holds back (an assistive technology's
// press, a focus change): it waits as a click would.
void QtDialog::Command(int id, int code) {
    Deliver([this, id, code] { Send(Message::Cmd(id, code)); });
}

// The first control in template order wins when several share an id. The result is null for an
// unknown id and also for a control whose widget has been deleted, so callers test it.
QWidget* QtDialog::ControlWidget(int id) const {
    for (const DialogControl& control : controls_) {
        if (control.id == id) {
            return control.widget;
        }
    }
    return nullptr;
}

int QtDialog::ControlIdOf(const QWidget* widget) const {
    for (const DialogControl& control : controls_) {
        if (control.widget == widget) {
            return control.id;
        }
    }
    return 0;
}

// Outside a run the widget is read afresh each time. During one the first conversion is kept,
// which is why runTexts_ is mutable. The key includes cap because the conversion depends on it:
// one id read with caps 16 and 64 holds two entries.
std::string QtDialog::GetItemText(int id, std::size_t cap) const {
    const QWidget* widget = ControlWidget(id);
    if (widget == nullptr) {
        return {};
    }
    if (!RunUnderWay()) {
        return TextBytes(ControlText(widget), cap);
    }
    for (const RunText& text : runTexts_) {
        if (text.id == id && text.cap == cap) {
            return text.bytes;
        }
    }
    runTexts_.push_back({id, cap, TextBytes(ControlText(widget), cap)});
    return runTexts_.back().bytes;
}

void QtDialog::SetItemText(int id, std::string_view text) {
    // Drops the held texts for this id at every cap, so the next read during a run converts the
    // new text.
    std::erase_if(runTexts_, [id](const RunText& held) { return held.id == id; });
    if (QWidget* widget = ControlWidget(id)) {
        SetControlText(widget, text);
    }
}

void QtDialog::CheckButton(int id, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(ControlWidget(id))) {
        // Qt ignores setChecked on a button that is not checkable, so this has to come first.
        button->setCheckable(true);
        button->setChecked(checked);
    }
}

bool QtDialog::IsButtonChecked(int id) const {
    const auto* button = qobject_cast<const QAbstractButton*>(ControlWidget(id));
    return button != nullptr && button->isChecked();
}

void QtDialog::SetFocus(int id) {
    QWidget* widget = ControlWidget(id);
    if (widget != nullptr && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus) {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

int QtDialog::FocusedControl() const {
    if (window_ == nullptr) {
        return 0;
    }
    // The window's own focusWidget names the child that holds or would regain the focus, so this
    // answers even while another window is active. It gives 0 when that child is no control of the
    // template.
    return ControlIdOf(window_->focusWidget());
}

EditSelection QtDialog::GetEditSelection(int id) const {
    const auto* edit = qobject_cast<const QLineEdit*>(ControlWidget(id));
    if (edit == nullptr) {
        return {};
    }
    // Without a selection selectionStart() is -1, so the cursor position serves as both ends. With
    // "world" selected in "hello world" the answer is {6, 11}; the end is exclusive.
    if (!edit->hasSelectedText()) {
        const auto at = static_cast<unsigned>(edit->cursorPosition());
        return {at, at};
    }
    const auto start = static_cast<unsigned>(edit->selectionStart());
    return {start, start + static_cast<unsigned>(edit->selectedText().size())};
}

void QtDialog::SetEditSelection(int id, EditSelection selection) {
    auto* edit = qobject_cast<QLineEdit*>(ControlWidget(id));
    if (edit == nullptr) {
        return;
    }
    // Both ends are clamped to the text, so a huge end means up to the last character: {0, 99} on
    // five characters selects all five. The ends become signed before subtracting because start
    // may exceed end: {4, 1} gives length -3, a selection running backwards from 4 to 1.
    const auto length = static_cast<unsigned>(edit->text().size());
    const unsigned start = std::min(selection.start, length);
    const unsigned end = std::min(selection.end, length);
    if (start == end) {
        edit->setCursorPosition(static_cast<int>(end));
    } else {
        edit->setSelection(static_cast<int>(start),
                           static_cast<int>(end) - static_cast<int>(start));
    }
}

void QtDialog::LimitText(int id, int maxChars) {
    if (auto* edit = dynamic_cast<DialogEdit*>(ControlWidget(id))) {
        edit->SetTypingLimit(std::max(maxChars, 0));
    }
}

int QtDialog::MessageBox(std::string_view text, std::string_view caption, unsigned style) {
    return host_.ShowMessageBox(window_.get(), text, caption, style);
}

void QtDialog::SetClassBackground(Brush brush) {
    // The look is shared by all dialogs, so it is copied, changed in one field and handed back
    // whole; the icon set earlier survives.
    DialogClassLook look = host_.ClassLook();
    look.background = brush;
    host_.SetClassLook(look);
}

void QtDialog::SetClassIcon(int iconNumber) {
    DialogClassLook look = host_.ClassLook();
    look.icon = iconNumber;
    host_.SetClassLook(look);
}

void QtDialog::ApplyClassLook() {
    if (window_ == nullptr) {
        return;
    }
    // The window icon is the program's own at every size it has, whatever the class icon: task
    // switchers and dense screens take large sizes, and a tile of the emblem alone would tell
    // them nothing.
    window_->setWindowIcon(ApplicationIcon());
    window_->update();
}

// Records the result and leaves the dialog alive. A modal window is hidden by RunModal once its
// loop has unwound, which is after the calling procedure returns; without a loop the window is
// hidden at once.
void QtDialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    if (modalLoop_ != nullptr) {
        // From here the keys are the owner's, also those the loop still has to hand out.
        host_.ModalClosing(window_.get(), owner_);
        modalLoop_->exit(0);
    } else if (window_ != nullptr) {
        window_->hide();
    }
}

void QtDialog::Destroy() {
    if (destroyed_) {
        return;
    }
    // Set before hiding, so that no event caused by the hide enters the procedure, and a repeated
    // call stops at the check above.
    destroyed_ = true;
    if (top_ != nullptr) {
        top_->Retire();
        Show(ShowCommand::Hide);
    }
    host_.DialogDestroyed(this);
}

// The request itself closes nothing: it becomes a click on the command given to SetCloseCommand,
// and 0 ignores it. The command is read when the step runs, so a change made during a run counts.
void QtDialog::OnCloseRequest() {
    Deliver([this] {
        if (closeCommand_ != 0) {
            Command(closeCommand_, notify::kClicked);
        }
    });
}

void QtDialog::OnRightButton(QPoint clientPoint) {
    Deliver([this, clientPoint] {
        Message message;
        message.kind = Message::Kind::RightButtonDown;
        message.clientPoint = {clientPoint.x(), clientPoint.y()};
        Send(message);
    });
}

}  // namespace zv::qt
