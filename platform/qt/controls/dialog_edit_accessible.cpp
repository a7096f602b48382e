// The edit control's accessible text.
#include "platform/qt/controls/dialog_edit_accessible.h"

#include "platform/qt/controls/dialog_edit.h"

namespace zv::qt {

// Serves an edit's text, cursor and selection to assistive technology. Reads go straight to the
// line edit behind Edit(), while setting, inserting, replacing or deleting text goes through
// DialogEdit::TakeText, which refuses a disabled or read-only edit, clamps the range and applies
// upper case and the typing limit. Offsets count UTF-16 units, with the end exclusive. No text is
// cached here, so each call answers from the edit as it stands.
DialogEditAccessible::DialogEditAccessible(DialogEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {}

DialogEdit* DialogEditAccessible::Edit() const {
    return static_cast<DialogEdit*>(widget());
}

bool DialogEditAccessible::TakesText() const {
    return Edit()->isEnabled() && !Edit()->isReadOnly();
}

// A field that takes no text offers no editing, so that an assistive technology asking to write
// into it is told that it cannot instead of hearing of a write that never happened.
void* DialogEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return TakesText() ? static_cast<QAccessibleEditableTextInterface*>(this) : nullptr;
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State DialogEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    const bool takesText = TakesText();
    state.editable = takesText;
    state.readOnly = !takesText;
    state.selectableText = true;
    return state;
}

QString DialogEditAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        return Edit()->text();
    }
    return QAccessibleWidget::text(kind);
}

void DialogEditAccessible::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    // The whole text is replaced, so its characters free their room: with a limit of 5, setting
    // "abcdefg" over "abc" leaves "abcde".
    Edit()->TakeText(0, characterCount(), text);
}

void DialogEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex == 0 && Edit()->hasSelectedText()) {
        *startOffset = Edit()->selectionStart();
        *endOffset = Edit()->selectionEnd();
    }
}

int DialogEditAccessible::selectionCount() const {
    return Edit()->hasSelectedText() ? 1 : 0;
}

void DialogEditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void DialogEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        Edit()->deselect();
    }
}

void DialogEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        // Qt wants a length, not an end. Offsets 5 and 2 give -3, which selects characters 2 to 4
        // backwards.
        Edit()->setSelection(startOffset, endOffset - startOffset);
    }
}

int DialogEditAccessible::cursorPosition() const {
    return Edit()->cursorPosition();
}

void DialogEditAccessible::setCursorPosition(int position) {
    Edit()->setCursorPosition(position);
}

QString DialogEditAccessible::text(int startOffset, int endOffset) const {
    if (startOffset < 0 || endOffset < startOffset) {
        return {};
    }
    return Edit()->text().mid(startOffset, endOffset - startOffset);
}

int DialogEditAccessible::characterCount() const {
    return static_cast<int>(Edit()->text().size());
}

QRect DialogEditAccessible::characterRect(int offset) const {
    const QRect local = Edit()->CharacterRect(offset);
    // Accessibility works in screen coordinates. An empty rectangle stays null instead of being
    // moved to a screen position.
    return local.isEmpty() ? QRect() : local.translated(Edit()->mapToGlobal(QPoint(0, 0)));
}

int DialogEditAccessible::offsetAtPoint(const QPoint& point) const {
    return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
}

void DialogEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    Edit()->setCursorPosition(endIndex);
    // The cursor ends at the start of the range, where the line edit keeps it in view; moving it
    // drops any selection.
    Edit()->setCursorPosition(startIndex);
}

QString DialogEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

void DialogEditAccessible::deleteText(int startOffset, int endOffset) {
    Edit()->TakeText(startOffset, endOffset, QString());
}

void DialogEditAccessible::insertText(int offset, const QString& text) {
    // Nothing is replaced, so only free room counts: with a limit of 5, "xy" inserted at 2 in
    // "abcd" gives "abxcd".
    Edit()->TakeText(offset, offset, text);
}

void DialogEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    Edit()->TakeText(startOffset, endOffset, text);
}

}  // namespace zv::qt
