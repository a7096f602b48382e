// The yardstick for start-up: a bare Qt dialog with the main dialog's kinds of controls.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Builds a small dialog of a label, two check boxes, two edit fields and two buttons in a
// two-column grid, then runs it until it closes. The dialog owns the layout and controls and
// deletes them; it is declared after the application, so it is destroyed first.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Minimal dialog"));
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("A label"), &dialog), 0, 0, 1, 2);
    layout->addWidget(new QCheckBox(QStringLiteral("First"), &dialog), 1, 0);
    layout->addWidget(new QCheckBox(QStringLiteral("Second"), &dialog), 1, 1);
    layout->addWidget(new QLineEdit(&dialog), 2, 0);
    layout->addWidget(new QLineEdit(&dialog), 2, 1);
    layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog), 3, 0);
    layout->addWidget(new QPushButton(QStringLiteral("Exit"), &dialog), 3, 1);
    return dialog.exec();
}
