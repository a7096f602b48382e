// The program's own dialogs, with their real procedures, drawn on the offscreen platform: the
// emblem, the focus mark from the first moment and the heavy border of the button Enter presses.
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

// The default button's border goes to a push button that takes the focus, and back to the
// template's default button when the focus goes to another kind of control.
TEST_F(RealDialogs, HeavyBorderMarksTheButtonEnterPresses) {
    struct Step {
        int focus;
        int bordered;
        int plain;
    };
    const struct {
        const ProgramDialog& dialog;
        std::vector<Step> steps;
    } cases[] = {
        {kProgramDialogs[2],
         {{ids::kFileCheckBox, ids::kRestampButton, ids::kExitButton},
          {ids::kExitButton, ids::kExitButton, ids::kRestampButton},
          {ids::kNewDateField, ids::kRestampButton, ids::kExitButton},
          {ids::kExitButton, ids::kExitButton, ids::kRestampButton},
          {ids::kRestampButton, ids::kRestampButton, ids::kExitButton},
          {ids::kExitButton, ids::kExitButton, ids::kRestampButton},
          {ids::kNewTimeCheckBox, ids::kRestampButton, ids::kExitButton}}},
        {kProgramDialogs[0],
         {{ids::kExitButton, ids::kExitButton, ids::kRestampButton},
          {ids::kAboutButton, ids::kAboutButton, ids::kExitButton},
          {ids::kRestampButton, ids::kRestampButton, ids::kAboutButton}}},
    };
    for (const auto& c : cases) {
        qt::QtDialog* shown = Open(c.dialog.dialog, c.dialog.proc);
        ASSERT_NE(shown, nullptr);
        for (const Step& step : c.steps) {
            shown->SetFocus(step.focus);
            ASSERT_EQ(shown->FocusedControl(), step.focus);
            EXPECT_EQ(BlackOnRings(ControlShot(*shown, step.bordered), 2), 1.0)
                << c.dialog.name << ": focus on " << step.focus << ", border on " << step.bordered;
            EXPECT_LT(BlackOnRings(ControlShot(*shown, step.plain), 2), 0.5)
                << c.dialog.name << ": focus on " << step.focus << ", no border on " << step.plain;
        }
        shown->Destroy();
    }
}

// How many pixels two pictures of a control tell apart at least inset pixels inside its edge.
int DifferingInside(const QImage& a, const QImage& b, int inset) {
    int differing = 0;
    for (int y = inset; y < a.height() - inset; ++y) {
        for (int x = inset; x < a.width() - inset; ++x) {
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

// Continue when the intro opens, OK when About opens, Re-stamp where the main dialog puts the
// focus after About: the heavy border and the focus mark both show.
TEST_F(RealDialogs, FocusedDefaultButtonShowsItsBorderAndItsFocusMark) {
    for (const ProgramDialog& c : kProgramDialogs) {
        qt::QtDialog* shown = Open(c.dialog, c.proc);
        ASSERT_NE(shown, nullptr);
        if (&c.dialog == &kMainTemplate) {
            shown->SetFocus(ids::kRestampButton);
        }
        ASSERT_EQ(shown->FocusedControl(), 3001) << c.name;
        const QImage focused = ControlShot(*shown, 3001);
        shown->ControlWidget(3001)->clearFocus();
        const QImage unfocused = ControlShot(*shown, 3001);

        EXPECT_EQ(BlackOnRings(focused, 2), 1.0) << c.name;
        EXPECT_EQ(BlackOnRings(unfocused, 2), 1.0) << c.name;
        // A dotted frame around the label: dozens of pixels, clear of the border.
        EXPECT_GT(DifferingInside(focused, unfocused, 2), 20) << c.name << ": no focus mark";
        shown->Destroy();
    }
}

}  // namespace
}  // namespace zv::test
