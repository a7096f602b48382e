// The program's own dialogs, with their real procedures, drawn on the offscreen platform: the
// emblem, the focus mark from the first moment and the default button's heavy border.
#include <QTest>

#include "platform/qt/icons.h"
#include "resources/ids.h"
#include "tests/platform_qt/program_dialogs.h"

namespace zv::test {
namespace {

const QRgb kGrey = qRgb(192, 192, 192);
const QRgb kBlack = qRgb(0, 0, 0);

class RealDialogs : public ProgramDialogsTest {
  protected:
    qt::QtDialog* Open(const DialogTemplate& dialog, ProcOf proc) {
        qt::QtDialog* shown = CreateProgramDialog(dialog, proc);
        if (shown != nullptr) {
            shown->Window()->show();
            shown->Window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(shown->Window()));
        }
        return shown;
    }

    // The dialog as the screen shows it, one image pixel per window pixel.
    static QImage Shot(const qt::QtDialog& dialog) {
        QApplication::processEvents();
        QImage shot = dialog.Window()->grab().toImage();
        return shot.scaled(dialog.Window()->size()).convertToFormat(QImage::Format_RGB32);
    }

    static QImage ControlShot(const qt::QtDialog& dialog, int id) {
        return Shot(dialog).copy(dialog.ControlWidget(id)->geometry());
    }
};

// The share of the emblem's opaque pixels that the dialog shows as something else than the
// grey background.
double EmblemShown(const qt::QtDialog& dialog, const QImage& shot) {
    int opaque = 0;
    int shown = 0;
    for (int id :
         {ids::kIconTopLeft, ids::kIconTopRight, ids::kIconBottomLeft, ids::kIconBottomRight}) {
        const QWidget* tile = dialog.ControlWidget(id);
        const QImage icon = qt::IconPixmap(id).toImage().scaled(tile->size());
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                if (qAlpha(icon.pixel(x, y)) == 255) {
                    ++opaque;
                    shown += shot.pixel(tile->pos() + QPoint(x, y)) != kGrey ? 1 : 0;
                }
            }
        }
    }
    return opaque == 0 ? 0.0 : static_cast<double>(shown) / opaque;
}

// The share of black pixels on the outer rings of a control's rectangle.
double BlackOnRings(const QImage& control, int rings) {
    int all = 0;
    int black = 0;
    for (int y = 0; y < control.height(); ++y) {
        for (int x = 0; x < control.width(); ++x) {
            const int edge = std::min({x, y, control.width() - 1 - x, control.height() - 1 - y});
            if (edge < rings) {
                ++all;
                black += control.pixel(x, y) == kBlack ? 1 : 0;
            }
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(black) / all;
}

TEST_F(RealDialogs, EmblemShowsInAllThreeDialogs) {
    for (const ProgramDialog& c : kProgramDialogs) {
        qt::QtDialog* shown = Open(c.dialog, c.proc);
        ASSERT_NE(shown, nullptr);
        // Frames surround the emblem in the About dialog: they are lines, never a fill.
        EXPECT_GT(EmblemShown(*shown, Shot(*shown)), 0.95) << "dialog " << c.name;
        shown->Destroy();
    }
}

TEST_F(RealDialogs, FocusedCheckBoxShowsItsMarkFromStartUpAndAfterARefusedRestamp) {
    qt::QtDialog* main = Open(kMainTemplate, MainDialog);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->FocusedControl(), ids::kFileCheckBox);
    const QImage focused = ControlShot(*main, ids::kFileCheckBox);
    main->SetFocus(ids::kNewDateCheckBox);
    const QImage unfocused = ControlShot(*main, ids::kFileCheckBox);
    EXPECT_TRUE(focused != unfocused) << "no focus mark before any key was pressed";

    // An empty target is refused, and the focus goes back to the File check box.
    QTest::mouseClick(main->ControlWidget(ids::kRestampButton), Qt::LeftButton);
    ASSERT_EQ(main->FocusedControl(), ids::kFileCheckBox);
    EXPECT_TRUE(ControlShot(*main, ids::kFileCheckBox) == focused);
}

TEST_F(RealDialogs, DefaultButtonHasTheHeavyBorderAndAFocusedOneOnlyItsMark) {
    qt::QtDialog* main = Open(kMainTemplate, MainDialog);
    ASSERT_NE(main, nullptr);
    const QImage exitAlone = ControlShot(*main, ids::kExitButton);
    main->SetFocus(ids::kExitButton);
    const QImage exitFocused = ControlShot(*main, ids::kExitButton);
    const QImage restamp = ControlShot(*main, ids::kRestampButton);

    EXPECT_EQ(BlackOnRings(restamp, 2), 1.0) << "the default button's border is two pixels black";
    EXPECT_LT(BlackOnRings(exitFocused, 2), 0.5);
    EXPECT_LT(BlackOnRings(exitAlone, 2), 0.5);
    EXPECT_TRUE(exitFocused != exitAlone) << "the focused button shows its mark";
}

}  // namespace
}  // namespace zv::test
