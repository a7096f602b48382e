// The dialogs' fixed palette.
#include "platform/qt/dialogs/dialog_palette.h"

namespace zv::qt {
namespace {

// Builds one fixed palette from two tables that pair a colour role with a colour. The first table
// sets its roles in all colour groups and the second then replaces a few in the disabled group, so
// the tables must be applied in that order.
struct RoleColour {
    QPalette::ColorRole role;
    QRgb colour;
};

// These values have no alpha byte. QColor::fromRgb ignores alpha and gives opaque colours;
// fromRgba would make them fully transparent.
constexpr QRgb kFace = 0xC0C0C0;  // the grey of the dialogs' brush
constexpr QRgb kGreyText = 0x808080;

constexpr RoleColour kEnabled[] = {
    {QPalette::Window, kFace},         {QPalette::WindowText, 0x000000},
    {QPalette::Base, 0xFFFFFF},        {QPalette::AlternateBase, 0xDFDFDF},
    {QPalette::Text, 0x000000},        {QPalette::PlaceholderText, kGreyText},
    {QPalette::Button, kFace},         {QPalette::ButtonText, 0x000000},
    {QPalette::BrightText, 0xFFFFFF},  {QPalette::Light, 0xFFFFFF},
    {QPalette::Midlight, 0xDFDFDF},    {QPalette::Mid, 0xA0A0A0},
    {QPalette::Dark, 0x808080},        {QPalette::Shadow, 0x000000},
    {QPalette::Highlight, 0x000080},   {QPalette::HighlightedText, 0xFFFFFF},
    {QPalette::Link, 0x0000FF},        {QPalette::LinkVisited, 0x800080},
    {QPalette::ToolTipBase, 0xFFFFE1}, {QPalette::ToolTipText, 0x000000},
};

// A role missing here keeps its colour from the first table when disabled, as Window and Button
// do.
constexpr RoleColour kDisabled[] = {
    {QPalette::WindowText, kGreyText}, {QPalette::Text, kGreyText},
    {QPalette::ButtonText, kGreyText}, {QPalette::Base, kFace},
    {QPalette::Highlight, kGreyText},
};

}  // namespace

QPalette DialogPalette() {
    QPalette palette;
    for (const RoleColour& row : kEnabled) {
        palette.setColor(row.role, QColor::fromRgb(row.colour));  // every group
    }
    for (const RoleColour& row : kDisabled) {
        palette.setColor(QPalette::Disabled, row.role, QColor::fromRgb(row.colour));
    }
    return palette;
}

}  // namespace zv::qt
