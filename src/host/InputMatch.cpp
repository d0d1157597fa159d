// Choosing an input module and the lists made from the modules' extension lists.
#include "host/InputMatch.h"

#include "base/Text.h"
#include "platform/CodePage.h"

#include <algorithm>

namespace velmor {
namespace {

// Chooses the input module for a path and builds extension lists and open-dialog filters from the
// modules' extension groups. Find does the choosing: claims first, then extensions, and without a
// cursor also the path before its query and a made-up name with the default extension. Modules are
// known by index, absent ones are skipped, and within a pass the lowest index wins. Matching and
// list building both split groups with SplitExtensionGroup, so they see the same tokens. Filters
// are built in UTF-16, and the ANSI form is converted from that.
constexpr std::u16string_view kUrlMark = u"://";
constexpr std::u16string_view kNoModuleScheme = u"audit://";
constexpr std::u16string_view kQueryChars = u"?&=";
constexpr std::u16string_view kDefaultStem = u"hi.";

// The last dot counts only when no slash follows it: "C:\a.b\song" has no extension, while "song."
// has an empty one, which is not the same as none.
std::optional<std::u16string_view> PlainExtension(std::u16string_view path) {
    const std::size_t pos = path.find_last_of(u"./\\");
    if (pos == std::u16string_view::npos || path[pos] != u'.')
        return std::nullopt;
    return path.substr(pos + 1);
}

bool HasQueryChars(std::u16string_view text) {
    return text.find_first_of(kQueryChars) != std::u16string_view::npos;
}

// Visits in order of module, group and token. A token listed by two modules is visited twice.
template <class Visit> void ForEachToken(const InputModuleSet &modules, Visit visit) {
    for (std::size_t i = 0; i < modules.Count(); ++i) {
        if (!modules.Present(i))
            continue;
        for (const InputExtensionGroup &group : modules.Groups(i))
            for (std::string_view token : SplitExtensionGroup(group.extensions))
                visit(i, token);
    }
}

// Rejects a start equal to the count, so a cursor stepped past the last module simply finds
// nothing.
bool StartIndexValid(const InputModuleSet &modules, int start) {
    return start >= 0 && static_cast<std::size_t>(start) < modules.Count();
}

// Runs over the modules before any extension is compared, so a claim by module 5 beats an
// extension match by module 0.
int ClaimPass(InputModuleSet &modules, std::u16string_view path, int start) {
    for (std::size_t i = static_cast<std::size_t>(start); i < modules.Count(); ++i)
        if (modules.Present(i) && modules.Claims(i, path))
            return static_cast<int>(i);
    return -1;
}

int ExtensionPass(const InputModuleSet &modules, std::u16string_view extension, int start) {
    for (std::size_t i = static_cast<std::size_t>(start); i < modules.Count(); ++i) {
        if (!modules.Present(i))
            continue;
        for (const InputExtensionGroup &group : modules.Groups(i))
            for (std::string_view token : SplitExtensionGroup(group.extensions))
                if (ExtensionEqualsToken(extension, AnsiToWide(token)))
                    return static_cast<int>(i);
    }
    return -1;
}

InputChoice Find(InputModuleSet &modules, std::u16string_view path, int *cursor,
                 std::string_view defaultExtension, bool inDefaultRule) {
    InputChoice choice;
    // This scheme ends the search before every pass and fallback, so not even the default
    // extension gives it a module.
    if (StartsWithNoCase(path, kNoModuleScheme)) {
        if (cursor)
            *cursor = -1;
        return choice;
    }
    const std::optional<std::u16string> extension = MatchExtension(path);
    const int start = cursor ? std::max(*cursor, 0) : 0;
    if (StartIndexValid(modules, start)) {
        choice.index = ClaimPass(modules, path, start);
        if (choice.index < 0 && extension)
            choice.index = ExtensionPass(modules, *extension, start);
    }
    // A caller with a cursor is walking through the matches, so it gets the plain result. The
    // fallbacks below would keep producing an answer and the walk could not end.
    if (cursor) {
        *cursor = choice.index;
        return choice;
    }
    if (choice.index >= 0)
        return choice;

    const std::size_t url = path.find(kUrlMark);
    const std::size_t query =
        url == std::u16string_view::npos ? url : path.find(u'?', url + kUrlMark.size());
    if (extension && query != std::u16string_view::npos) {
        // The shortened path has no "?" left after its "://", so this recursion goes one level
        // deep. The inner call applies the default rule itself, and its result is final.
        InputChoice retry =
            Find(modules, path.substr(0, query), nullptr, defaultExtension, inDefaultRule);
        return retry;
    }
    // Stops the recursion when even the made-up name found no module.
    if (inDefaultRule)
        return choice;
    choice.resetDefaultExtension = DefaultExtensionUnusable(defaultExtension);
    const std::string_view ext =
        choice.resetDefaultExtension ? kFallbackExtension : defaultExtension;
    // With the default "mp3" this searches for "hi.mp3", so the module that takes such files also
    // gets the paths nobody recognised.
    const std::u16string madeUp = std::u16string(kDefaultStem) + AnsiToWide(ext);
    const bool reset = choice.resetDefaultExtension;
    choice = Find(modules, madeUp, nullptr, ext, true);
    // The inner search replaced choice and does not set the flag itself, so the saved value is put
    // back for the caller.
    choice.resetDefaultExtension = reset;
    return choice;
}

// Appends the filter entry (text, patterns) with their terminators.
template <class String, class View>
void AppendEntry(String &out, const View &text, const View &patterns) {
    out.append(text);
    out.push_back(0);
    out.append(patterns);
    out.push_back(0);
}

// Turns "mp3;mp2" into "*.mp3;*.mp2". A group without tokens gives an empty string, which the
// callers skip.
std::u16string GroupPatterns(std::string_view extensions) {
    std::u16string patterns;
    for (std::string_view token : SplitExtensionGroup(extensions)) {
        if (!patterns.empty())
            patterns.push_back(u';');
        patterns += u"*." + AnsiToWide(token);
    }
    return patterns;
}

// The first group of a module: what the "mod;" and "aiff" rules look at.
std::string_view FirstGroup(const InputModuleSet &modules, std::size_t i) {
    const std::vector<InputExtensionGroup> &groups = modules.Groups(i);
    return groups.empty() ? std::string_view() : std::string_view(groups.front().extensions);
}

// Orders the patterns so that the "aiff" module and then the "mod;" module come after the others.
// Only the first module fitting each rule is moved.
std::u16string AllTypesPatterns(const InputModuleSet &modules, const OpenFilterTexts &texts) {
    std::optional<std::size_t> modModule, aiffModule;
    for (std::size_t i = 0; i < modules.Count(); ++i) {
        if (!modules.Present(i))
            continue;
        const std::string_view first = FirstGroup(modules, i);
        // "mod;" must open the group, semicolon included, so a group that is just "mod" does not
        // count; "aiff" may stand anywhere in it.
        if (!modModule && first.starts_with("mod;"))
            modModule = i;
        if (!aiffModule && first.find("aiff") != std::string_view::npos)
            aiffModule = i;
    }
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < modules.Count(); ++i)
        if (modules.Present(i) && i != modModule && i != aiffModule)
            order.push_back(i);
    if (aiffModule)
        order.push_back(*aiffModule);
    // One module can fit both rules; the second test keeps it from being listed twice.
    if (modModule && modModule != aiffModule)
        order.push_back(*modModule);

