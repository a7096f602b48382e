// The three dialog templates as constant tables, in template order (also the tab order).
//
// Mnemonics ("&" before a letter; "&&" shows one ampersand and is none):
//   intro 2001: c e a      About 2002: o      main 2003: r e
#pragma once

#include <cstdint>

#include "platform/dialog_template.h"
#include "resources/ids.h"

namespace zv {

namespace tmpl {
// Describes each dialog as data: the style words below combine into control rows, the rows form
// one array per dialog, and a DialogTemplate ties an array to its number, caption, font and size.
// Opening code hands such a template to the platform, as OpenAboutDialog does with kAboutTemplate,
// or finds it by number through FindDialogTemplate. Dialog procedures and the settings code then
// reach the controls by number, so a number written out in a row, such as 3001, has to stay equal
// to its constant in ids.h.
inline constexpr std::uint32_t kModalDialog = 0x90C00040;  // popup, visible, caption, font
// Differs from kModalDialog by 0x00020000 alone. The main dialog can start minimised when MINSTART
// is set, and SavePlacement restores it before measuring.
inline constexpr std::uint32_t kMainWindow = 0x90C20040;   // the same with a minimise box
// The shared base of the text, button, entry and shade styles below, so a bit changed here reaches
// all of those. kIcon spells out its own value and has to be changed separately.
inline constexpr std::uint32_t kControl = 0x50000000;      // visible child
// kControl plus 3 in the low bits. Rows with this style carry a text such as "#1201", which names
// the icon by number instead of giving words to show.
inline constexpr std::uint32_t kIcon = 0x50000003;
// Has no tab stop, so the Tab key passes over labels. Rows add their alignment on top, for example
// ss::kCenter for titles.
inline constexpr std::uint32_t kText = kControl | ws::kGroup;
// The tab stop lets the keyboard reach the control, and the row order decides when. Used alone, it
// gives an ordinary push button such as Exit.
inline constexpr std::uint32_t kButton = kControl | ws::kTabStop;
// Marks the button that Enter presses. Each of the three dialogs has exactly one, numbered 3001 in
// every case: Continue, OK or Re-stamp.
inline constexpr std::uint32_t kDefaultButton = kButton | bs::kDefPushButton;
// A Win32 check box of this kind does not toggle itself when clicked. Its mark changes when code
// calls CheckButton, as LoadEntry does for the boxes of the main dialog.
inline constexpr std::uint32_t kCheck = kButton | bs::kCheckBox;
// For the two fields the user types into, New Date and New Time. Horizontal scrolling lets the
// text grow wider than the box, so the width of a field sets no limit on its length.
inline constexpr std::uint32_t kEntry = kControl | ws::kBorder | ws::kTabStop | es::kCenter |
                                        es::kUpperCase | es::kOemConvert | es::kAutoHScroll;
// For fields the program fills in, such as the target that LoadDirectory sets. A disabled control
// cannot take the focus, so the tab stop inherited from kEntry has no effect here.
inline constexpr std::uint32_t kDisplay = kEntry | ws::kDisabled;
// A sunken panel placed behind other controls. In the intro it spans x 48 to 208 and y 8 to 24,
// and the title at 54 to 202 and 12 to 22 lies inside it; move the two together.
inline constexpr std::uint32_t kRecessed = kControl | shade::kCaption | shade::kRecessedGroup;
// The raised counterpart, used behind the title in About.
inline constexpr std::uint32_t kRaised = kControl | shade::kCaption | shade::kRaisedGroup;
// A dividing line across the dialog. The row's height gives its thickness: 1 unit in the intro and
// About, 2 in the main dialog.
inline constexpr std::uint32_t kDip = kControl | shade::kHorizontalDip;
}  // namespace tmpl

// For panels, lines and fixed labels that no code needs to address. Many rows share it, so a
// control that must be found by number needs one of its own.
inline constexpr int kNoId = kUnnumbered;

// Introduction dialog. Mnemonics: c e a
inline constexpr ControlTemplate kIntroControls[] = {
    // class      id    text                                          x    y    w    h  style
    {"static", 1201, "#1201", 8, 6, 18, 18, tmpl::kIcon},
    {"static", 1202, "#1202", 26, 6, 18, 18, tmpl::kIcon},
    {"static", 1203, "#1203", 8, 26, 18, 6, tmpl::kIcon},
    {"static", 1204, "#1204", 26, 26, 8, 6, tmpl::kIcon},
    {"BorShade", kNoId, "", 48, 8, 160, 16, tmpl::kRecessed},
    {"static", 3261, "File Date/Time-Stamp Modification Program", 54, 12, 148, 10,
     tmpl::kText | ss::kCenter | ss::kNoPrefix},
    {"BorShade", kNoId, "", 5, 32, 220, 1, tmpl::kDip},
    {"static", 3262,
     "When a computer file is created or modified, the computer system `stamps\u00B4 the file "
     "with the current date and time.",
     18, 38, 200, 18, tmpl::kText},
    {"static", 3263,
     "This program enables you to modify the date and timestamp information for any computer "
     "file on your system.",
     18, 62, 200, 18, tmpl::kText},
    {"BorShade", kNoId, "", 5, 84, 220, 1, tmpl::kDip},
    {"static", ids::kFirstWarning,
     "Re-stamping replaces the date/time and clears read-only, hidden, system and archive flags.",
     18, 92, 188, 18, tmpl::kText},
    {"static", ids::kSecondWarning,
     "Backup, build and synchronisation tools that go by file dates will see the change.", 18, 116,
     188, 18, tmpl::kText},
    {"button", 3001, "&Continue", 35, 158, 40, 16, tmpl::kDefaultButton},
    {"button", 3002, "&Exit", 95, 158, 40, 16, tmpl::kButton},
    {"button", 3003, "&About", 155, 158, 40, 16, tmpl::kButton},
};

// About dialog. Mnemonics: o
inline constexpr ControlTemplate kAboutControls[] = {
    {"static", 1201, "#1201", 18, 10, 18, 18, tmpl::kIcon},
    {"static", 1202, "#1202", 36, 10, 18, 18, tmpl::kIcon},
    {"static", 1203, "#1203", 18, 29, 18, 6, tmpl::kIcon},
    {"static", 1204, "#1204", 36, 29, 8, 6, tmpl::kIcon},
    {"BorShade", kNoId, "", 13, 7, 214, 158, tmpl::kRecessed},
    {"BorShade", kNoId, "", 56, 13, 152, 16, tmpl::kRaised},
    {"static", 3261, "File Date/Time-Stamp Modification Program", 60, 17, 144, 10,
     tmpl::kText | ss::kCenter},
    {"BorShade", kNoId, "", 15, 35, 210, 1, tmpl::kDip},
    {"static", 3221, "Copyright \u00A9 Quillmere. All rights reserved.", 18, 40, 204, 10,
     tmpl::kText | ss::kCenter},
    {"BorShade", kNoId, "", 15, 53, 210, 1, tmpl::kDip},
    {"static", kNoId, "Platform:", 20, 58, 30, 10, tmpl::kText},
    {"static", 3262, "Win31,WfG,32s/Win95,98,2000/WinNT/OS2", 60, 58, 160, 10, tmpl::kText},
    {"BorShade", kNoId, "", 15, 71, 210, 1, tmpl::kDip},
    {"BorShade", kNoId, "", 15, 99, 210, 1, tmpl::kDip},
    {"static", 3263, "QUILLMERE", 43, 104, 160, 10, tmpl::kText | ss::kCenter},
    {"static", 3264, "1 Example Road, Example Town", 43, 114, 160, 10, tmpl::kText | ss::kCenter},
    {"static", 3265, "Fax: +1 555 0100 (example number)", 18, 125, 204, 10,
     tmpl::kText | ss::kCenter},
    {"static", kNoId, "email:", 20, 138, 30, 10, tmpl::kText | ss::kRight},
    {"static", 3243, "quillmere@example.org", 60, 138, 160, 10, tmpl::kText},
    {"static", kNoId, "internet:", 20, 150, 30, 10, tmpl::kText | ss::kRight},
    {"static", 3244, "https://quillmere.example.org", 60, 150, 160, 10, tmpl::kText},
    {"button", 3001, "&OK", 100, 170, 40, 16, tmpl::kDefaultButton},
};

// Main dialog. Mnemonics: r e
inline constexpr ControlTemplate kMainControls[] = {
    {"static", 1201, "#1201", 6, 6, 18, 18, tmpl::kIcon},
    {"static", 1202, "#1202", 24, 6, 18, 18, tmpl::kIcon},
    {"static", 1203, "#1203", 6, 25, 18, 6, tmpl::kIcon},
    {"static", 1204, "#1204", 24, 25, 8, 6, tmpl::kIcon},
    {"BorCheck", ids::kFileCheckBox, "Select the file(s) to `re-stamp\u00B4,", 38, 8, 110, 10,
     tmpl::kCheck},
    {"static", kNoId, "or drag && drop from the File Manager.", 38, 18, 130, 10, tmpl::kText},
    {"BorCheck", ids::kDirectoryCheckBox, "Select/re-stamp", 170, 8, 65, 10, tmpl::kCheck},
    {"static", kNoId, "an Entire Directory.", 170, 18, 65, 10, tmpl::kText},
    {"BorShade", kNoId, "", 4, 32, 230, 2, tmpl::kDip},
    {"static", 3261, "Target:", 8, 39, 26, 10, tmpl::kText},
    {"edit", ids::kTargetField, "", 38, 37, 190, 12, tmpl::kDisplay},
    {"static", 3262, "Current Date", 15, 56, 50, 10, tmpl::kText | ss::kCenter},
    {"edit", ids::kCurrentDateField, "", 67, 55, 44, 12, tmpl::kDisplay},
    {"static", 3263, "Current Time", 136, 56, 50, 10, tmpl::kText | ss::kCenter},
    {"edit", ids::kCurrentTimeField, "", 187, 55, 36, 12, tmpl::kDisplay},
    {"BorShade", kNoId, "", 4, 71, 230, 2, tmpl::kDip},
    {"static", ids::kInstructionText, "Select the option(s) and supply the new information.", 20,
     76, 200, 10, tmpl::kText | ss::kCenter},
    {"BorCheck", ids::kNewDateCheckBox, "New Date", 17, 92, 45, 10, tmpl::kCheck},
    {"edit", ids::kNewDateField, "", 67, 90, 44, 12, tmpl::kEntry},
    {"static", 3251, "(YYYY/MM/DD  *yyyy=1980-2100)", 4, 106, 120, 10, tmpl::kText | ss::kCenter},
    {"BorCheck", ids::kNewTimeCheckBox, "New Time", 137, 92, 45, 10, tmpl::kCheck},
    {"edit", ids::kNewTimeField, "", 187, 90, 36, 12, tmpl::kEntry},
    {"static", 3252, "(HH:MM:SS  *ss=even#)", 136, 106, 90, 10, tmpl::kText | ss::kCenter},
    {"BorShade", kNoId, "", 4, 122, 230, 2, tmpl::kDip},
    {"button", ids::kRestampButton, "&Re-stamp", 62, 130, 40, 16, tmpl::kDefaultButton},
    {"button", ids::kExitButton, "&Exit", 137, 130, 40, 16, tmpl::kButton},
};

// Window: number, style, caption, font and point size, then position and size in dialog units.
// clang-format off
inline constexpr DialogTemplate kIntroTemplate{
    ids::kIntroDialog, tmpl::kModalDialog, "Quillmere",
    "Helv", 8, 8, 8, 230, 180, kIntroControls};
// OK ends at y 186 (170 + 16) within the height of 190, and its middle, x 120, is half the width
// of 240. Escape needs no button, as it arrives as command kCancel.
inline constexpr DialogTemplate kAboutTemplate{
    ids::kAboutDialog, tmpl::kModalDialog, "Some Information About ZARVELIN.EXE",
    "Helv", 8, 8, 8, 240, 190, kAboutControls};
// The position and size here are a starting point: LoadPlacement moves the window to the saved
// values and falls back to the current rectangle where the file has none. The single "&" in the
// caption is shown as it is, unlike in control texts, where it has to be doubled.
inline constexpr DialogTemplate kMainTemplate{
    ids::kMainDialog, tmpl::kMainWindow, "ZARVELIN: Specify Target(s) & New Information",
    "Helv", 8, 8, 8, 240, 154, kMainControls};
// clang-format on

// The template numbered id, or nullptr when there is none.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace zv
