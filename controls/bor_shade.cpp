// BorShade's drawing.
#include "controls/bor_shade.h"

#include <QPainter>

#include "platform/dialog_template.h"
#include "platform/qt/modules/control_registry.h"

namespace zv::controls {
namespace {

const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);

// A one-pixel bevel: first colour on the top and left edges, second on the bottom and right.
void Bevel(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

BorShade::BorShade(QWidget* parent, std::uint32_t style) : QWidget(parent), style_(style) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProperty(qt::kDecorationProperty, true);
    // A frame stands over the controls it surrounds (the emblem's icons among them), so the
    // dialog's brush must never fill it: only its lines are drawn.
    setAttribute(Qt::WA_NoSystemBackground);
}

void BorShade::PaintGroup(QPainter& painter, bool raised) const {
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    if (raised) {
        Bevel(painter, outer, kHighlight, kShadow);
        Bevel(painter, outer.adjusted(1, 1, -1, -1), kHighlight, kShadow);
    } else {
        Bevel(painter, outer, kShadow, kHighlight);
        Bevel(painter, outer.adjusted(1, 1, -1, -1), kShadow, kHighlight);
    }
}

void BorShade::PaintDip(QPainter& painter) const {
    // A groove: shadow above highlight, centred in the control's height.
    const int y = std::max(0, height() / 2 - 1);
    painter.setPen(kShadow);
    painter.drawLine(0, y, width() - 1, y);
    painter.setPen(kHighlight);
    painter.drawLine(0, y + 1, width() - 1, y + 1);
}

void BorShade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    switch (style_ & shade::kKindMask) {
        case shade::kRecessedGroup:
            PaintGroup(painter, false);
            break;
        case shade::kRaisedGroup:
            PaintGroup(painter, true);
            break;
        case shade::kHorizontalDip:
            PaintDip(painter);
            break;
        default:
            return;
    }
    if ((style_ & shade::kCaption) != 0 && !caption_.isEmpty()) {
        // The caption sits on the top edge, over a gap cut in the frame.
        const QRect textRect = painter.fontMetrics().boundingRect(caption_).translated(8, 0);
        const QRect gap(textRect.left() - 2, 0, textRect.width() + 4,
                        painter.fontMetrics().height());
        painter.fillRect(gap, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(gap, Qt::AlignCenter, caption_);
    }
}

}  // namespace zv::controls
