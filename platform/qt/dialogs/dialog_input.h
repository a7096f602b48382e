// The dialog manager's keyboard and mouse handling, and the colours asked before each control
// draws.
#pragma once

#include <QObject>
#include <map>

#include "platform/dialog.h"

class QKeyEvent;
class QPoint;
class QRect;
class QWidget;

namespace zv::qt {

class QtDialog;

// Installed on the dialog window and on each of its controls, so it sees their keys first:
// Tab and Shift+Tab walk the tab stops in template order, the arrow keys go round the template's
// group outside an edit, Enter presses the default button (the focused push button when one has
// the focus, which is then drawn as the default), Escape sends command 2 and closes nothing, a
// mnemonic letter with Alt, or alone outside an edit, presses its control. A right click reaches
// the dialog only where the dialog itself gets it.
class DialogEventFilter : public QObject {
  public:
    explicit DialogEventFilter(QtDialog& dialog) : dialog_(dialog) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool OnKey(QWidget* target, const QKeyEvent& key);
    bool OnWindowMouse(const QEvent& event);
    QWidget* ControlAt(QPoint client) const;
    bool IsControl(const QWidget* widget) const;
    bool PassesClicksToDialog(const QWidget* target) const;
    bool OnMnemonic(QWidget* target, const QKeyEvent& key);
    void MoveFocus(bool forward);
    void MoveInGroup(const QWidget* from, bool forward);
    void MoveDefaultWithFocus(QWidget* focused);
    void PressEnter();
    void ApplyColours(QWidget* widget, const QRect& area);
    Answer AskColours(int id, DeviceContext& dc);

    // What the procedure last answered to each control's (0: the dialog's) colour question.
    struct ColourAnswer {
        Answer answer;
        DeviceContext dc;
    };
    QtDialog& dialog_;
    std::map<int, ColourAnswer> colours_;
};

}  // namespace zv::qt
