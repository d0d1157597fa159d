// Library name matching and output replacement for the plug-in loaders.
#include "host/PluginHostRules.h"

#include "base/CaseFold.h"

namespace velmor {
namespace {

// ReplacementOutput walks this front to back, so an earlier entry wins wherever the two sit in the
// table.
constexpr std::string_view kPreferredReplacements[] = {"out_legacy.dll", "out_mixer.dll"};

} // namespace

bool SameLibraryName(std::string_view a, std::string_view b) {
    return EqualsNoCase(a, b);
}

std::optional<std::size_t> FindLibrary(const std::vector<std::string> &names,
                                       std::string_view wanted) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameLibraryName(names[i], wanted))
            return i;
    return std::nullopt;
}

// The removed module is skipped by index, not by name, so names may still hold it, and another
// entry with the same name stays a candidate.
std::string ReplacementOutput(const std::vector<std::string> &names, std::size_t removed) {
    for (std::string_view preferred : kPreferredReplacements)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (i != removed && SameLibraryName(names[i], preferred))
                return names[i];
    // The condition tests i before lowering it, so the unsigned count stops at 0 without wrapping.
    // With three names and removed 2, slot 2 is skipped and names[1] is returned.
    for (std::size_t i = names.size(); i-- > 0;)
        if (i != removed)
            return names[i];
    return {};
}

bool BothCtrlNamed(std::string_view heldKeys) {
    bool left = false;
    bool right = false;
    std::size_t pos = 0;
    while (pos < heldKeys.size()) {
        // Either character ends a word, so "lctrl, rctrl" also yields an empty word between comma
        // and blank, which matches no key name.
        const std::size_t end = heldKeys.find_first_of(", ", pos);
        const std::string_view word = heldKeys.substr(
            pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (EqualsNoCase(word, "ctrl"))
            left = right = true;
        else if (EqualsNoCase(word, "lctrl"))
            left = true;
        else if (EqualsNoCase(word, "rctrl"))
            right = true;
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return left && right;
}

int VisPriorityLevel(int setting) {
    return setting >= 0 && setting <= 4 ? setting : 2;
}

VisPluginChoice ParseVisSpec(std::u16string_view spec, std::u16string_view visDir) {
    VisPluginChoice choice;
    std::u16string_view file = spec;
    // File names may hold commas of their own: the index follows the last one.
    if (const std::size_t comma = spec.rfind(u','); comma != std::u16string_view::npos) {
        // "a,b.dll,2" gives the file "a,b.dll" and the digits "2".
        file = spec.substr(0, comma);
        std::u16string_view digits = spec.substr(comma + 1);
        while (!digits.empty() && digits.front() == u' ')
            digits.remove_prefix(1);
        int index = 0;
        // The limit is tested before the multiplication, so index never passes 1000009 and the int
        // cannot overflow. A character that is no digit ends the number: "3x" gives 3 and "-1"
        // gives 0.
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9' || index > 100000)
                break;
            index = index * 10 + (c - u'0');
        }
        choice.index = index;
    }
    const bool drive = file.size() >= 2 && file[1] == u':';
    const bool rooted = !file.empty() && (file[0] == u'\\' || file[0] == u'/');
    if (drive || rooted || visDir.empty()) {
        choice.path.assign(file);
        return choice;
    }
    choice.path.assign(visDir);
    // visDir is not empty here, as the return above took that case, so back() is valid.
    if (choice.path.back() != u'\\' && choice.path.back() != u'/')
        choice.path += u'\\';
    choice.path.append(file);
    return choice;
}

} // namespace velmor
