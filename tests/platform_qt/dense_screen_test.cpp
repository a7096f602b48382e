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
#include <QTemporaryDir>
#include <cmath>

#include "controls/bor_check.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_window_system.h"
#include "resources/ids.h"
#include "resources/templates.h"
#include "shell/dialog_look.h"
#include "tests/platform_qt/scripted_prompts.h"

namespace zv::test {
namespace {

struct Case {
    const char* name;
    const DialogTemplate& dialog;
    int icon;
};
const Case kDialogs[] = {
    {"intro", kIntroTemplate, ids::kIconTopLeft},
    {"About", kAboutTemplate, ids::kIconTopRight},
    {"main", kMainTemplate, ids::kIconBottomLeft},
};

constexpr int kTile = 32;                        // pixels, at any ratio
constexpr QSize kEmblem(50, 37);                 // pixels
constexpr QRgb kGrey = qRgb(192, 192, 192);      // the dialogs' background

class DenseScreen : public testing::Test {
  protected:
    void SetUp() override {
        ratio = qApp->devicePixelRatio();
        if (ratio == 1.0) {
            GTEST_SKIP() << "for a scaled screen: QT_SCALE_FACTOR is not set";
        }
        platform = std::make_unique<qt::QtWindowSystem>(
            std::make_unique<ScriptedPrompts>(), std::filesystem::path(runtime.path().toStdString()),
            QStringList{QStringLiteral(ZV_MODULE_DIR)});
        ASSERT_GE(platform->LoadLibrary("BWCC.DLL"), 32U);
    }
    void TearDown() override {
        platform.reset();
        QApplication::processEvents();
    }

    qt::QtDialog* Show(const Case& c) {
        const int icon = c.icon;
        Dialog* shown =
            platform->CreateDialog(c.dialog, nullptr, [icon](Dialog& d, const Message& m) {
                if (m.kind == Message::Kind::CtlColour) {
                    return ColourAnswer(m);
                }
                if (m.kind == Message::Kind::InitDialog) {
                    ApplyDialogLook(d, icon);
                    return Answer::Handled();
                }
                return Answer::NotHandled();
            });
        QApplication::processEvents();
        return platform->AsQtDialog(shown);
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

    QTemporaryDir runtime;
    std::unique_ptr<qt::QtWindowSystem> platform;
    qreal ratio = 1.0;
};

// The tiles meet where the emblem is cut, with no seam of grey and no pixel drawn twice, and the
// picture is the double-size one, not the small one blown up.
TEST_F(DenseScreen, EmblemTilesJoinIntoOneSharpPicture) {
    const QImage expected = ExpectedEmblem();
    for (const Case& c : kDialogs) {
        SCOPED_TRACE(c.name);
        qt::QtDialog* dialog = Show(c);
        ASSERT_NE(dialog, nullptr);
        const QImage shot = dialog->Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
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
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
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

// What a control shows of its text, laid out in its font as it paints it, fits the place it has.
void ExpectTextFits(const qt::DialogControl& control) {
    QWidget* widget = control.widget;
    const QFontMetricsF metrics(widget->font(), widget);
    const QString text =
        qobject_cast<QAbstractButton*>(widget) != nullptr
            ? qobject_cast<QAbstractButton*>(widget)->text()
            : qobject_cast<QLabel*>(widget)->text();
    QRectF room;
    int flags = Qt::TextShowMnemonic;
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    } else if (control.source.className == "BorCheck") {
        constexpr int kBeside = controls::BorCheck::kBoxSize + controls::BorCheck::kTextGap;
        room = QRectF(kBeside, 0, widget->width() - kBeside, widget->height());
    } else {
        room = qobject_cast<QLabel*>(widget)->contentsRect();
        flags = Qt::TextWordWrap;
    }
    const QRectF needed = metrics.boundingRect(room, flags, text);
    EXPECT_LE(needed.width(), room.width()) << control.id << " \"" << text.toStdString() << "\"";
    EXPECT_LE(needed.height(), room.height()) << control.id << " \"" << text.toStdString() << "\"";
}

TEST_F(DenseScreen, NoTextIsClipped) {
    for (const Case& c : kDialogs) {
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
                ExpectTextFits(control);
                ++texts;
            }
        }
        EXPECT_GT(texts, 3) << "the dialog's texts were found";
        dialog->Destroy();
    }
}

}  // namespace
}  // namespace zv::test
