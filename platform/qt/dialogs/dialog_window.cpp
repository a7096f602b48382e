// The dialog's top-level widget.
#include "platform/qt/dialogs/dialog_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <string>
#include <vector>

#include "platform/qt/dialogs/qt_dialog.h"
#include "platform/qt/windows/file_drop.h"

namespace zv::qt {

// Takes the window system's events for a dialog's top-level widget and passes close requests,
// state changes and dropped files to the QtDialog it refers to, which must outlive it. It has no
// parent widget, so whoever creates it owns it. A drag is accepted only while its data holds local
// files, and the drop reads the list afresh.
DialogWindow::DialogWindow(QtDialog& dialog, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), dialog_(dialog), dropTimes_(*this) {}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The window manager only asks; what a close means is the dialog's choice.
    event->ignore();
    // The event is settled before this call, which can run the dialog procedure.
    dialog_.OnCloseRequest();
}

void DialogWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        dialog_.OnWindowStateChange();
    }
}

void DialogWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFilesOf(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void DialogWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalFilesOf(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void DialogWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> files = LocalFilesOf(event->mimeData());
    if (files.empty()) {
        return;
    }
    event->acceptProposedAction();
    dialog_.OnDrop(std::move(files), dropTimes_.Latest());
}

}  // namespace zv::qt
