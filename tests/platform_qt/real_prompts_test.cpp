// The real prompts as the user sees them: the file dialog's filter and the message box's width.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "platform/dialog.h"
#include "platform/qt/prompts/modal_prompts.h"

namespace zv::test {
namespace {

// Runs look on the modal window once it is up, then closes it.
void WhenModalIsUp(const std::function<void(QWidget&)>& look) {
    QTimer::singleShot(0, [look] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        look(*modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    });
}

TEST(RealPrompts, FileDialogFilterReadsAsGivenAndListsEveryName) {
    QTemporaryDir dir;
    const auto prompts = qt::MakeQtModalPrompts();
    qt::FileRequest request;
    request.initialDir = dir.path();
    request.title = QStringLiteral("Choose");
    request.filterName = QStringLiteral("All Files (*.*)");
    request.patterns = {QStringLiteral("*")};
    std::string shown;
    QStringList used;
    WhenModalIsUp([&](QWidget& modal) {
        const auto* types = modal.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        shown = types->currentText().toStdString();
        used = modal.findChild<QFileSystemModel*>()->nameFilters();
    });
    EXPECT_FALSE(prompts->OpenFile(nullptr, request).has_value());
    EXPECT_EQ(shown, "All Files (*.*)") << "no pattern appended";
    EXPECT_EQ(used.join(u' ').toStdString(), "*") << "names without a dot are listed too";
}

TEST(RealPrompts, MessageBoxIsWideEnoughForItsWholeCaption) {
    const QString caption = QStringLiteral("Directory Modification Complete");
    const auto prompts = qt::MakeQtModalPrompts();
    int width = 0;
    WhenModalIsUp([&](QWidget& modal) { width = modal.width(); });
    EXPECT_EQ(prompts->MessageBox(nullptr, QStringLiteral("Total number of files re-stamped = 3"),
                                  caption, mb::kOk),
              mb::kIdOk);
    // A title bar: the caption in a bold title font, an icon and three buttons as wide as the
    // bar is high.
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    const QFontMetrics metrics(title);
    EXPECT_GE(width, metrics.horizontalAdvance(caption) + 4 * metrics.height());
}

}  // namespace
}  // namespace zv::test
