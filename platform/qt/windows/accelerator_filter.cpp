// The application-wide accelerator filter.
#include "platform/qt/windows/accelerator_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace zv::qt {
namespace {

// Turns key events into commands of the accelerator table before the widgets get them. eventFilter
// passes on events outside the target's window or under a modal window or popup, and asks
// MatchAccelerator about the rest. A matched key is consumed both as ShortcutOverride and as
// KeyPress, but its command runs at the KeyPress alone.
int QtKeyOf(int key) {
    if (key >= 'A' && key <= 'Z') {
        return Qt::Key_A + (key - 'A');
    }
    if (key >= kF1 && key < kF1 + 24) {
        // The offset carries over: kF1 + 4 becomes Qt::Key_F5.
        return Qt::Key_F1 + (key - kF1);
    }
    return 0;
}

unsigned ModifiersOf(Qt::KeyboardModifiers mods) {
    unsigned result = AcceleratorEntry::kNone;
    if (mods & Qt::AltModifier) {
        result |= AcceleratorEntry::kAlt;
    }
    if (mods & Qt::ControlModifier) {
        result |= AcceleratorEntry::kCtrl;
    }
    if (mods & Qt::ShiftModifier) {
        result |= AcceleratorEntry::kShift;
    }
    // A modifier the table cannot name never matches an entry.
    if (mods & Qt::MetaModifier) {
        result |= 0x100;
    }
    return result;
}

}  // namespace

const AcceleratorEntry* MatchAccelerator(std::span<const AcceleratorEntry> table,
                                         const QKeyEvent& key) {
    const unsigned mods = ModifiersOf(key.modifiers());
    for (const AcceleratorEntry& entry : table) {
        // The modifiers must be equal, so Ctrl+Shift+X does not trigger an entry for Ctrl+X. Of
        // two equal entries the first wins.
        if (QtKeyOf(entry.key) == key.key() && entry.modifiers == mods) {
            return &entry;
        }
    }
    return nullptr;
}

bool AcceleratorFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || table_.empty()) {
        return false;
    }
    if (QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Asked for at each key, so a change of target needs no new filter.
    QWidget* target = targetWindow_();
    if (widget == nullptr || target == nullptr || widget->window() != target) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const AcceleratorEntry* entry = MatchAccelerator(table_, *key);
    if (entry == nullptr) {
        return false;
    }
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
    // trying it as a shortcut.
    key->accept();
    if (type == QEvent::KeyPress) {
        run_(entry->command);
    }
    return true;
}

}  // namespace zv::qt
