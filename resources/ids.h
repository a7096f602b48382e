// Every dialog, control, command, string and resource number of the program, named by role.
#pragma once

namespace zv::ids {

// Dialog templates.
inline constexpr int kIntroDialog = 2001;
inline constexpr int kAboutDialog = 2002;
inline constexpr int kMainDialog = 2003;

// Icons: the four tiles of the emblem.
inline constexpr int kIconTopLeft = 1201;
inline constexpr int kIconTopRight = 1202;
inline constexpr int kIconBottomLeft = 1203;
inline constexpr int kIconBottomRight = 1204;

inline constexpr int kAcceleratorTable = 100;

// Standard command of the Escape key.
inline constexpr int kCancel = 2;

// Options menu commands.
inline constexpr int kCmdHelp = 101;
inline constexpr int kCmdExit = 102;
inline constexpr int kCmdTop = 103;
inline constexpr int kCmdMinStart = 104;
inline constexpr int kCmdWinPosSave = 105;
inline constexpr int kCmdLastFileSave = 106;
inline constexpr int kCmdAbout = 107;
inline constexpr int kCmdPrompts = 108;
inline constexpr int kCmdStampSave = 109;

// Buttons.
inline constexpr int kRestampButton = 3001;  // Continue in the intro, OK in About
inline constexpr int kExitButton = 3002;
inline constexpr int kAboutButton = 3003;

// Main dialog check boxes and fields.
inline constexpr int kFileCheckBox = 3151;
inline constexpr int kDirectoryCheckBox = 3152;
inline constexpr int kNewDateCheckBox = 3153;
inline constexpr int kNewTimeCheckBox = 3154;
inline constexpr int kCurrentDateField = 3321;
inline constexpr int kCurrentTimeField = 3322;
inline constexpr int kTargetField = 3341;
inline constexpr int kNewDateField = 3342;
inline constexpr int kNewTimeField = 3343;

// Texts.
inline constexpr int kTitleText = 3261;
inline constexpr int kInstructionText = 3221;
inline constexpr int kFirstWarning = 3241;
inline constexpr int kSecondWarning = 3242;

// Options menu strings.
inline constexpr int kStrAbout = 5001;
inline constexpr int kStrHelp = 5002;
inline constexpr int kStrExit = 5003;
inline constexpr int kStrTop = 5004;
inline constexpr int kStrMinStart = 5005;
inline constexpr int kStrWinPosSave = 5006;
inline constexpr int kStrLastFileSave = 5007;
inline constexpr int kStrPrompts = 5008;
inline constexpr int kStrStampSave = 5009;

}  // namespace zv::ids
