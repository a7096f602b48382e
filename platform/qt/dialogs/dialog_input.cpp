// Keys, right clicks and colours of a dialog.
#include "platform/qt/dialogs/dialog_input.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

#include "platform/qt/controls/builtin_controls.h"
#include "platform/qt/dialogs/qt_dialog.h"

namespace zv::qt {
namespace {

QColor ToQColor(Colour colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QColor BrushColour(Brush brush) {
    return brush == Brush::LightGrey ? QColor(192, 192, 192) : QColor();
}

bool TakesTabStop(const DialogControl& control) {
    return (control.source.style & ws::kTabStop) != 0 && control.widget != nullptr &&
           control.widget->isEnabled() && control.widget->isVisibleTo(control.widget->window());
}

bool TakesArrowFocus(const DialogControl& control) {
    const QWidget* widget = control.widget;
    return widget != nullptr && control.source.className != "static" &&
           widget->focusPolicy() != Qt::NoFocus && widget->isEnabled() &&
           widget->isVisibleTo(widget->window());
}

bool IsEnabledEdit(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr && widget->isEnabled();
}

}  // namespace

bool DialogEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!dialog_.Alive()) {
        return false;
    }
    if (qobject_cast<QWindow*>(watched) != nullptr) {
        return OnWindowMouse(*event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) {
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
            return OnKey(widget, *static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            if (IsControl(widget)) {
                MoveDefaultWithFocus(widget);
            }
            return false;
        case QEvent::Show:
        case QEvent::WinIdChange:
            // Mouse input is seen on the native window, before Qt hands it to a widget.
            if (widget == dialog_.Window() && widget->windowHandle() != nullptr) {
                widget->windowHandle()->installEventFilter(this);
            }
            return false;
        case QEvent::Paint:
            // Styles draw the focus mark only after a focus change by keyboard; a dialog shows
            // it from the first moment, however the focus came.
            if (widget->hasFocus()) {
                widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            }
            ApplyColours(widget, static_cast<QPaintEvent*>(event)->rect());
            return false;
        default:
            return false;
    }
}

// A right click belongs to the window it lands on. The dialog gets it on its own background and
// through what lets clicks pass (texts, icons, shades, disabled controls); an enabled control
// keeps it and does nothing with it: it neither reaches the dialog nor takes the focus, and no
// menu of Qt's own opens. Taken on the native window, since Qt moves the focus to the widget
// under a press before any filter of the widget sees it.
bool DialogEventFilter::OnWindowMouse(const QEvent& event) {
    const QEvent::Type type = event.type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease) {
        return false;
    }
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    if (mouse.button() != Qt::RightButton) {
        return false;
    }
    const QPoint client = mouse.position().toPoint();
    if (type == QEvent::MouseButtonPress && PassesClicksToDialog(ControlAt(client))) {
        dialog_.OnRightButton(client);
    }
    return true;
}

// The control under a point of the client area, or the dialog window itself.
QWidget* DialogEventFilter::ControlAt(QPoint client) const {
    QWidget* window = dialog_.Window();
    for (QWidget* widget = window->childAt(client); widget != nullptr && widget != window;
         widget = widget->parentWidget()) {
        if (IsControl(widget)) {
            return widget;
        }
    }
    return window;
}

bool DialogEventFilter::IsControl(const QWidget* widget) const {
    const auto& controls = dialog_.Controls();
    return std::any_of(controls.begin(), controls.end(),
                       [widget](const DialogControl& c) { return c.widget == widget; });
}

bool DialogEventFilter::PassesClicksToDialog(const QWidget* target) const {
    if (target == dialog_.Window() || !target->isEnabled()) {
        return true;
    }
    for (const DialogControl& control : dialog_.Controls()) {
        if (control.widget == target) {
            return control.source.className == "static" || control.source.className == "BorShade";
        }
    }
    return false;
}

bool DialogEventFilter::OnKey(QWidget* target, const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key.key()) {
        case Qt::Key_Tab:
            if ((mods & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
                return false;
            }
            MoveFocus(mods != Qt::ShiftModifier);
            return true;
        case Qt::Key_Backtab:
            MoveFocus(false);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods != Qt::NoModifier && mods != Qt::KeypadModifier) {
                return false;
            }
            PressEnter();
            return true;
        case Qt::Key_Escape:
            dialog_.Command(2, notify::kClicked);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // An edit keeps the arrows for its cursor.
            if (mods != Qt::NoModifier || IsEnabledEdit(target) || !IsControl(target)) {
                return false;
            }
            MoveInGroup(target, key.key() == Qt::Key_Right || key.key() == Qt::Key_Down);
            return true;
        default:
            return OnMnemonic(target, key);
    }
}

