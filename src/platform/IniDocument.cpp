// In-memory ini document with the private-profile lookup rules; see IniDocument.h.
#include "platform/IniDocument.h"

#include "base/CaseFold.h"

namespace velmor {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}


// The name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> HeaderName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// Only "name=value" lines are entries. A ';' line is no comment to the system functions: a
// ";name=value" line is found under the key ";name", so it is treated the same way here.
bool IsEntry(std::string_view line) {
    return line.find('=') != std::string_view::npos;
}

// Key name of an entry line (caller has ruled out headers and non-entries).
std::string_view EntryName(std::string_view line) {
    return Trim(line.substr(0, line.find('=')));
}

std::string_view EntryValue(std::string_view line) {
    std::string_view value = Trim(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// A line break inside a key or value would smuggle further lines into the file.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char &c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return line;
}

std::string EntryLine(std::string_view key, std::string_view value) {
    return OneLine(key) + "=" + OneLine(value);
}

} // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument doc;
    if (bytes.substr(0, kBom.size()) == kBom) {
        doc.bom_ = true;
        bytes.remove_prefix(kBom.size());
    }
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        std::string_view line = bytes.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        doc.lines_.emplace_back(line);
        if (nl == std::string_view::npos)
            break;
        bytes.remove_prefix(nl + 1);
    }
    return doc;
}

std::string IniDocument::Serialize() const {
    std::string out;
    if (bom_)
        out.append(kBom);
    for (const std::string &line : lines_)
        out.append(line).append("\r\n");
    return out;
}

std::optional<IniDocument::Range> IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = HeaderName(lines_[i]);
        if (!name || !EqualsNoCase(*name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines_.size() && !HeaderName(lines_[end]))
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindKey(const Range &range, std::string_view key) const {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        if (IsEntry(lines_[i]) && EqualsNoCase(EntryName(lines_[i]), key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    const auto line = FindKey(*range, key);
    if (!line)
        return std::nullopt;
    return std::string(EntryValue(lines_[*line]));
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    const auto range = FindSection(section);
    if (!range) {
        if (!lines_.empty() && !Trim(lines_.back()).empty())
            lines_.emplace_back();
        lines_.push_back("[" + OneLine(section) + "]");
        lines_.push_back(EntryLine(key, value));
        return;
    }
    if (const auto line = FindKey(*range, key)) {
        // Keep the spelling the file already uses for the key.
        const std::string name(EntryName(lines_[*line]));
        lines_[*line] = EntryLine(name, value);
        return;
    }
    // After the section's last non-blank line, so the blank line before the next section stays.
    std::size_t at = range->end;
    while (at > range->header + 1 && Trim(lines_[at - 1]).empty())
        --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), EntryLine(key, value));
}

bool IniDocument::Remove(std::string_view section, std::string_view key) {
    const auto range = FindSection(section);
    if (!range)
        return false;
    const auto line = FindKey(*range, key);
    if (!line)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
    return true;
}

bool IniDocument::RemoveSection(std::string_view section) {
    const auto range = FindSection(section);
    if (!range)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
    return true;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    const auto range = FindSection(section);
    if (!range)
        return keys;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        if (IsEntry(lines_[i]))
            keys.emplace_back(EntryName(lines_[i]));
    }
    return keys;
}

std::vector<std::string> IniDocument::Sections() const {
    std::vector<std::string> names;
    for (const std::string &line : lines_) {
        if (const auto name = HeaderName(line))
            names.emplace_back(*name);
    }
    return names;
}

} // namespace velmor
