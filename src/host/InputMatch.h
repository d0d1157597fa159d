// The platform-free rules of the input plug-in host: choosing a module for a path (claim pass,
// extension pass, cursor, URL and default-extension fall-backs), the extension list and the
// open-file filter built from the modules' extension lists, and the identification suffix.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// One pair of a module's extension list, copied out of the plug-in: ANSI texts.
struct InputExtensionGroup {
    std::string extensions;  // ";"-separated, without dots ("mp3;mp2")
    std::string description; // display text of the group
};

// Reads the pairs of an extension list (NUL-terminated strings, ended by an empty string) from
// raw, which holds at most the bytes the caller was able to copy. A group whose description is
// missing (the list ends after it) gets an empty one; nothing past raw is ever read.
[[nodiscard]] std::vector<InputExtensionGroup> ParseExtensionList(std::string_view raw);

// The ";"-separated tokens of a group; empty tokens are dropped (one would end a
// NUL-separated list early).
[[nodiscard]] std::vector<std::string_view> SplitExtensionGroup(std::string_view group);

// The loaded modules in registry order, as the matching sees them. Indices are registry slots;
// a slot emptied by an uninstall is not Present and is skipped by every walk.
class InputModuleSet {
public:
    virtual ~InputModuleSet() = default;
    [[nodiscard]] virtual std::size_t Count() const = 0;
    [[nodiscard]] virtual bool Present(std::size_t index) const = 0;
    // The module's claimsFile through the path wrapper: true when it takes path whatever its
    // extension.
    [[nodiscard]] virtual bool Claims(std::size_t index, std::u16string_view path) = 0;
    [[nodiscard]] virtual const std::vector<InputExtensionGroup> &
    Groups(std::size_t index) const = 0;
};

// Characters of a path's extension that take part in matching, and of each list token.
inline constexpr std::size_t kMatchExtensionChars = 127;
inline constexpr std::size_t kMatchTokenChars = 14;
inline constexpr std::string_view kFallbackExtension = "mp3";

// The extension used for matching: the text after the last "." when no "/" or "\" follows it.
// For a URL ("://") whose extension holds "?", "&" or "=", the query is cut off at the last "?"
// until a clean extension appears or no "?" remains. nullopt: the path has no extension. The
// path passes through the ANSI code page first, as the modules' lists are ANSI.
[[nodiscard]] std::optional<std::u16string> MatchExtension(std::u16string_view path);

// Case-insensitive comparison of an extension with a list token (Latin and Cyrillic letters).
[[nodiscard]] bool ExtensionEqualsToken(std::u16string_view extension, std::u16string_view token);

// The configured default extension as the fall-back uses it: "mp3" when it is empty or begins
// with a space.
[[nodiscard]] bool DefaultExtensionUnusable(std::string_view defaultExtension);

struct InputChoice {
    int index = -1; // registry slot of the module, -1 when none takes the path
    // The fall-back found the configured default extension unusable: the caller stores "mp3".
    bool resetDefaultExtension = false;
};

// Chooses the module for path. cursor, when given, is the first slot to try on entry and the
// chosen slot (or -1) on exit; with a cursor nothing falls back. Without one, a URL with a
// query is tried again without it, and then the module of the default extension is taken
// ("hi." plus defaultExtension, tried once). "audit://" paths have no module. Any thread, as
// long as the set does not change meanwhile.
[[nodiscard]] InputChoice FindInputModule(InputModuleSet &modules, std::u16string_view path,
                                          int *cursor, std::string_view defaultExtension);

// Every token of every group of every module, each NUL-terminated, the whole ended by an empty
// string (so the text ends with two NULs).
[[nodiscard]] std::string ListInputExtensions(const InputModuleSet &modules);
[[nodiscard]] std::u16string ListInputExtensionsWide(const InputModuleSet &modules);

// The texts of the open-file filter that do not come from the modules.
struct OpenFilterTexts {
    std::u16string allTypes;         // "all supported types" entry
    std::u16string playlistFormat;   // wide form's playlist entry, one "%s" for the patterns
    std::u16string playlistAnsiText; // ANSI form's fixed playlist entry text
    std::u16string allFiles;         // "all files" entry
    std::u16string playlistPatterns; // the playlist readers' patterns, "*.m3u;*.pls"
};

// The file-dialog filter: pairs of display text and ";"-joined patterns, each NUL-terminated,
// the whole ended by a second NUL. The first entry lists every extension with the first
// "aiff" module and then the first "mod;" module moved to the end.
[[nodiscard]] std::u16string BuildOpenFilterWide(const InputModuleSet &modules,
                                                 const OpenFilterTexts &texts);
[[nodiscard]] std::string BuildOpenFilter(const InputModuleSet &modules,
                                          const OpenFilterTexts &texts);

// Tokens collected from the modules at init, each preceded by ":", at most kMaxChars in all.
class IdentificationSuffix {
public:
    static constexpr std::size_t kMaxChars = 511;
    // Empty tokens add nothing; the text is cut at kMaxChars.
    void Append(std::string_view token);
    [[nodiscard]] const std::string &Text() const { return text_; }

private:
    std::string text_;
};

// The client version text: "vl" and the version, then "." and the brand when one is set, then
// the identification suffix.
[[nodiscard]] std::string ClientVersionText(std::string_view version, std::string_view brand,
                                            const IdentificationSuffix &suffix);

} // namespace velmor
