// The control classes built into the dialog manager: "button", "edit" and "static".
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QString>
#include <QStyleOptionButton>
#include <QWidget>
#include <string_view>

#include "platform/dialog_template.h"

namespace zv::qt {

bool IsBuiltinClass(std::string_view className);
// nullptr when the class is not built in.
QWidget* CreateBuiltinControl(QWidget* parent, const ControlTemplate& control);

// Sets a control's text as the template gives it: "&" marks a mnemonic on buttons and on
// statics without the no-prefix style, "&&" is one ampersand.
void SetControlText(QWidget* control, std::string_view text);
QString ControlText(const QWidget* control);

// A template text as shown: "&x" shows x, "&&" shows "&".
QString WithoutPrefixes(const QString& text);
// Whether a control shows its template text's "&" as itself: a static with the no-prefix style.
bool ShowsAmpersands(const ControlTemplate& control);

// The mnemonic letter of a template text, upper-cased; 0 when it has none.
QChar MnemonicOf(std::string_view text);

// A check box whose state only the program sets: a click reports itself and changes nothing.
class ProgramCheckedBox : public QAbstractButton {
  public:
    explicit ProgramCheckedBox(QWidget* parent);
    QSize sizeHint() const override;

  protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
};

// A push button: the default one is drawn with a heavy border, and the focused one shows a dotted
// focus mark around its label whether the focus came by keyboard or not. Which button is the
// default is the dialog manager's choice.
class DialogPushButton : public QPushButton {
  public:
    static constexpr int kHeavyBorder = 2;
    // The focus mark stays this far inside the button's edge.
    static constexpr int kFocusInset = kHeavyBorder + 2;

    explicit DialogPushButton(QWidget* parent) : QPushButton(parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void PaintFocusMark(QPainter& painter, const QStyleOptionButton& option) const;
};

}  // namespace zv::qt