    std::u16string patterns = texts.playlistPatterns;
    for (std::size_t i : order)
        for (const InputExtensionGroup &group : modules.Groups(i)) {
            const std::u16string more = GroupPatterns(group.extensions);
            // Skipping empty groups avoids a doubled ";" in the patterns.
            if (more.empty())
                continue;
            if (!patterns.empty())
                patterns.push_back(u';');
            patterns += more;
        }
    return patterns;
}

// Replaces the first "%s" as plain text: other percent signs stay, and a "%s" inside value is not
// expanded.
std::u16string FormatOnce(std::u16string_view format, std::u16string_view value) {
    std::u16string out(format);
    const std::size_t pos = out.find(u"%s");
    if (pos != std::u16string::npos)
        out.replace(pos, 2, value);
    return out;
}

std::u16string BuildFilter(const InputModuleSet &modules, const OpenFilterTexts &texts,
                           std::u16string_view playlistText) {
    std::u16string out;
    AppendEntry(out, std::u16string_view(texts.allTypes),
                std::u16string_view(AllTypesPatterns(modules, texts)));
    AppendEntry(out, playlistText, std::u16string_view(texts.playlistPatterns));
    for (std::size_t i = 0; i < modules.Count(); ++i) {
        if (!modules.Present(i))
            continue;
        for (const InputExtensionGroup &group : modules.Groups(i)) {
            const std::u16string patterns = GroupPatterns(group.extensions);
            if (patterns.empty())
                continue;
            // An empty display text would end the filter early: show the patterns instead.
            const std::u16string text =
                group.description.empty() ? patterns : AnsiToWide(group.description);
            AppendEntry(out, std::u16string_view(text), std::u16string_view(patterns));
        }
    }
    AppendEntry(out, std::u16string_view(texts.allFiles), std::u16string_view(u"*.*"));
    // The extra terminator after the last entry marks the end of the filter for the open dialog.
    // The result holds nulls throughout, so use its size and not a terminated-string length.
    out.push_back(0);
    out.shrink_to_fit();
    return out;
}

} // namespace

