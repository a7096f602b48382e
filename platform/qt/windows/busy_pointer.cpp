// The busy pointer, set as Qt's application-wide override cursor.
#include "platform/qt/windows/busy_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace zv::qt {

BusyPointer::~BusyPointer() {
    if (Shown()) {
        Apply(false);
    }
}

// Qt's X11 backend sends a window's new cursor to the display at once, without waiting for
// the event loop, which the run that follows lets run only between its turns.
void BusyPointer::Apply(bool busy) {
    if (qGuiApp == nullptr) {
        return;
    }
    if (busy) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

void BusyPointer::Begin() {
    if (depth_++ == 0 && !lifted_) {
        Apply(true);
    }
}

void BusyPointer::End() {
    if (depth_ == 0) {
        return;
    }
    if (--depth_ == 0 && !lifted_) {
        Apply(false);
    }
}

BusyPointer::Lift::Lift(BusyPointer& pointer) : pointer_(pointer) {
    if (pointer_.Shown()) {
        pointer_.Apply(false);
        pointer_.lifted_ = true;
        lifted_ = true;
    }
}

BusyPointer::Lift::~Lift() {
    if (!lifted_) {
        return;
    }
    pointer_.lifted_ = false;
    if (pointer_.depth_ > 0) {
        pointer_.Apply(true);
    }
}

}  // namespace zv::qt
