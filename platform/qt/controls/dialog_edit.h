// The edit control of the dialog manager: centred and upper-case styles, a typing limit, focus
// news.
#pragma once

#include <QLineEdit>
#include <functional>

namespace zv::qt {

// Upper case and the typing limit act on all text the user brings in (typing, a paste from the
// clipboard or the selection, a drop, an input method, an assistive technology) and on nothing
// else: text the program sets is shown as given, so a limited field can still show a longer saved
// text. The edit has no menu of its own; files dropped on it belong to the dialog.
class DialogEdit : public QLineEdit {
  public:
    DialogEdit(QWidget* parent, bool upperCase);

    void SetTypingLimit(int maxChars) { typingLimit_ = maxChars; }
    int TypingLimit() const { return typingLimit_; }
    // Text that an assistive technology puts in place of the characters from start to end, taken
    // as a paste there would be; false when the edit takes no text from the user at all.
    bool TakeText(int start, int end, const QString& text);
    // Where the character at offset is drawn, in the edit's coordinates; empty past the end.
    QRect CharacterRect(int offset) const;
    // Called with notify::kSetFocus after the edit has taken the focus (and Qt has selected its
    // text on a Tab), and with notify::kKillFocus before it gives the focus up (while its
    // selection still stands).
    void SetFocusNotifier(std::function<void(int code)> notifier) {
        notifier_ = std::move(notifier);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void InsertTyped(QString text);
    void InsertPasted(QString text);
    bool TakesTextDrop(const QDropEvent& event) const;

    bool upperCase_;
    int typingLimit_ = 0;  // 0: no limit beyond Qt's own
    std::function<void(int)> notifier_;
};

}  // namespace zv::qt
