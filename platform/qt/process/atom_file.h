// The atom table's file form, its lock and its atomic replacement.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace zv::qt {

// String atoms keep the 16-bit range the program's atoms have always had.
inline constexpr Atom kFirstAtom = 0xC000;
inline constexpr Atom kLastAtom = 0xFFFF;

struct AtomRecord {
    Atom value;
    unsigned count;
    std::string name;
};

struct AtomTable {
    Atom next = kFirstAtom;  // where the search for a free value starts, so values rotate
    std::vector<AtomRecord> records;
};

// nullopt when the text is not a table this program wrote.
std::optional<AtomTable> ParseAtomTable(std::string_view text);
std::string FormatAtomTable(const AtomTable& table);

// The file's bytes, "" when it does not exist yet, nullopt when it cannot be read.
std::optional<std::string> ReadAtomFile(const std::filesystem::path& file);
// Writes a temporary file (file's name and six more characters) in the same directory, flushes it
// and renames it over file; 0, or the errno of the step that failed.
int ReplaceAtomFile(const std::filesystem::path& file, std::string_view text);
// Removes the temporary files of replacements that never finished, as a copy killed halfway
// leaves them. Only whoever holds the table's exclusive lock may call it: no other replacement
// can be under way then.
void RemoveAbandonedTemporaries(const std::filesystem::path& file);

}  // namespace zv::qt
