// The dialog's top-level widget.
#include "platform/qt/dialog_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "platform/qt/file_drop.h"
#include "platform/qt/qt_dialog.h"

namespace zv::qt {

// The dialog's top-level widget, which hands close requests, window state changes and dropped
// files to the QtDialog. The three drag handlers all ask LocalFilesOf, so a drag is accepted by
// the same test that yields the files at the drop. A drag without local files is not accepted
// here.
DialogWindow::DialogWindow(QtDialog& dialog, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), dialog_(dialog) {}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The window manager only asks; what a close means is the dialog's choice.
    event->ignore();
    dialog_.OnCloseRequest();
}

void DialogWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        dialog_.OnWindowStateChange();
    }
}

std::vector<std::string> LocalFilesOf(const QMimeData* mime) {
    std::vector<std::string> files;
    if (mime == nullptr || !mime->hasUrls()) {
        return files;
    }
    // The list's own bytes: QUrl turns a name that is not UTF-8 into another name.
    if (const QByteArray list = mime->data(QStringLiteral("text/uri-list")); !list.isEmpty()) {
        // When the raw list is present its result is final, even if it names no local file; the
        // QUrl loop below serves only data without such a list.
        return LocalFilesOfUriList({list.constData(), static_cast<std::size_t>(list.size())});
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            // Encoded back to the bytes the file system uses, as file names are handled as bytes
            // from here on.
            const QByteArray path = QFile::encodeName(url.toLocalFile());
            files.emplace_back(path.constData(), static_cast<std::size_t>(path.size()));
        }
    }
    return files;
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
    // The list is moved into the dialog, so files must not be read after this call.
    dialog_.OnDrop(std::move(files));
}

}  // namespace zv::qt