// Reads pairs of terminated texts up to an empty extensions text or the end of raw.
// "mp3;mp2\0MPEG\0\0" gives one group, "mp3;mp2" described as "MPEG", and the next empty text
// stops the loop.
std::vector<InputExtensionGroup> ParseExtensionList(std::string_view raw) {
    std::vector<InputExtensionGroup> groups;
    std::size_t pos = 0;
    auto next = [&]() -> std::optional<std::string_view> {
        if (pos >= raw.size())
            return std::nullopt;
        // A missing terminator makes the text run to the end of raw. pos then lies beyond the end,
        // which the test above catches on the next call.
        const std::size_t end = std::min(raw.find('\0', pos), raw.size());
        const std::string_view text = raw.substr(pos, end - pos);
        pos = end + 1;
        return text;
    };
    while (const std::optional<std::string_view> extensions = next()) {
        if (extensions->empty())
            break;
        // A list that breaks off after the extensions still yields that group, with an empty
        // description.
        const std::optional<std::string_view> description = next();
        groups.push_back({std::string(*extensions), std::string(description.value_or(""))});
        if (!description)
            break;
    }
    return groups;
}

// The tokens are views into group, whose text must outlive them. Empty pieces are dropped:
// "mp3;;mp2;" gives "mp3" and "mp2".
std::vector<std::string_view> SplitExtensionGroup(std::string_view group) {
    std::vector<std::string_view> tokens;
    while (!group.empty()) {
        const std::size_t semi = group.find(';');
        const std::string_view token = group.substr(0, semi);
        if (!token.empty())
            tokens.push_back(token);
        if (semi == std::string_view::npos)
            break;
        group.remove_prefix(semi + 1);
    }
    return tokens;
}

std::optional<std::u16string> MatchExtension(std::u16string_view widePath) {
    // Matching sees what an ANSI module would: characters outside the code page become "?".
    const std::u16string path = AnsiToWide(WideToAnsi(widePath));
    std::u16string_view rest = path;
    std::optional<std::u16string_view> extension = PlainExtension(rest);
    // Only paths with "://" are shortened, so a local "a.b&c" keeps the extension "b&c".
    if (extension && HasQueryChars(*extension) &&
        rest.find(kUrlMark) != std::u16string_view::npos) {
        while (!extension || HasQueryChars(*extension)) {
            const std::size_t query = rest.rfind(u'?');
            if (query == std::u16string_view::npos)
                break;
            rest = rest.substr(0, query);
            extension = PlainExtension(rest);
        }
    }
    if (!extension)
        return std::nullopt;
    // Copied because the view points into the local path.
    return std::u16string(CutUtf16(*extension, kMatchExtensionChars));
}

