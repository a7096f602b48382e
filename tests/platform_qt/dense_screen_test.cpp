// The program's three dialogs on a dense screen. CTest runs this suite with QT_SCALE_FACTOR at 1.5
// and at 2: the emblem comes out of its four tiles as one sharp picture, and every text fits.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

#include "controls/bor_check.h"
#include "platform/qt/controls/icons.h"
#include "tests/platform_qt/program_dialogs.h"

namespace zv::test {
namespace {

constexpr int kTile = 32;                    // pixels, at any ratio
constexpr QSize kEmblem(50, 37);             // pixels
constexpr QRgb kGrey = qRgb(192, 192, 192);  // the dialogs' background

class DenseScreen : public ProgramDialogsTest {
  protected:
    void SetUp() override {
        ratio = qApp->devicePixelRatio();
        if (ratio == 1.0) {
            GTEST_SKIP() << "for a scaled screen: QT_SCALE_FACTOR is not set";
        }
        ProgramDialogsTest::SetUp();
    }

    qt::QtDialog* Show(const ProgramDialog& c) {
        qt::QtDialog* shown = CreateProgramDialog(c.dialog, c.proc);
        QApplication::processEvents();
        return shown;
    }

    // The emblem as the dialogs should show it at this ratio: the double-size picture over the
    // grey, scaled as a whole, in device pixels.
    QImage ExpectedEmblem() const {
        QImage twice(2 * 2 * kTile, 2 * 2 * kTile, QImage::Format_ARGB32_Premultiplied);
        twice.fill(Qt::transparent);
        QPainter painter(&twice);
        painter.setClipRect(QRect(QPoint(0, 0), 2 * kEmblem));
        for (int id : {1201, 1202, 1203, 1204}) {
            const QPoint at((id - 1201) % 2 * 2 * kTile, (id - 1201) / 2 * 2 * kTile);
            QImage tile = qt::IconPixmap(id, 2.0).toImage();
            tile.setDevicePixelRatio(1.0);
            painter.drawImage(at, tile);
        }
        painter.end();
        const int side = static_cast<int>(std::lround(2 * kTile * ratio));
        QImage expected(side, side, QImage::Format_RGB32);
        expected.fill(kGrey);
        QPainter(&expected).drawImage(
            0, 0, twice.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return expected;
    }

    qreal ratio = 1.0;
};

// The tiles meet where the emblem is cut, with no seam of grey and no pixel drawn twice, and the
// picture is the double-size one, not the small one blown up.
TEST_F(DenseScreen, EmblemTilesJoinIntoOneSharpPicture) {
    const QImage expected = ExpectedEmblem();
    for (const ProgramDialog& c : kProgramDialogs) {
        SCOPED_TRACE(c.name);
        qt::QtDialog* dialog = Show(c);
        ASSERT_NE(dialog, nullptr);
        const QImage shot =
            dialog->Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint origin = dialog->ControlWidget(1201)->mapTo(dialog->Window(), QPoint(0, 0));
        const QPoint at(static_cast<int>(std::lround(origin.x() * ratio)),
                        static_cast<int>(std::lround(origin.y() * ratio)));
        const int width = static_cast<int>(std::floor(kEmblem.width() * ratio));
        const int height = static_cast<int>(std::floor(kEmblem.height() * ratio));
        int worst = 0;
        QPoint worstAt;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb a = shot.pixel(at + QPoint(x, y));
                const QRgb b = expected.pixel(x, y);
                const int d =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
                if (d > worst) {
                    worst = d;
                    worstAt = QPoint(x, y);
                }
            }
        }
        EXPECT_LE(worst, 4) << "emblem pixel " << worstAt.x() << "," << worstAt.y();
        dialog->Destroy();
    }
}

// Where a control lays out its text, with the flags it draws it with.
struct TextRoom {
    QString text;
    QRectF room;
    int flags;
};

TextRoom RoomOf(const qt::DialogControl& control) {
    QWidget* widget = control.widget;
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return {button->text(),
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button),
                Qt::AlignCenter | Qt::TextShowMnemonic};
    }
    if (control.source.className == "BorCheck") {
        constexpr int kBeside = controls::BorCheck::kBoxSize + controls::BorCheck::kTextGap;
        return {qobject_cast<QAbstractButton*>(widget)->text(),
                QRectF(kBeside, 0, widget->width() - kBeside, widget->height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic};
    }
    auto* label = qobject_cast<QLabel*>(widget);
    return {label->text(), label->contentsRect(),
            static_cast<int>(label->alignment()) | Qt::TextWordWrap};
}

// The device pixels that the text's glyphs cover when drawn into its room at this pixel ratio,
// without clipping, relative to the room's top left corner. Pixels less than half covered are
// the glyphs' smoothed fringe, which may fall outside.
QRect InkOf(const QFont& font, const TextRoom& text, qreal ratio) {
    constexpr int kMargin = 40;
    constexpr int kInked = 128;
    const QRectF room = text.room.translated(-text.room.topLeft() + QPointF(kMargin, kMargin));
    QImage canvas(((room.size() + QSizeF(2 * kMargin, 2 * kMargin)) * ratio).toSize(),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(room, text.flags | Qt::TextDontClip, text.text);
    painter.end();
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(canvas.pixel(x, y)) >= kInked) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    const int shift = static_cast<int>(std::lround(kMargin * ratio));
    return ink.translated(-shift, -shift);
}

// What a control shows of its text fits the place it has: laid out in its font, and as its
// glyphs cover the screen's pixels at this ratio.
void ExpectTextFits(const qt::DialogControl& control, qreal ratio) {
    const TextRoom text = RoomOf(control);
    const std::string what = std::to_string(control.id) + " \"" + text.text.toStdString() + "\"";
    const QRectF laidOut = QFontMetricsF(control.widget->font(), control.widget)
                               .boundingRect(text.room, text.flags, text.text);
    EXPECT_LE(laidOut.width(), text.room.width()) << what;
    EXPECT_LE(laidOut.height(), text.room.height()) << what;
    const QRect ink = InkOf(control.widget->font(), text, ratio);
    const QRect room(QPoint(0, 0), (text.room.size() * ratio).toSize());
    EXPECT_TRUE(room.contains(ink))
        << what << ": glyphs cover " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
        << ink.height() << " of " << room.width() << "x" << room.height();
}

TEST_F(DenseScreen, NoTextIsClipped) {
    for (const ProgramDialog& c : kProgramDialogs) {
        SCOPED_TRACE(c.name);
        qt::QtDialog* dialog = Show(c);
        ASSERT_NE(dialog, nullptr);
        int texts = 0;
        for (const qt::DialogControl& control : dialog->Controls()) {
            const bool shows = control.source.className == "button" ||
                               control.source.className == "BorCheck" ||
                               (control.source.className == "static" &&
                                dynamic_cast<qt::IconLabel*>(control.widget.data()) == nullptr);
            if (shows && control.widget != nullptr && !control.source.text.empty()) {
                ExpectTextFits(control, ratio);
                ++texts;
            }
        }
        EXPECT_GT(texts, 3) << "the dialog's texts were found";
        dialog->Destroy();
    }
}

}  // namespace
}  // namespace zv::test
