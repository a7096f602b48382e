// An INI file held as its lines, for lookups and for edits that keep every other line as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class IniDocument {
  public:
    IniDocument() = default;
    explicit IniDocument(std::string_view text);

    // The trimmed value of the first matching key of the first matching section.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

    // Sets the value in place, or adds the key at the end of its section, or adds the section
    // at the end of the document. New lines take the document's own line end.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    std::string Text() const;

  private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\r\n", "\n", or "" for a last line without one
    };
    // The first section of that name: its header's index and one past its last line.
    struct SectionRange {
        std::size_t header = 0;
        std::size_t end = 0;
    };

    std::optional<SectionRange> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(const SectionRange& range, std::string_view key) const;
    std::string NewLineEnd() const;

    std::vector<Line> lines_;
};

}  // namespace zv
