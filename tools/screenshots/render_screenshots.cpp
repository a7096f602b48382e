// Renders dialogs built from templates to PNG files: a sample of every control class and style,
// and the program's own dialogs with their look.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qt/qt_window_system.h"
#include "resources/ids.h"
#include "resources/templates.h"
#include "shell/dialog_look.h"

namespace {

using namespace zv;

// Draws four dialogs through the Qt window system and saves each as a PNG in the directory given
// on the command line. main checks the arguments, sets the scale, starts Qt, loads the control
// library and then calls Render once per template. Render creates the dialog with LookProc as its
// procedure, lets Qt process its events, grabs the window and destroys the dialog. The exit code
// is 2 for wrong usage, 1 when a step or a picture fails, and 0 otherwise.
constexpr std::uint32_t kChild = 0x50000000;

// Every control class and style the dialog manager offers.
constexpr ControlTemplate kSampleControls[] = {
    {"static", 1201, "#1201", 6, 6, 18, 18, kChild | ss::kIcon},
    {"static", 1202, "#1202", 24, 6, 18, 18, kChild | ss::kIcon},
    {"static", 1203, "#1203", 6, 25, 18, 6, kChild | ss::kIcon},
    {"static", 1204, "#1204", 24, 25, 8, 6, kChild | ss::kIcon},
    {"BorShade", kUnnumbered, "", 44, 6, 150, 16, kChild | shade::kCaption | shade::kRaisedGroup},
    {"static", 3261, "Every control class and style", 48, 10, 142, 10, kChild | ss::kCenter},
    {"BorShade", kUnnumbered, "", 4, 34, 196, 2, kChild | shade::kHorizontalDip},
    {"BorShade", kUnnumbered, "", 4, 40, 196, 52, kChild | shade::kCaption | shade::kRecessedGroup},
    {"BorCheck", 3151, "BorCheck, checked", 10, 46, 90, 10, kChild | ws::kTabStop | bs::kCheckBox},
    {"BorCheck", 3152, "BorCheck, unchecked", 10, 58, 90, 10,
     kChild | ws::kTabStop | bs::kCheckBox},
    {"button", 3153, "button check box", 10, 70, 90, 10, kChild | ws::kTabStop | bs::kCheckBox},
    {"static", 3221, "static, left (blue)", 106, 46, 90, 10, kChild | ss::kLeft},
    {"static", 3241, "static, centred (dark red)", 106, 58, 90, 10, kChild | ss::kCenter},
    {"static", 3271, "static, right && green", 106, 70, 90, 10, kChild | ss::kRight},
    {"static", 3251, "white text on grey", 106, 80, 90, 10, kChild | ss::kLeft},
    {"edit", 3342, "1999/12/31", 10, 98, 60, 12, kChild | ws::kBorder | ws::kTabStop | es::kCenter},
    {"edit", 3321, "disabled, blue", 76, 98, 60, 12,
     kChild | ws::kBorder | ws::kDisabled | es::kCenter},
    {"edit", 3343, "left", 142, 98, 58, 12, kChild | ws::kBorder | ws::kTabStop},
    {"button", 3001, "&Default", 30, 118, 40, 16, kChild | ws::kTabStop | bs::kDefPushButton},
    {"button", 3002, "&Push", 82, 118, 40, 16, kChild | ws::kTabStop | bs::kPushButton},
    {"button", 3003, "D&isabled", 134, 118, 40, 16, kChild | ws::kTabStop | ws::kDisabled},
};
constexpr DialogTemplate kSample{1,   0x90C00040, "Control sample", "Helv", 8, 8, 8,
                                 204, 140,        kSampleControls};

// Stands in for the dialogs' own procedures, so the pictures show the look without the program's
// behaviour. Colour requests are answered with a brush chosen by control id, InitDialog applies
// the look with the given icon, and other messages are left unhandled.
Answer LookProc(Dialog& dialog, const Message& message, int icon) {
    if (message.kind == Message::Kind::CtlColour) {
        return Answer::WithBrush(ControlTextColour(*message.dc, message.controlId));
    }
    if (message.kind == Message::Kind::InitDialog) {
        ApplyDialogLook(dialog, icon);
        // 3151 is the sample's "BorCheck, checked" box; its neighbour 3152 stays clear, so the
        // picture shows both states.
        dialog.CheckButton(3151, true);
        return Answer::Handled();
    }
    return Answer::NotHandled();
}

// Returns false when the dialog cannot be created or the file cannot be written, after reporting
// which on standard error. A failed save still reaches Destroy, so the dialog does not linger into
// the next picture.
bool Render(qt::QtWindowSystem& platform, const DialogTemplate& dialog, int icon,
            const QString& file) {
    // The icon is captured by value because the procedure can be called again after CreateDialog
    // returns, for instance while events are processed below.
    Dialog* shown = platform.CreateDialog(
        dialog, nullptr, [icon](Dialog& d, const Message& m) { return LookProc(d, m, icon); });
    qt::QtDialog* qtDialog = platform.AsQtDialog(shown);
    if (qtDialog == nullptr) {
        std::fprintf(stderr, "render_screenshots: cannot create dialog %d\n", dialog.id);
        return false;
    }
    // Handles the events already queued for the new window, so the grab does not run ahead of
    // them.
    QApplication::processEvents();
    const bool saved = qtDialog->Window()->grab().save(file);
    if (!saved) {
        std::fprintf(stderr, "render_screenshots: cannot write %s\n", qPrintable(file));
    }
    shown->Destroy();
    return saved;
}

// A scale factor for QT_SCALE_FACTOR: a number from 1 to 4.
bool IsScale(const char* text) {
    constexpr double kLargest = 4.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    // The whole text must be a number: "2" and "1.5" pass, "2x" fails on the trailing character,
    // an empty text fails because nothing was parsed, and "0.5" and "5" are out of range. A NaN
    // fails both comparisons.
    return end != text && *end == '\0' && scale >= 1.0 && scale <= kLargest;
}

}  // namespace

