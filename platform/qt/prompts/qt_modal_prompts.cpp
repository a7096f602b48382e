// The real modal prompts on Qt widgets.
#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QShortcutEvent>

#include "platform/dialog.h"
#include "platform/qt/prompts/modal_prompts.h"
#include "platform/qt/windows/type_ahead.h"
#include "platform/qt/windows/window_hints.h"

namespace zv::qt {
namespace {

// A title bar holds the window manager's icon and three buttons besides the caption, each
// about as wide as the bar is high.
constexpr int kTitleBarItems = 4;
constexpr int kTitleBarPadding = 8;

// The window manager cuts a caption that is wider than the box's title bar: the box is made
// wide enough for the whole caption in a bold title font.
void WidenForCaption(QMessageBox& box, const QString& caption) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance(caption) + kTitleBarItems * (metrics.height() + kTitleBarPadding);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

// Qt's buttons answer their mnemonic with a click animated over a tenth of a second, during
// which the keys typed after the mnemonic still reach the dialog: the mnemonic clicks at once,
// as a dialog's mnemonic always has.
class ClickAtOnce final : public QObject {
  public:
    explicit ClickAtOnce(QWidget* dialog) : QObject(dialog) {
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            button->installEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || event->type() != QEvent::Shortcut ||
            static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            return false;
        }
        button->click();
        return true;
    }
};

// The file dialog tells of its close before it hides.
class FileDialog final : public QFileDialog {
  public:
    FileDialog(QWidget* owner, const FileRequest& request, TypeAhead* typeAhead)
        : QFileDialog(owner, request.title, request.initialDir), typeAhead_(typeAhead) {}

  protected:
    void done(int result) override {
        if (typeAhead_ != nullptr) {
            typeAhead_->ModalClosing(this, parentWidget());
        }
        QFileDialog::done(result);
    }

  private:
    TypeAhead* typeAhead_;
};

class QtModalPrompts final : public ModalPrompts {
  public:
    explicit QtModalPrompts(TypeAhead* typeAhead) : typeAhead_(typeAhead) {}

    int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                   unsigned style) override {
        QMessageBox box(owner);
        if (typeAhead_ != nullptr) {
            // A button's click closes the box right after this.
            QObject::connect(&box, &QMessageBox::buttonClicked, &box,
                             [this, &box, owner] { typeAhead_->ModalClosing(&box, owner); });
        }
        box.setWindowTitle(caption);
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        WidenForCaption(box, caption);
        // Minimised, a box would take its owner along and leave nothing on the screen.
        KeepFromMinimizing(&box, {.close = true});
        if ((style & mb::kIconHand) != 0) {
            box.setIcon(QMessageBox::Critical);
        } else if ((style & mb::kIconQuestion) != 0) {
            box.setIcon(QMessageBox::Question);
        }
        if ((style & 0xF) == mb::kYesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            // Escape declines: a question about changing files must never count as a yes.
            box.setEscapeButton(QMessageBox::No);
            new ClickAtOnce(&box);
            return box.exec() == QMessageBox::Yes ? mb::kIdYes : mb::kIdNo;
        }
        box.setStandardButtons(QMessageBox::Ok);
        new ClickAtOnce(&box);
        box.exec();
        return mb::kIdOk;
    }

    std::optional<QString> OpenFile(QWidget* owner, const FileRequest& request) override {
        FileDialog dialog(owner, request, typeAhead_);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        KeepFromMinimizing(&dialog, {.resize = true, .maximize = true, .close = true});
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
        if (!request.patterns.isEmpty()) {
            // The description reads as it stands; the patterns go in a last pair of
            // parentheses, which the dialog uses and does not show.
            dialog.setOption(QFileDialog::HideNameFilterDetails);
            dialog.setNameFilter(
                QStringLiteral("%1 (%2)").arg(request.filterName, request.patterns.join(u' ')));
        }
        new ClickAtOnce(&dialog);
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
            action->setChecked(entry.checked);
        }
        const QAction* chosen = menu.exec(screen);
        return chosen == nullptr ? 0 : chosen->data().toInt();
    }

  private:
    TypeAhead* typeAhead_;
};

}  // namespace

std::unique_ptr<ModalPrompts> MakeQtModalPrompts(TypeAhead* typeAhead) {
    return std::make_unique<QtModalPrompts>(typeAhead);
}

}  // namespace zv::qt
