// The dialog's accessible face: its role, its name and the children a reader walks.
#include "platform/qt/dialogs/dialog_accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>

#include "platform/qt/controls/builtin_controls.h"
#include "platform/qt/controls/dialog_edit.h"
#include "platform/qt/controls/dialog_edit_accessible.h"
#include "platform/qt/dialogs/dialog_window.h"
#include "platform/qt/modules/control_registry.h"

namespace zv::qt {
namespace {

// Gives dialog windows and edits their accessible interfaces and names edits after their labels.
// Once InstallDialogAccessibility has registered the factory, Qt calls it for a widget's interface
// and gets a DialogWindowAccessible or a DialogEditAccessible. The window's interface rebuilds
// ReportedChildren on each query, so its indexes hold only until the children change.
// NameFieldsByLabels is separate: it walks the dialog's controls in order and needs their widgets
// to exist already.
bool IsDecoration(const QObject* object) {
    return object->property(kDecorationProperty).toBool();
}

// A dialog window's child widgets that a reader should stop at, in creation (template) order.
QList<QWidget*> ReportedChildren(const QWidget* window) {
    QList<QWidget*> children;
    for (QObject* object : window->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        // children() also holds objects that are not widgets, and windows owned by this one, which
        // are not part of its content.
        if (widget != nullptr && !widget->isWindow() && !IsDecoration(widget)) {
            children.append(widget);
        }
    }
    return children;
}

class DialogWindowAccessible : public QAccessibleWidget {
  public:
    explicit DialogWindowAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Dialog) {}

    int childCount() const override { return static_cast<int>(ReportedChildren(widget()).size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = ReportedChildren(widget());
        if (index < 0 || index >= children.size()) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        // Gives -1 for an object that ReportedChildren leaves out, such as a decoration.
        return static_cast<int>(ReportedChildren(widget()).indexOf(child->object()));
    }
};

QAccessibleInterface* DialogAccessibleFactory(const QString& className, QObject* object) {
    // Neither DialogWindow nor DialogEdit has a meta-object of its own, so Qt asks under their
    // base classes' names.
    if (className == QLatin1String("QWidget")) {
        auto* window = dynamic_cast<DialogWindow*>(object);
        // A null result lets Qt go on to its other factories, so plain QWidgets keep their usual
        // interface.
        return window != nullptr ? new DialogWindowAccessible(window) : nullptr;
    }
    if (className == QLatin1String("QLineEdit")) {
        auto* edit = dynamic_cast<DialogEdit*>(object);
        return edit != nullptr ? new DialogEditAccessible(edit) : nullptr;
    }
    return nullptr;
}

// What the label shows: template texts mark a mnemonic with "&", which is not read out.
QString ShownText(const DialogControl& control) {
    const QString text = QString::fromUtf8(control.source.text.data(),
                                           static_cast<qsizetype>(control.source.text.size()));
    // "&Name:" is read as "Name:", but a no-prefix static keeps its "&" because it is also drawn.
    return ShowsAmpersands(control.source) ? text : WithoutPrefixes(text);
}

bool IsLabel(const DialogControl& control) {
    if (control.widget == nullptr || control.source.text.empty()) {
        return false;
    }
    if (const auto* label = qobject_cast<const QLabel*>(control.widget.data())) {
        // An icon is a QLabel too, but one with a pixmap; its text must not name a field.
        return label->pixmap().isNull();
    }
    const auto* button = qobject_cast<const QAbstractButton*>(control.widget.data());
    // Check boxes and radio buttons can label the edit after them; a plain push button cannot.
    return button != nullptr && button->isCheckable();
}

}  // namespace

void InstallDialogAccessibility() {
    // Removing first keeps a single entry on repeated calls and puts the factory last in Qt's
    // list, where it is asked first.
    QAccessible::removeFactory(DialogAccessibleFactory);
    QAccessible::installFactory(DialogAccessibleFactory);
}

void NameFieldsByLabels(const std::vector<DialogControl>& controls) {
    const DialogControl* label = nullptr;
    for (const DialogControl& control : controls) {
        if (qobject_cast<QLineEdit*>(control.widget.data()) != nullptr) {
            // A label stays in force until the next one, so two edits after "Size:" both get that
            // name. An edit before the first label is left as it is.
            if (label != nullptr) {
                control.widget->setAccessibleName(ShownText(*label));
            }
        } else if (IsLabel(control)) {
            // Points into controls, which stays unchanged during the loop.
            label = &control;
        }
    }
}

}  // namespace zv::qt
