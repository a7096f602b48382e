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

    // The trimmed value of the first matching key of the first matching section, with one pair
    // of enclosing double quotes taken off.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

    // Sets the value in place, or adds the key at the end of its section, or adds the section
    // at the end of the document. New lines take the line end of the document's first line
    // that has one, LF in a document without any; every other line keeps its own. A value that
    // would not read back as it is (blanks at an end, enclosing quotes) is written quoted.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    std::string Text() const;

  private:
    struct Line {
        std::string text;  // without its line end
        // "\r\n", "\n" or "\r"; "" for a last line without one.
        std::string end;
    };
    // The first section of that name: its header's index and one past its last line.
    struct SectionRange {
        std::size_t header = 0;
        std::size_t end = 0;
    };

    std::optional<SectionRange> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(const SectionRange& range, std::string_view key) const;
    std::string NewLineEnd() const;
    // Gives the line a full line end before another line follows it.
    void EndLine(Line& line, const std::string& end);

    std::vector<Line> lines_;
    bool byteOrderMark_ = false;  // kept as the file had it
};

}  // namespace zv
