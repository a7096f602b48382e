// The string table. "&" marks a mnemonic; what follows "\t" is the key hint of a menu item.
#include "resources/strings.h"

#include <array>
#include <utility>

#include "resources/ids.h"

namespace zv {
namespace {

// Mnemonics: a h x t m w l p r
constexpr std::array<std::pair<int, std::string_view>, 9> kStrings{{
    {ids::kStrAbout, "&About ZARVELIN\tCtrl+F2"},
    {ids::kStrHelp, "&Help\tF1"},
    {ids::kStrExit, "e&Xit\tAlt+F4"},
    {ids::kStrTop, "always on &Top\tCtrl+F6"},
    {ids::kStrMinStart, "start &Minimized\tCtrl+F7"},
    {ids::kStrWinPosSave, "save &Window position on exit\tCtrl+F8"},
    {ids::kStrLastFileSave, "save &Last file/directory information\tCtrl+F9"},
    {ids::kStrPrompts, "warning &Prompts\tCtrl+F5"},
    {ids::kStrStampSave, "save date/time &Re-stamp information\tCtrl+F10"},
}};

}  // namespace

std::optional<std::string_view> FindString(int id) {
    for (const auto& [number, text] : kStrings) {
        if (number == id) {
            return text;
        }
    }
    return std::nullopt;
}

}  // namespace zv
