// The dialog manager's edit control.
#include "platform/qt/controls/dialog_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>

#include "platform/dialog.h"
#include "platform/qt/windows/file_drop.h"

namespace zv::qt {

DialogEdit::DialogEdit(QWidget* parent, bool upperCase) : QLineEdit(parent), upperCase_(upperCase) {
    // Neither a menu of its own nor one of the dialog: a right click on an enabled edit is the
    // edit's, which does nothing with it.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAcceptDrops(true);
}

void DialogEdit::InsertTyped(QString text) {
    if (upperCase_) {
        text = text.toUpper();
    }
    if (typingLimit_ > 0) {
        const qsizetype room = typingLimit_ - (this->text().size() - selectedText().size());
        if (room <= 0) {
            return;
        }
        text.truncate(room);
    }
    insert(text);
}

// A one-line field takes pasted lines joined.
void DialogEdit::InsertPasted(QString text) {
    InsertTyped(text.remove(u'\n').remove(u'\r'));
}

bool DialogEdit::TakeText(int start, int end, const QString& text) {
    if (!isEnabled() || isReadOnly()) {
        return false;
    }
    const int length = static_cast<int>(this->text().size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    setSelection(start, end - start);
    if (text.isEmpty()) {
        insert(QString());  // a deletion needs no room
    } else {
        InsertPasted(text);
    }
    return true;
}

// Measured from the cursor, which Qt places for the alignment and the scrolling of the text.
QRect DialogEdit::CharacterRect(int offset) const {
    const QString shown = displayText();
    if (offset < 0 || offset >= shown.size()) {
        return {};
    }
    const QFontMetrics metrics = fontMetrics();
    const QRect cursor = cursorRect();
    const int x = cursor.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                  metrics.horizontalAdvance(shown.left(cursorPosition()));
    const int width = std::max(1, metrics.horizontalAdvance(shown.mid(offset, 1)));
    return {x, cursor.top(), width, cursor.height()};
}

void DialogEdit::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly() && event->matches(QKeySequence::Paste)) {
        InsertPasted(QApplication::clipboard()->text());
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

// The middle button pastes the selection where its press put the cursor.
void DialogEdit::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QApplication::clipboard();
    if (event->button() == Qt::MiddleButton && !isReadOnly() && clipboard->supportsSelection()) {
        deselect();
        InsertPasted(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void DialogEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (event->commitString().isEmpty() || isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // What is being composed is shown as Qt shows it; what is committed is typed text.
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&composing);
    InsertTyped(event->commitString());
    event->accept();
}

bool DialogEdit::TakesTextDrop(const QDropEvent& event) const {
    return !isReadOnly() && event.mimeData() != nullptr && event.mimeData()->hasText() &&
           LocalFilesOf(event.mimeData()).empty();
}

// A drag that carries files is left to the dialog window under the edit.
void DialogEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (TakesTextDrop(*event)) {
        QLineEdit::dragEnterEvent(event);
    } else {
        event->ignore();
    }
}

void DialogEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (TakesTextDrop(*event)) {
        QLineEdit::dragMoveEvent(event);
    } else {
        event->ignore();
    }
}

void DialogEdit::dropEvent(QDropEvent* event) {
    if (!TakesTextDrop(*event)) {
        event->ignore();
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    InsertPasted(event->mimeData()->text());
    // A copy, never a move: the source keeps what the limit left out.
    event->setDropAction(Qt::CopyAction);
    event->accept();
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
