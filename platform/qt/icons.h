// The program's icon resources, by number.
#pragma once

#include <QPixmap>

namespace zv::qt {

// The 32 x 32 icon numbered number, or a null pixmap when the program has no such icon.
QPixmap IconPixmap(int number);

}  // namespace zv::qt
