// The program's entry: WinMain on the Qt window system.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/display_check.h"
#include "platform/qt/qt_window_system.h"
#include "shell/win_main.h"

namespace {

// A running copy brought forward (-1) is the only way out that is not a plain 0.
int ExitStatus(int winMainResult) {
    return winMainResult == -1 ? 255 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt aborts without a display; say so in one line instead.
    const zv::app::DisplayChoice display = zv::app::ChooseDisplay();
    if (!display.missing.empty()) {
        std::fprintf(stderr, "zarvelin: %s\n", display.missing.c_str());
        return 1;
    }
    if (!display.platform.empty()) {
        setenv("QT_QPA_PLATFORM", display.platform.c_str(), 1);
    }
    // The window class (WM_CLASS "zarvelin", "zarvelin") and the Wayland app id follow these,
    // and the desktop entry names the same.
    QApplication::setApplicationName(QStringLiteral("zarvelin"));
    QApplication::setApplicationVersion(QStringLiteral(ZV_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(ZV_APP_ID));
    const QApplication application(argc, argv);
    zv::qt::QtWindowSystem platform;
    return ExitStatus(zv::WinMain(platform));
}
