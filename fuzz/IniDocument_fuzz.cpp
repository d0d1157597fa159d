// Fuzz target for the ini document: any bytes parse; the text written back parses to the same
// sections and values; a value set reads back as set (line breaks as blanks, blanks around it
// trimmed, a quoted value unquoted), also after writing and parsing again, and can be removed.
#include "FuzzMain.h"

#include "platform/IniDocument.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Every (section, key) of the document with the value a lookup gives.
struct Entry {
    std::string section, key;
    std::optional<std::string> value;
};
std::vector<Entry> Entries(const velmor::IniDocument &doc) {
    std::vector<Entry> out;
    for (const std::string &section : doc.Sections())
        for (const std::string &key : doc.Keys(section))
            out.push_back({section, key, doc.Get(section, key)});
    return out;
}

bool SameEntries(const std::vector<Entry> &a, const std::vector<Entry> &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].section != b[i].section || a[i].key != b[i].key || a[i].value != b[i].value)
            return false;
    return true;
}

// What the profile functions trim around names and values (a Ctrl-Z ends old text files).
constexpr const char *kBlanks = " \t\x1a";

std::string Expected(std::string value) {
    for (char &c : value)
        if (c == '\r' || c == '\n')
            c = ' ';
    const std::size_t first = value.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    value = value.substr(first, value.find_last_not_of(kBlanks) - first + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    velmor::IniDocument doc = velmor::IniDocument::Parse(bytes);
    const std::vector<Entry> before = Entries(doc);
    Require(SameEntries(Entries(velmor::IniDocument::Parse(doc.Serialize())), before));

    // An edit taken from the input itself: section, key and value are its first three lines.
    std::vector<std::string> lines;
    for (std::size_t at = 0; lines.size() < 3 && at <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        lines.emplace_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    lines.resize(3);
    const std::string &section = lines[0], &key = lines[1], &value = lines[2];
    // Names the profile functions cannot hold (blank or with a bracket, '=' or line break)
    // are not set by the player.
    const auto usable = [](const std::string &name, bool isKey) {
        const std::string_view blanks = kBlanks;
        return !name.empty() && name.find_first_of(isKey ? "=\r\n" : "]\r\n") == std::string::npos &&
               blanks.find(name.front()) == std::string_view::npos &&
               blanks.find(name.back()) == std::string_view::npos && name.front() != '[';
    };
    if (!usable(section, false) || !usable(key, true))
        return;
    doc.Set(section, key, value);
    Require(doc.Get(section, key) == Expected(value));
    const velmor::IniDocument reread = velmor::IniDocument::Parse(doc.Serialize());
    Require(reread.Get(section, key) == Expected(value));
    Require(doc.Remove(section, key) == true);
}
