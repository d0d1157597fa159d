// Fuzz target for the command-line parser and the entry tokenizer: any UTF-16 text (two bytes a
// unit) must parse within the argument caps, and the remaining text must be the input's tail.
#include "FuzzMain.h"

#include "core/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>


namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool IsTail(std::u16string_view text, std::u16string_view tail) {
    return tail.size() <= text.size() && text.substr(text.size() - tail.size()) == tail;
}

void Check(const std::uint8_t *data, std::size_t size) {
    // An exact-size copy, so a read past the end is caught by ASan.
    std::vector<char16_t> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::u16string_view text(units.data(), units.size());

    Require(IsTail(text, velmor::SkipProgramName(text)));

    const velmor::CommandLineResult r = velmor::ParseCommandLine(text);
    Require(IsTail(text, r.remaining));
    Require(r.action == velmor::CommandAction::None || r.remaining.empty());
    Require(r.argument.size() <= velmor::kArgumentMax);
    if (r.overrides.className)
        Require(!r.overrides.className->empty() &&
                r.overrides.className->size() <= velmor::kClassNameMax);
    if (r.overrides.iniFile)
        Require(r.overrides.iniFile->size() <= velmor::kIniFileMax);

    std::size_t total = 0;
    for (const std::u16string &entry : velmor::SplitEntries(text)) {
        Require(!entry.empty() && entry.size() <= velmor::kEntryMax);
        Require(entry.find(u'"') == std::u16string::npos);
        total += entry.size();
    }
    Require(total <= text.size());

    if (const auto path = velmor::ParseBookmarkForm(text))
        Require(path->size() <= velmor::kBookmarkPathMax);
    Require(velmor::ParseBookmarkForm(velmor::FormatBookmarkForm(text)).has_value());

    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const velmor::BurnRequest burn = velmor::ParseBurnArgument(bytes);
    if (burn.result == velmor::kBurnOk)
        Require(burn.drive >= 'A' && burn.drive <= 'Z' && !burn.playlist.empty());
}

} // namespace

void FuzzOne(const std::uint8_t *data, std::size_t size) { Check(data, size); }
