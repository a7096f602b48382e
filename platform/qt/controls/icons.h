// The program's icon resources, by number: 32 x 32 bitmaps, each also drawn at twice the size.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>

namespace zv::qt {

// The icon numbered number for a screen of devicePixelRatio device pixels to a pixel, 32 x 32
// pixels in size: the bitmap itself up to 1, the double-size picture from 2, and that picture
// scaled to the screen's pixels in between. A null pixmap when the program has no such icon.
QPixmap IconPixmap(int number, qreal devicePixelRatio = 1.0);

// An icon control. It paints its icon as drawn for the screen it is on, so that the tiles of the
// emblem stay sharp and still meet on a dense screen; pixmap() keeps the 32 x 32 bitmap.
class IconLabel : public QLabel {
  public:
    IconLabel(QWidget* parent, int number);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int number_;
    QPixmap drawn_;  // for the ratio below
    qreal drawnFor_ = 0.0;
};

}  // namespace zv::qt
