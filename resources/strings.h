// The string table: the texts of the options menu items.
#pragma once

#include <optional>
#include <string_view>

namespace zv {

// The text of string id, or nothing when the table has no such string.
std::optional<std::string_view> FindString(int id);

}  // namespace zv