bool DialogEventFilter::OnMnemonic(QWidget* target, const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool withAlt = mods == Qt::AltModifier;
    const bool alone = mods == Qt::NoModifier || mods == Qt::ShiftModifier;
    const bool letter = (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) ||
                        (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9);
    if (!letter || !(withAlt || (alone && !IsEnabledEdit(target)))) {
        return false;
    }
    const QChar wanted(key.key());
    const auto& controls = dialog_.Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const DialogControl& control = controls[i];
        QWidget* widget = control.widget;
        if (widget == nullptr || !widget->isEnabled() || !widget->isVisibleTo(widget->window())) {
            continue;
        }
        if (ShowsAmpersands(control.source) || MnemonicOf(control.source.text) != wanted) {
            continue;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setFocus(Qt::ShortcutFocusReason);
            button->click();
            return true;
        }
        // A label's mnemonic moves the focus to the next tab stop after it.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (TakesTabStop(controls[j])) {
                controls[j].widget->setFocus(Qt::ShortcutFocusReason);
                return true;
            }
        }
        return true;
    }
    return withAlt;
}

void DialogEventFilter::MoveFocus(bool forward) {
    const auto& controls = dialog_.Controls();
    std::vector<QWidget*> stops;
    for (const DialogControl& control : controls) {
        if (TakesTabStop(control)) {
            stops.push_back(control.widget);
        }
    }
    if (stops.empty()) {
        return;
    }
    const QWidget* focused = dialog_.Window()->focusWidget();
    std::ptrdiff_t at = -1;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (stops[i] == focused) {
            at = static_cast<std::ptrdiff_t>(i);
        }
    }
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    std::ptrdiff_t next = 0;
    if (at < 0) {
        next = forward ? 0 : count - 1;
    } else {
        next = (at + (forward ? 1 : count - 1)) % count;
    }
    stops[static_cast<std::size_t>(next)]->setFocus(forward ? Qt::TabFocusReason
                                                            : Qt::BacktabFocusReason);
}

