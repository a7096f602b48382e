// Dialog templates as constant data: the window, its font and its controls in template order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zv {

// Window style bits of a template, as the templates write them.
namespace ws {
inline constexpr std::uint32_t kPopup = 0x80000000;
inline constexpr std::uint32_t kChild = 0x40000000;
inline constexpr std::uint32_t kMinimizeBox = 0x00020000;  // on a dialog window
inline constexpr std::uint32_t kVisible = 0x10000000;
inline constexpr std::uint32_t kDisabled = 0x08000000;
inline constexpr std::uint32_t kCaption = 0x00C00000;
inline constexpr std::uint32_t kBorder = 0x00800000;
inline constexpr std::uint32_t kSysMenu = 0x00080000;
inline constexpr std::uint32_t kGroup = 0x00020000;    // on a control
inline constexpr std::uint32_t kTabStop = 0x00010000;  // on a control
inline constexpr std::uint32_t kSetFont = 0x00000040;  // DS_SETFONT
}  // namespace ws

// Control style bits by class.
namespace bs {
inline constexpr std::uint32_t kPushButton = 0x0;
inline constexpr std::uint32_t kDefPushButton = 0x1;
inline constexpr std::uint32_t kCheckBox = 0x2;  // non-automatic
}  // namespace bs
namespace ss {
inline constexpr std::uint32_t kLeft = 0x0;
inline constexpr std::uint32_t kCenter = 0x1;
inline constexpr std::uint32_t kRight = 0x2;
inline constexpr std::uint32_t kIcon = 0x3;
inline constexpr std::uint32_t kNoPrefix = 0x80;  // "&" shown as itself
}  // namespace ss
namespace es {
inline constexpr std::uint32_t kCenter = 0x0001;
inline constexpr std::uint32_t kUpperCase = 0x0008;
inline constexpr std::uint32_t kAutoHScroll = 0x0080;
inline constexpr std::uint32_t kOemConvert = 0x0400;
}  // namespace es
namespace shade {
inline constexpr std::uint32_t kRecessedGroup = 0x0001;
inline constexpr std::uint32_t kHorizontalDip = 0x0002;
inline constexpr std::uint32_t kRaisedGroup = 0x0006;
inline constexpr std::uint32_t kKindMask = 0x000F;
inline constexpr std::uint32_t kCaption = 0x8000;
}  // namespace shade

// The control number of a control that the program never addresses.
inline constexpr int kUnnumbered = -1;

struct ControlTemplate {
    std::string_view className;  // "button", "edit", "static" or a registered class
    int id;
    std::string_view text;  // UTF-8; for an icon control the icon's number as "#1201"
    int x, y, cx, cy;       // dialog units
    std::uint32_t style;
};

struct DialogTemplate {
    int id;
    std::uint32_t style;
    std::string_view caption;
    std::string_view fontName;
    int pointSize;
    int x, y, cx, cy;  // dialog units
    std::span<const ControlTemplate> controls;
};

}  // namespace zv