int main(int argc, char** argv) {
    // The scale is the environment's before Qt starts, so it must be read before QApplication.
    const bool scaled = argc == 4 && std::strcmp(argv[1], "--scale") == 0;
    // Just two forms are accepted: a directory alone (argc 2), or --scale, a factor and a
    // directory (argc 4).
    if ((argc != 2 && !scaled) || (scaled && !IsScale(argv[2]))) {
        std::fprintf(stderr, "usage: render_screenshots [--scale 1..4] DIRECTORY\n");
        return 2;
    }
    // The directory is last in both forms. It is picked out before QApplication is built, since
    // that may remove Qt's own options from argv and change argc.
    const char* directory = argv[argc - 1];
    if (scaled) {
        qputenv("QT_SCALE_FACTOR", argv[2]);
    }
    QApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(directory));
    // Making the path "." creates the directory itself with any missing parents, and succeeds when
    // it already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "render_screenshots: cannot create %s\n", directory);
        return 1;
    }
    qt::QtWindowSystem platform;
    const LibraryHandle controls = platform.LoadLibrary("BWCC.DLL");
    // A handle below 32 means the load failed, as in 16-bit Windows, so a test against zero would
    // not be enough.
    if (controls < 32) {
        std::fprintf(stderr, "render_screenshots: libbwcc.so not found beside the program\n");
        return 1;
    }
    bool ok = Render(platform, kSample, ids::kIconTopLeft, out.filePath("controls.png"));
    // Render stands left of && so that it runs even after an earlier failure; one bad picture does
    // not stop the others, but ok stays false.
    ok = Render(platform, kIntroTemplate, ids::kIconTopLeft, out.filePath("intro.png")) && ok;
    ok = Render(platform, kAboutTemplate, ids::kIconTopRight, out.filePath("about.png")) && ok;
    ok = Render(platform, kMainTemplate, ids::kIconBottomLeft, out.filePath("main.png")) && ok;
    return ok ? 0 : 1;
}
