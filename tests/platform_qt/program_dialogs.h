// The program's three dialogs with their real procedures, on a test's Qt window system.
#pragma once

#include "mainwin/main_dialog.h"
#include "resources/templates.h"
#include "shell/about_dialog.h"
#include "shell/intro_dialog.h"
#include "state/app_state.h"
#include "tests/platform_qt/qt_fixture.h"

namespace zv::test {

using ProcOf = Answer (*)(AppState&, Dialog&, const Message&);

struct ProgramDialog {
    const char* name;
    const DialogTemplate& dialog;
    ProcOf proc;
};
inline const ProgramDialog kProgramDialogs[] = {
    {"intro", kIntroTemplate, IntroDialog},
    {"About", kAboutTemplate, AboutDialog},
    {"main", kMainTemplate, MainDialog},
};

// The control module loaded and the program's state, as at start-up.
class ProgramDialogsTest : public QtPlatformTest {
  protected:
    void SetUp() override { ASSERT_GE(platform->LoadLibrary("BWCC.DLL"), 32U); }

    // Created as the program creates it, answered by its own procedure.
    qt::QtDialog* CreateProgramDialog(const DialogTemplate& dialog, ProcOf proc) {
        Dialog* created = platform->CreateDialog(
            dialog, nullptr, [this, proc](Dialog& d, const Message& m) { return proc(app, d, m); });
        return platform->AsQtDialog(created);
    }

    AppState app{*platform};
};

}  // namespace zv::test
