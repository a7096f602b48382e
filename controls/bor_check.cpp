// BorCheck's drawing.
#include "controls/bor_check.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace zv::controls {
namespace {

// Paints a check box by hand: a sunken box at the left, the tick when checked, the text beside it
// and a focus frame around the text. paintEvent places the parts and leaves the box to PaintBox.
// sizeHint adds up the same box size and gap, so a change to the layout must be made in both.
const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);
const QColor kDarkShadow(0, 0, 0);
const QColor kLight(223, 223, 223);

}  // namespace

// Without setCheckable, setChecked would have no effect and the tick would never show.
BorCheck::BorCheck(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
}

QSize BorCheck::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    // A text of 40 by 16 pixels asks for 13 + 5 + 40 + 2 = 60 by 16 + 2 = 18. The spare width
    // leaves room for the focus frame, which is a pixel wider than the text on each side.
    return {kBoxSize + kTextGap + text.width() + 2, std::max(kBoxSize, text.height()) + 2};
}

void BorCheck::PaintBox(QPainter& painter, const QRect& box) const {
    // Two bevels, sunken: shadow over highlight outside, dark shadow over light inside.
    const QRect outer = box.adjusted(0, 0, -1, -1);
    painter.setPen(kShadow);
    painter.drawLine(outer.topLeft(), outer.topRight());
    painter.drawLine(outer.topLeft(), outer.bottomLeft());
    painter.setPen(kHighlight);
    // Drawn after the shadow, so the two corners the lines share take the highlight colour.
    painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    painter.drawLine(outer.topRight(), outer.bottomRight());
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    painter.setPen(kDarkShadow);
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(kLight);
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
    const QRect well = inner.adjusted(1, 1, -1, -1);
    // The well darkens while the button is held down, the one sign of a press, as a click leaves
    // the tick alone.
    painter.fillRect(well.x(), well.y(), well.width() + 1, well.height() + 1,
                     isDown() ? kLight : kHighlight);
    if (isChecked()) {
        QPen tick(palette().color(QPalette::WindowText), 2);
        tick.setCapStyle(Qt::FlatCap);
        painter.setPen(tick);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // For a box at the origin the well spans 2 to 9 both ways, which puts the tick's points at
        // (3.5, 5.5), (5.36, 8) and (8.5, 3.5).
        const QPointF a(well.left() + 1.5, well.center().y() + 0.5);
        const QPointF b(well.left() + well.width() * 0.42, well.bottom() - 1.0);
        const QPointF c(well.right() - 0.5, well.top() + 1.5);
        painter.drawPolyline(QList<QPointF>{a, b, c});
        // The text and focus frame are drawn with the same painter, so smoothing is kept to the
        // tick.
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

void BorCheck::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int top = (height() - kBoxSize) / 2;
    // Centres the box, but in a widget lower than the box keeps its top edge in view: height 10
    // gives top = -1, raised to 0.
    PaintBox(painter, QRect(0, std::max(top, 0), kBoxSize, kBoxSize));

    const QRect textArea(kBoxSize + kTextGap, 0, width() - kBoxSize - kTextGap, height());
    painter.setPen(palette().color(QPalette::WindowText));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    painter.drawText(textArea, flags, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Measures with the flags used for drawing, so the frame hugs the text itself; the
        // intersection below keeps it inside the widget.
        const QRect used = painter.boundingRect(textArea, flags, text());
        focus.rect = used.adjusted(-1, 0, 1, 0) & rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

}  // namespace zv::controls
