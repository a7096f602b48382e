// The real modal prompts on Qt widgets.
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

#include "platform/dialog.h"
#include "platform/qt/modal_prompts.h"

namespace zv::qt {
namespace {

// Answers each prompt with a Qt widget that lives on the stack for one call and runs its own event
// loop through exec, so the caller blocks until the user decides. Results are turned into plain
// values before the widget is destroyed: a message box id, a path or a command number. The class
// holds no state between calls.
class QtModalPrompts final : public ModalPrompts {
  public:
    int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                   unsigned style) override {
        QMessageBox box(owner);
        box.setWindowTitle(caption);
        // By default Qt guesses whether a text is rich; a file name containing something like a
        // tag could then be rendered as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        // The error icon wins if the style has bits of both; with neither, the box shows no icon.
        if ((style & mb::kIconHand) != 0) {
            box.setIcon(QMessageBox::Critical);
        } else if ((style & mb::kIconQuestion) != 0) {
            box.setIcon(QMessageBox::Question);
        }
        // The low four bits are one number that selects the buttons, so they are compared as a
        // whole instead of being tested bit by bit.
        if ((style & 0xF) == mb::kYesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            // Escape declines: a question about changing files must never count as a yes.
            box.setEscapeButton(QMessageBox::No);
            // Everything other than an explicit Yes, including closing the box, comes back as No.
            return box.exec() == QMessageBox::Yes ? mb::kIdYes : mb::kIdNo;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return mb::kIdOk;
    }

    std::optional<QString> OpenFile(QWidget* owner, const FileRequest& request) override {
        QFileDialog dialog(owner, request.title, request.initialDir);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile also accepts a typed name that does not exist yet.
        dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
        if (!request.patterns.isEmpty()) {
            // Qt reads the patterns from the parentheses, separated by spaces: Text with *.txt and
            // *.md becomes "Text (*.txt *.md)".
            dialog.setNameFilter(
                QStringLiteral("%1 (%2)").arg(request.filterName, request.patterns.join(u' ')));
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedFiles().constFirst();
    }

    int TrackMenu(QWidget* owner, const std::vector<MenuEntry>& entries, QPoint screen) override {
        QMenu menu(owner);
        for (const MenuEntry& entry : entries) {
            if (entry.separator) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(entry.text);
            action->setData(entry.command);
            // Unchecked items show no box, as a menu's check marks always looked.
            action->setCheckable(entry.checked);
            // An action that is not checkable ignores setChecked, so this has to follow
            // setCheckable.
            action->setChecked(entry.checked);
        }
        const QAction* chosen = menu.exec(screen);
        // A dismissed menu returns null. The command is read here while the menu still owns the
        // action.
        return chosen == nullptr ? 0 : chosen->data().toInt();
    }
};

}  // namespace

std::unique_ptr<ModalPrompts> MakeQtModalPrompts() {
    return std::make_unique<QtModalPrompts>();
}

}  // namespace zv::qt
