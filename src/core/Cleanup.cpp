// The deferred deletions named by the ini file, limited to what this program itself created.
#include "core/Cleanup.h"

#include "core/AppPaths.h"
#include "base/PathText.h"
#include "base/Text.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/ProfileFile.h"

#include <algorithm>

namespace velmor {
namespace {

// Each prefix must stay three characters long, since IsOwnScratchDirectory cuts the digits out at
// offset 3.
constexpr std::u16string_view kScratchPrefixes[] = {u"VLS", u"VLZ"};
constexpr std::u16string_view kPluginPrefixes[] = {u"gen_", u"in_",  u"out_",
                                                   u"dsp_", u"vis_", u"enc_"};

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

std::u16string_view TrimTrailingSeparators(std::u16string_view path) {
    while (!path.empty() && IsPathSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

// The loop runs one step past the last character so that the final part, which no separator ends,
// is tested too. Only whole parts count: "a..b" passes, "a\..\b" does not.
bool HasDotParts(std::u16string_view path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || IsPathSeparator(path[i])) {
            const std::u16string_view part = path.substr(start, i - start);
            if (part == u"." || part == u"..")
                return true;
            start = i + 1;
        }
    }
    return false;
}

// Separators compared as one kind, letters without regard to case.
bool SamePath(std::u16string_view a, std::u16string_view b) {
    // Case and the kind of separator do not change the length, so unequal lengths settle the
    // question and let the loop index both texts.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (IsPathSeparator(a[i]) && IsPathSeparator(b[i]))
            continue;
        if (!EqualsNoCase(a.substr(i, 1), b.substr(i, 1)))
            return false;
    }
    return true;
}

// The file part of path when path lies directly inside dir.
std::optional<std::u16string_view> NameDirectlyInside(std::u16string_view path,
                                                      std::u16string_view dir) {
    // Purely textual, without asking the file system. The result is a view into path and lives no
    // longer than the text behind it.
    dir = TrimTrailingSeparators(dir);
    // Without the dot test, "C:\Temp\.." would pass as an entry of "C:\Temp" although it names the
    // parent. An empty dir contains nothing.
    if (dir.empty() || HasDotParts(path) || HasDotParts(dir))
        return std::nullopt;
    path = TrimTrailingSeparators(path);
    const std::u16string_view name = FilePart(path);
    // The length allows exactly one separator between dir and name: for "C:\Temp" and
    // "C:\Temp\VLS1A.tmp" it is 17 = 7 + 1 + 9. A doubled separator makes the path too long and is
    // refused.
    if (name.empty() || path.size() != dir.size() + 1 + name.size() ||
        !SamePath(DirectoryPart(path), dir))
        return std::nullopt;
    return name;
}

std::string KeyWithClass(std::string_view prefix, std::u16string_view className) {
    std::string key(prefix);
    key += WideToAnsi(className);
    return key;
}

} // namespace

std::string SkinCleanupKey(std::u16string_view className) {
    return KeyWithClass("skin_clean_up", className);
}

std::string LangCleanupKey(std::u16string_view className) {
    return KeyWithClass("lang_clean_up", className);
}

bool IsOwnScratchDirectory(std::u16string_view path, std::u16string_view tempDir) {
    const auto name = NameDirectlyInside(path, tempDir);
    if (!name)
        return false;
    const bool prefixed =
        std::any_of(std::begin(kScratchPrefixes), std::end(kScratchPrefixes),
                    [&](std::u16string_view p) { return StartsWithNoCase(*name, p); });
    if (!prefixed || !EndsWithNoCase(*name, u".tmp"))
        return false;
    // The subtraction cannot wrap: no prefix shares a character with ".tmp", so a name that passed
    // both tests has at least seven. "VLS1A.tmp" leaves "1A"; "VLS.tmp" leaves nothing and is
    // refused below.
    const std::u16string_view digits = name->substr(3, name->size() - 3 - 4);
    return !digits.empty() && digits.size() <= 4 &&
           std::all_of(digits.begin(), digits.end(), IsHexDigit);
}

bool IsRemovablePluginFile(std::u16string_view path, std::span<const std::u16string> pluginDirs) {
    for (const std::u16string &dir : pluginDirs) {
        const auto name = NameDirectlyInside(path, dir);
        if (!name || !EndsWithNoCase(*name, u".dll"))
            continue;
        const bool prefixed = std::any_of(
            std::begin(kPluginPrefixes), std::end(kPluginPrefixes), [&](std::u16string_view p) {
                // The 4 is the length of ".dll", so at least one character must stand between
                // prefix and extension: "gen_x.dll" passes with 9 > 8, "gen_.dll" fails with 8 >
                // 8.
                return name->size() > p.size() + 4 && StartsWithNoCase(*name, p);
            });
        if (prefixed)
            return true;
    }
    return false;
}

// With no value to read, the ini file is not written. Otherwise the key goes even when RemoveTree
// fails, so a deletion is tried once and not repeated at the next start.
void CleanUpScratchKey(ProfileFile &ini, std::string_view key, std::u16string_view tempDir,
                       FileSystem &fs) {
    const auto dir = ReadIniText(ini, key, kPathMax);
    if (!dir)
        return;
    if (IsOwnScratchDirectory(*dir, tempDir))
        (void)fs.RemoveTree(*dir);
    (void)WriteIniText(ini, key, std::nullopt);
}

void RemovePendingPlugin(ProfileFile &ini, std::span<const std::u16string> pluginDirs,
                         FileSystem &fs) {
    const auto file = ReadIniText(ini, kRemovePluginKey, kPathMax);
    if (!file)
        return;
    // The check decides only whether the file is deleted; the key is dropped either way, and a
    // failed deletion is not tried again.
    if (IsRemovablePluginFile(*file, pluginDirs))
        (void)fs.DeleteFile(*file);
    (void)WriteIniText(ini, kRemovePluginKey, std::nullopt);
}

} // namespace velmor
