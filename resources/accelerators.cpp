// Accelerator table 100: each menu command has its function-key hint and Ctrl with its mnemonic.
#include "resources/accelerators.h"

#include <array>

#include "resources/ids.h"

namespace zv {
namespace {

constexpr int Fn(int n) {
    return kF1 + n - 1;
}

using M = AcceleratorEntry::Modifier;

// Keys are virtual keys: Ctrl+H is the H key held with Ctrl, not a backspace character.
constexpr std::array<AcceleratorEntry, 20> kOptionsKeys{{
    {Fn(1), M::kNone, ids::kCmdHelp},         {Fn(1), M::kAlt, ids::kCmdHelp},
    {Fn(1), M::kCtrl, ids::kCmdHelp},         {'H', M::kCtrl, ids::kCmdHelp},
    {Fn(2), M::kCtrl, ids::kCmdAbout},        {'A', M::kCtrl, ids::kCmdAbout},
    {Fn(4), M::kAlt, ids::kCmdExit},          {'X', M::kCtrl, ids::kCmdExit},
    {Fn(5), M::kCtrl, ids::kCmdPrompts},      {'P', M::kCtrl, ids::kCmdPrompts},
    {Fn(6), M::kCtrl, ids::kCmdTop},          {'T', M::kCtrl, ids::kCmdTop},
    {Fn(7), M::kCtrl, ids::kCmdMinStart},     {'M', M::kCtrl, ids::kCmdMinStart},
    {Fn(8), M::kCtrl, ids::kCmdWinPosSave},   {'W', M::kCtrl, ids::kCmdWinPosSave},
    {Fn(9), M::kCtrl, ids::kCmdLastFileSave}, {'L', M::kCtrl, ids::kCmdLastFileSave},
    {Fn(10), M::kCtrl, ids::kCmdStampSave},   {'R', M::kCtrl, ids::kCmdStampSave},
}};

}  // namespace

std::span<const AcceleratorEntry> FindAcceleratorTable(int id) {
    if (id == ids::kAcceleratorTable) {
        return kOptionsKeys;
    }
    return {};
}

}  // namespace zv
