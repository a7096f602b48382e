// The program's own dialogs, with their real procedures, drawn on the offscreen platform: the
// emblem, the focus mark from the first moment and the heavy border of the button Enter presses.
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/qt/controls/icons.h"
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

// The relative luminance of a colour and the contrast of two, as the web's guidelines reckon
// them: 4.5 is the least for text.
double Luminance(QRgb colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A push button's text against its face: the face is the colour the middle of the button shows
// most, the text the colour there that stands out most from it.
double ButtonTextContrast(const QImage& button) {
    const QRect middle = button.rect().adjusted(button.width() / 4, button.height() / 4,
                                                -button.width() / 4, -button.height() / 4);
    std::map<QRgb, int> seen;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x) {
            ++seen[button.pixel(x, y)];
        }
    }
    const QRgb face = std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first;
    double most = 1.0;
    for (const auto& [colour, count] : seen) {
        most = std::max(most, Contrast(colour, face));
    }
    return most;
}

// Sets the application's palette, as a desktop theme does, for the life of the guard.
class ScopedAppPalette {
  public:
    explicit ScopedAppPalette(const QPalette& palette) : saved_(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~ScopedAppPalette() { QApplication::setPalette(saved_); }
    ScopedAppPalette(const ScopedAppPalette&) = delete;
    ScopedAppPalette& operator=(const ScopedAppPalette&) = delete;

  private:
    QPalette saved_;
};

QPalette PaletteOf(std::initializer_list<std::pair<QPalette::ColorRole, QRgb>> roles) {
    QPalette palette;
    for (const auto& [role, colour] : roles) {
        palette.setColor(role, QColor::fromRgb(colour));
    }
    return palette;
}

// What GNOME's dark style gives Qt through the gtk3 platform theme.
QPalette AdwaitaDark() {
    return PaletteOf({{QPalette::Window, 0x353535},
                      {QPalette::WindowText, 0xEEEEEC},
                      {QPalette::Base, 0x2D2D2D},
                      {QPalette::AlternateBase, 0x353535},
                      {QPalette::Text, 0xEEEEEC},
                      {QPalette::Button, 0x3E3E3E},
                      {QPalette::ButtonText, 0xEEEEEC},
                      {QPalette::Light, 0x505050},
                      {QPalette::Midlight, 0x454545},
                      {QPalette::Mid, 0x2A2A2A},
                      {QPalette::Dark, 0x202020},
                      {QPalette::Shadow, 0x000000},
                      {QPalette::Highlight, 0x15539E},
                      {QPalette::HighlightedText, 0xFFFFFF},
                      {QPalette::PlaceholderText, 0x8B8E8F},
                      {QPalette::ToolTipBase, 0x000000},
                      {QPalette::ToolTipText, 0xFFFFFF}});
}

// White and yellow on black, as a high-contrast theme for low vision has it.
QPalette HighContrastInverse() {
    return PaletteOf({{QPalette::Window, 0x000000},
                      {QPalette::WindowText, 0xFFFFFF},
                      {QPalette::Base, 0x000000},
                      {QPalette::AlternateBase, 0x000000},
                      {QPalette::Text, 0xFFFFFF},
                      {QPalette::Button, 0x000000},
                      {QPalette::ButtonText, 0xFFFF00},
                      {QPalette::Light, 0xFFFFFF},
                      {QPalette::Midlight, 0xFFFFFF},
                      {QPalette::Mid, 0x808080},
                      {QPalette::Dark, 0xFFFFFF},
                      {QPalette::Shadow, 0xFFFFFF},
                      {QPalette::Highlight, 0x00FFFF},
                      {QPalette::HighlightedText, 0x000000}});
}

QPalette StyleStandard() {
    return QApplication::style()->standardPalette();
}

struct PaletteCase {
    const char* name;
    QPalette (*make)();
};

class ThemedDialogs : public RealDialogs, public testing::WithParamInterface<PaletteCase> {
  protected:
    // The three dialogs as they open, with the focus moved once to each push button in turn.
    std::vector<QImage> Pictures(std::vector<double>& contrasts) {
        std::vector<QImage> pictures;
        for (const ProgramDialog& c : kProgramDialogs) {
            qt::QtDialog* shown = Open(c.dialog, c.proc);
            EXPECT_NE(shown, nullptr);
            if (shown == nullptr) {
                continue;
            }
            pictures.push_back(Shot(*shown));
            for (int id : {ids::kRestampButton, ids::kExitButton, ids::kAboutButton}) {
                if (shown->ControlWidget(id) == nullptr) {
                    continue;
                }
                contrasts.push_back(ButtonTextContrast(ControlShot(*shown, id)));
                shown->SetFocus(id);
                pictures.push_back(Shot(*shown));
            }
            shown->Destroy();
            QApplication::processEvents();
        }
        return pictures;
    }
};

// Run under the desktop's own theme too (the gtk3 platform theme with GNOME's dark style):
// whatever the theme, every part of the dialogs keeps the dialogs' own colours.
TEST_P(ThemedDialogs, KeepTheirOwnColoursAndLegibleButtonsUnderAnyTheme) {
    if (!qEnvironmentVariableIsEmpty("ZV_DESKTOP_PALETTE_DARK")) {
        ASSERT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100)
            << "the desktop's dark theme did not reach the program";
    }
    std::vector<double> contrasts;
    const std::vector<QImage> asStarted = Pictures(contrasts);
    std::vector<QImage> themed;
    {
        const ScopedAppPalette theme(GetParam().make());
        themed = Pictures(contrasts);
    }
    ASSERT_EQ(themed.size(), asStarted.size());
    for (std::size_t i = 0; i < themed.size(); ++i) {
        EXPECT_TRUE(themed[i] == asStarted[i]) << "picture " << i << " took the theme's colours";
    }
    ASSERT_EQ(contrasts.size(), 2U * 6U);  // six push buttons, drawn under two palettes
    for (double contrast : contrasts) {
        EXPECT_GE(contrast, 4.5);
    }
}

// A message box owned by a dialog is the desktop's window, as the file dialog and help are: it
// follows the theme whole, never mixing in the dialogs' colours, so what the theme makes
// legible stays legible.
TEST_P(ThemedDialogs, MessageBoxesFollowTheThemeWhole) {
    const ScopedAppPalette theme(GetParam().make());
    qt::QtDialog* main = Open(kMainTemplate, MainDialog);
    ASSERT_NE(main, nullptr);
    QMessageBox box(main->Window());  // as the program's prompts make it
    box.setText(QStringLiteral("Are you absolutely sure that this is what you want?"));
    const QPalette desktop = QApplication::palette(&box);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Button,
                                     QPalette::ButtonText, QPalette::Base, QPalette::Text}) {
        EXPECT_EQ(box.palette().color(role), desktop.color(role)) << role;
    }
    EXPECT_GE(Contrast(box.palette().color(QPalette::WindowText).rgb(),
                       box.palette().color(QPalette::Window).rgb()),
              4.5);
    EXPECT_GE(Contrast(box.palette().color(QPalette::ButtonText).rgb(),
                       box.palette().color(QPalette::Button).rgb()),
              4.5);
}

INSTANTIATE_TEST_SUITE_P(Palettes, ThemedDialogs,
                         testing::Values(PaletteCase{"AdwaitaDark", AdwaitaDark},
                                         PaletteCase{"HighContrastInverse", HighContrastInverse},
                                         PaletteCase{"StyleStandard", StyleStandard}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zv::test
