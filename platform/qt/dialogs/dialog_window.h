// The top-level widget of a dialog: it hands the window manager's requests to its dialog.
#pragma once

#include <QWidget>

#include "platform/qt/windows/drop_time.h"

namespace zv::qt {

class QtDialog;

class DialogWindow : public QWidget {
  public:
    DialogWindow(QtDialog& dialog, Qt::WindowFlags flags);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QtDialog& dialog_;
    DropTimeWatch dropTimes_;
};

}  // namespace zv::qt
