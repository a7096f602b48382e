// The real prompts as the user sees them: the file dialog's filter, the message box's width, the
// keys typed on after either closes.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "platform/dialog.h"
#include "platform/qt/prompts/modal_prompts.h"
#include "platform/qt/windows/type_ahead.h"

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

struct ClosingKey {
    const char* name;
    bool fileDialog;  // else a Yes/No box
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class TypedOn : public testing::TestWithParam<ClosingKey> {};

// The keys come behind the closing key before the prompt has returned, as the window system
// hands them to the window that had the focus when they were typed; what the caller does once
// the prompt has returned comes first, and the keys then reach the owner's focused field.
TEST_P(TypedOn, KeysBehindTheClosingKeyReachTheOwnerAfterWhatItDoes) {
    const ClosingKey& closing = GetParam();
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("chosen.txt"));
    QFile(chosen).open(QIODevice::WriteOnly);
    qt::TypeAhead typeAhead;
    const auto prompts = qt::MakeQtModalPrompts(&typeAhead);
    QWidget owner;
    auto* field = new QLineEdit(&owner);
    owner.show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        if (closing.fileDialog) {
            modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(chosen);
        }
        QWindow* window = modal->windowHandle();
        QTest::keyClick(window, closing.key, closing.modifiers);
        QTest::keyClick(window, Qt::Key_X);
        QTest::keyClick(window, Qt::Key_Y);
    });
    if (closing.fileDialog) {
        qt::FileRequest request;
        request.initialDir = dir.path();
        request.fileMustExist = true;
        EXPECT_EQ(prompts->OpenFile(&owner, request), chosen);
    } else {
        EXPECT_EQ(prompts->MessageBox(&owner, QStringLiteral("Sure?"), QStringLiteral("Asked"),
                                      mb::kYesNo),
                  mb::kIdYes);
    }
    field->setText(QStringLiteral("filled "));
    owner.activateWindow();  // as the window manager does once the prompt has gone
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("filled xy"); }))
        << "the field holds " << field->text().toStdString();
}

// A click made after a key that is held lands after that key, where it was made.
TEST(TypeAhead, AClickMadeWhileKeysAreHeldLandsInItsTurn) {
    qt::TypeAhead typeAhead;
    QWidget owner;
    auto* field = new QLineEdit(&owner);
    auto* button = new QPushButton(QStringLiteral("+"), &owner);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(10, 40, 60, 20);
    owner.resize(200, 100);
    owner.show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    QObject::connect(button, &QPushButton::clicked, field, [field] { field->insert(u"+"_qs); });
    // The events wait while another window has the focus.
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    typeAhead.HoldFor(&owner);
    QTest::keyClick(owner.windowHandle(), Qt::Key_A);
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    QTest::keyClick(owner.windowHandle(), Qt::Key_B);
    owner.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([field] { return field->text() == u"a+b"_qs; }))
        << "the field holds " << field->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, TypedOn,
    testing::Values(ClosingKey{"BoxReturn", false, Qt::Key_Return, Qt::NoModifier},
                    ClosingKey{"BoxMnemonic", false, Qt::Key_Y, Qt::AltModifier},
                    ClosingKey{"FileDialogReturn", true, Qt::Key_Return, Qt::NoModifier}),
    [](const testing::TestParamInfo<ClosingKey>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zv::test