// Only the token is cut here; the extension is expected as MatchExtension returns it. Lengths must
// agree as well, so "mp" does not match "mp3".
bool ExtensionEqualsToken(std::u16string_view extension, std::u16string_view token) {
    token = CutUtf16(token, kMatchTokenChars);
    return std::equal(extension.begin(), extension.end(), token.begin(), token.end(),
                      [](char16_t a, char16_t b) { return FoldLetter(a) == FoldLetter(b); });
}

bool DefaultExtensionUnusable(std::string_view defaultExtension) {
    return defaultExtension.empty() || defaultExtension.front() == ' ';
}

// Pass a cursor to walk through the matching modules, stepping it past each result, or null for
// the single best choice with all the fallbacks.
InputChoice FindInputModule(InputModuleSet &modules, std::u16string_view path, int *cursor,
                            std::string_view defaultExtension) {
    return Find(modules, path, cursor, defaultExtension, false);
}

// Gives "mp3\0mp2\0\0" for two tokens, and a lone terminator when there are none.
std::string ListInputExtensions(const InputModuleSet &modules) {
    std::string out;
    ForEachToken(modules, [&](std::size_t, std::string_view token) {
        out.append(token);
        out.push_back('\0');
    });
    out.push_back('\0');
    return out;
}

std::u16string ListInputExtensionsWide(const InputModuleSet &modules) {
    std::u16string out;
    ForEachToken(modules, [&](std::size_t, std::string_view token) {
        // Converted token by token, so the terminators never pass through the conversion.
        out.append(AnsiToWide(token));
        out.push_back(u'\0');
    });
    out.push_back(u'\0');
    return out;
}

std::u16string BuildOpenFilterWide(const InputModuleSet &modules, const OpenFilterTexts &texts) {
    return BuildFilter(modules, texts, FormatOnce(texts.playlistFormat, texts.playlistPatterns));
}

// The playlist entry uses playlistAnsiText as it is, where the wide form puts the patterns into
// playlistFormat.
std::string BuildOpenFilter(const InputModuleSet &modules, const OpenFilterTexts &texts) {
    std::string out;
    const std::u16string wide = BuildFilter(modules, texts, texts.playlistAnsiText);
    // Converted entry by entry: the terminators stay where they are.
    std::u16string_view rest = wide;
    // The closing extra terminator is read as one empty entry and written out again, so "a\0b\0\0"
    // keeps all three of its terminators.
    while (!rest.empty()) {
        const std::size_t end = rest.find(u'\0');
        out += WideToAnsi(rest.substr(0, end));
        out.push_back('\0');
        if (end == std::u16string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return out;
}

void IdentificationSuffix::Append(std::string_view token) {
    // Requires room for at least the colon, which also keeps the subtraction below from wrapping.
    // With one character left, the colon takes it and nothing of the token follows.
    if (token.empty() || text_.size() >= kMaxChars)
        return;
    text_.push_back(':');
    text_.append(token.substr(0, kMaxChars - text_.size()));
}

std::string ClientVersionText(std::string_view version, std::string_view brand,
                              const IdentificationSuffix &suffix) {
    std::string text = "vl";
    text.append(version);
    if (!brand.empty()) {
        text.push_back('.');
        text.append(brand);
    }
    // The suffix brings its own colons, so no separator is added. Version "1.2", brand "x" and the
    // suffix ":abc" give "vl1.2.x:abc".
    text.append(suffix.Text());
    return text;
}

} // namespace velmor
