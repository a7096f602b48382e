// The dialog manager's edit control.
#include "platform/qt/dialog_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "platform/dialog.h"

namespace zv::qt {

// A line edit that applies upper case and a typing limit to typed and pasted text. keyPressEvent
// sends both through InsertTyped and leaves other keys, or printable ones when neither rule is
// set, to QLineEdit. Text set by other means bypasses the rules.
DialogEdit::DialogEdit(QWidget* parent, bool upperCase) : QLineEdit(parent), upperCase_(upperCase) {
    // Files dropped on a field belong to the dialog, not to the field's text.
    setAcceptDrops(false);
}

void DialogEdit::InsertTyped(QString text) {
    if (upperCase_) {
        // Comes before the limit is applied because upper-casing can lengthen a text: "ß" becomes
        // "SS".
        text = text.toUpper();
    }
    if (typingLimit_ > 0) {
        // insert() replaces the selection, so selected characters count as room: limit 5 and
        // "abcd" with "cd" selected leave 3.
        const qsizetype room = typingLimit_ - (this->text().size() - selectedText().size());
        if (room <= 0) {
            return;
        }
        text.truncate(room);
    }
    insert(text);
}

void DialogEdit::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly() && event->matches(QKeySequence::Paste)) {
        InsertTyped(QApplication::clipboard()->text().remove(u'\n').remove(u'\r'));
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (printable && !isReadOnly() && (upperCase_ || typingLimit_ > 0)) {
        InsertTyped(typed);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DialogEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (notifier_) {
        notifier_(notify::kSetFocus);
    }
}

void DialogEdit::focusOutEvent(QFocusEvent* event) {
    if (notifier_) {
        notifier_(notify::kKillFocus);
    }
    QLineEdit::focusOutEvent(event);
}

}  // namespace zv::qt
