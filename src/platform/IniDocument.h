// An ini file held as its lines, with the lookup rules of the Win32 private-profile functions,
// rewritten with every line it did not change kept in place (comments, unknown sections, order).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Bytes are opaque (ANSI or UTF-8); only ASCII letters fold for the case-insensitive compare.
// Rules: sections and keys match without regard to case; the first matching section and the
// first matching key in it win; key and value are trimmed of blanks, tabs and CR, and a value
// enclosed in matching single or double quotes loses them. Only lines with '=' are entries (a
// ';' line is an entry like any other, as the system functions see it); every other line is kept
// as it is. Not thread-safe.
class IniDocument {
public:
    IniDocument() = default;
    // Accepts LF or CR LF line ends; a UTF-8 byte-order mark is kept and re-emitted.
    static IniDocument Parse(std::string_view bytes);
    // Lines joined with CR LF, the last one terminated too.
    std::string Serialize() const;

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Replaces the first matching key's line, or appends the key after the section's last
    // entry, or appends the section at the end of the file. CR and LF become blanks.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first matching key; false when there was none.
    bool Remove(std::string_view section, std::string_view key);
    // Removes the first matching section with all its lines.
    bool RemoveSection(std::string_view section);

    // Entry names of the first matching section, in file order (duplicates included).
    std::vector<std::string> Keys(std::string_view section) const;
    // Section names in file order.
    std::vector<std::string> Sections() const;

private:
    struct Range {
        std::size_t header; // index of the "[name]" line
        std::size_t end;    // one past the section's last line
    };
    std::optional<Range> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(const Range &range, std::string_view key) const;

    std::vector<std::string> lines_;
    bool bom_ = false;
};

} // namespace velmor