// The arrows go round the group of the control with the focus: from a control that starts a group
// up to the next one that does (the dialog's first control starts the first), past the texts,
// shades and icons and what is disabled or hidden, whether a tab stop or not.
void DialogEventFilter::MoveInGroup(const QWidget* from, bool forward) {
    const auto& controls = dialog_.Controls();
    const auto count = static_cast<std::ptrdiff_t>(controls.size());
    std::ptrdiff_t at = 0;
    while (at < count && controls[static_cast<std::size_t>(at)].widget != from) {
        ++at;
    }
    if (at == count) {
        return;
    }
    const auto startsGroup = [&controls](std::ptrdiff_t i) {
        return (controls[static_cast<std::size_t>(i)].source.style & ws::kGroup) != 0;
    };
    std::ptrdiff_t first = at;
    while (first > 0 && !startsGroup(first)) {
        --first;
    }
    std::ptrdiff_t end = first + 1;
    while (end < count && !startsGroup(end)) {
        ++end;
    }
    const std::ptrdiff_t size = end - first;
    for (std::ptrdiff_t step = 1; step < size; ++step) {
        const std::ptrdiff_t offset = (at - first + (forward ? step : size - step)) % size;
        const DialogControl& next = controls[static_cast<std::size_t>(first + offset)];
        if (TakesArrowFocus(next)) {
            next.widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

// As on the platform, a push button with the focus is the default button while it has it; once
// the focus is on another kind of control, the template's default button is again.
void DialogEventFilter::MoveDefaultWithFocus(QWidget* focused) {
    auto* focusedButton = qobject_cast<QPushButton*>(focused);
    for (const DialogControl& control : dialog_.Controls()) {
        auto* button = qobject_cast<QPushButton*>(control.widget.data());
        if (button == nullptr) {
            continue;
        }
        const bool templateDefault = control.source.className == "button" &&
                                     (control.source.style & 0xF) == bs::kDefPushButton;
        button->setDefault(focusedButton != nullptr ? button == focusedButton : templateDefault);
    }
}

void DialogEventFilter::PressEnter() {
    QWidget* focused = dialog_.Window()->focusWidget();
    if (auto* button = qobject_cast<QPushButton*>(focused); button != nullptr) {
        const int id = dialog_.ControlIdOf(button);
        if (id != 0 && button->isEnabled()) {
            dialog_.Command(id, notify::kClicked);
            return;
        }
    }
    for (const DialogControl& control : dialog_.Controls()) {
        auto* button = qobject_cast<QPushButton*>(control.widget.data());
        if (button != nullptr && button->isDefault()) {
            if (button->isEnabled()) {
                dialog_.Command(control.id, notify::kClicked);
            }
            return;
        }
    }
    dialog_.Command(1, notify::kClicked);  // IDOK, as a dialog without a default button sends
}

// A window repainted during a run is drawn with the colours its procedure gave last, since the
// procedure is not entered until the run has ended.
Answer DialogEventFilter::AskColours(int id, DeviceContext& dc) {
    if (dialog_.RunUnderWay()) {
        const auto known = colours_.find(id);
        if (known == colours_.end()) {
            return Answer::NotHandled();
        }
        dc = known->second.dc;
        return known->second.answer;
    }
    Message message;
    message.kind = Message::Kind::CtlColour;
    message.dc = &dc;
    message.controlId = id;
    const Answer answer = dialog_.Send(message);
    colours_[id] = {answer, dc};
    return answer;
}

void DialogEventFilter::ApplyColours(QWidget* widget, const QRect& area) {
    const bool isWindow = widget == dialog_.Window();
    const int id = isWindow ? 0 : dialog_.ControlIdOf(widget);
    if (!isWindow && id == 0) {
        return;
    }
    DeviceContext dc;
    const Answer answer = AskColours(id, dc);

    QPalette palette = widget->palette();
    if (isWindow) {
        Brush fill = answer.handled ? answer.brush : Brush::None;
        if (fill == Brush::None) {
            fill = dialog_.ClassBackground();
        }
        if (fill != Brush::None) {
            palette.setColor(QPalette::Window, BrushColour(fill));
            QPainter(widget).fillRect(area, BrushColour(fill));
        }
    } else if (answer.handled) {
        const QColor text = ToQColor(dc.textColour);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::ButtonText, text);
        QColor fill = BrushColour(answer.brush);
        if (!fill.isValid() && dc.backgroundMode == BackgroundMode::Opaque) {
            fill = ToQColor(dc.backgroundColour);
        }
        if (fill.isValid()) {
            palette.setColor(QPalette::Window, fill);
            palette.setColor(QPalette::Base, fill);
        }
        // The brush fills the control before it draws; buttons keep their face, icons the
        // transparent rest of their tile, and a control without a background of its own (a
        // frame around others) stays see-through. Painted here rather than by Qt's automatic
        // fill, which would still use the colours from before this answer.
        const auto* label = qobject_cast<QLabel*>(widget);
        const bool icon = label != nullptr && !label->pixmap().isNull();
        const bool noBackground = widget->testAttribute(Qt::WA_NoSystemBackground);
        if (fill.isValid() && !icon && !noBackground &&
            qobject_cast<QPushButton*>(widget) == nullptr &&
            qobject_cast<QLineEdit*>(widget) == nullptr) {
            QPainter(widget).fillRect(area, fill);
        }
    }
    // Only a real change, or the repaint it asks for would ask again for ever.
    if (palette != widget->palette()) {
        widget->setPalette(palette);
    }
}

}  // namespace zv::qt
