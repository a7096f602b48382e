// The program's entry routine: single-instance guard, start-up, message loop and shutdown.
#pragma once

#include "platform/services.h"
#include "state/settings_location.h"

namespace zv {

// Marks a running copy of the program, system-wide.
inline constexpr const char kInstanceAtomName[] =
    "Quillmere - File Date/Time-Stamp Modification Application";
inline constexpr const char kControlLibraryFile[] = "BWCC.DLL";
inline constexpr const char kInitErrorCaption[] = "Program Initialization Error";
inline constexpr const char kLibraryErrorText[] =
    "Unable to load the BORLAND\nCustom Control Library\n\n"
    "The program has not been installed correctly.\n"
    "Please ensure that the file BWCC.DLL is located\n"
    "in the same directory as this ZARVELIN.EXE file.\n\n"
    "ZARVELIN Date/Time-Stamper Cancelled";
inline constexpr const char kCreateDialogErrorText[] =
    "WinMain():\nCreateDialog() Create Window Failed";
inline constexpr unsigned kNoOpenFileErrorBox = 0x8000;

// -1 when a running copy was brought forward instead, 0 for every other way out. The settings
// are read from and written to the file settings names.
int WinMain(WindowSystem& platform, const SettingsLocation& settings = {});

}  // namespace zv
