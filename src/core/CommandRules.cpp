// The window-free rules of the commands, menus, dialogs and tray icon.
#include "core/CommandRules.h"

#include "base/CaseFold.h"
#include "commands/CommandIds.h"

#include <algorithm>
#include <array>
#include <limits>

namespace velmor {
namespace {

// Turns typed text, settings values, wheel amounts and directory listings into plain results that
// the interface can act on. The free functions keep nothing between calls and work from their
// arguments alone, so they need no order. The one object with state is the matcher: its
// constructor builds the word list once and each match only reads it. The character helpers here
// fold and classify ASCII only. The skin menu is driven by two tables, and the extension table is
// read both ways: to strip an extension while listing, and to put it back when the full skin name
// is wanted.
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Reads a run of digits at pos; saturates far above any time a seek takes.
std::optional<std::int64_t> ReadNumber(std::u16string_view text, std::size_t &pos) {
    // With value at most max / 100, value * 10 plus a digit still fits in 64 bits, so the min
    // below runs before anything can overflow. Digits past the cap are still consumed, which
    // leaves pos after the whole run.
    constexpr std::int64_t kCap = std::numeric_limits<std::int64_t>::max() / 100;
    if (pos >= text.size() || !IsDigit(text[pos]))
        return std::nullopt;
    std::int64_t value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        value = std::min(kCap, value * 10 + (text[pos] - u'0'));
    return value;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::optional<std::int64_t> ParseJumpTime(std::u16string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const std::optional<std::int64_t> first = ReadNumber(text, pos);
    if (!first)
        return std::nullopt;
    std::int64_t minutes = 0;
    std::int64_t seconds = *first;
    // A ':' without a digit after it changes nothing: "5:" stays 5 seconds, while "5:30" becomes 5
    // minutes and 30 seconds, 330000 ms. Text after the last number read is ignored.
    if (pos < text.size() && text[pos] == u':') {
        ++pos;
        if (const std::optional<std::int64_t> second = ReadNumber(text, pos)) {
            minutes = *first;
            seconds = *second;
        }
    }
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    // Compares before multiplying, so a product cannot overflow: 35791 minutes give 2147460000,
    // and 35792 are cut to kMost. Both terms are then at most kMost, and their sum fits easily.
    const auto scaled = [](std::int64_t value, std::int64_t unit) {
        return value > kMost / unit ? kMost : value * unit;
    };
    return std::min(kMost, scaled(minutes, 60000) + scaled(seconds, 1000));
}

std::u16string FormatMinutesSeconds(std::int64_t ms) {
    // The rest of a second is dropped, not rounded: 125999 ms gives total 125 and the text "2:05".
    const std::int64_t total = std::max<std::int64_t>(ms, 0) / 1000;
    const std::string seconds = std::to_string(total % 60);
    const std::string text =
        std::to_string(total / 60) + ":" + (seconds.size() < 2 ? "0" : "") + seconds;
    return std::u16string(text.begin(), text.end());
}

JumpMatcher::JumpMatcher(std::string_view search) {
    std::string word;
    bool quoted = false;
    // Empty words are not stored, so "" or a row of separators adds nothing. The clear is needed
    // because a moved-from string has no guaranteed content.
    const auto flush = [&] {
        if (!word.empty())
            words_.push_back(std::move(word));
        word.clear();
    };
    for (char c : search.substr(0, kJumpSearchChars)) {
        // A quote ends the current word on either side: ab"c d"e gives the words ab, c d and e.
        // Without a closing quote the stretch runs to the end of the cut text, where the last
        // flush stores it.
        if (c == '"') {
            flush();
            quoted = !quoted;
        } else if (quoted || IsWordChar(c)) {
            word += Lower(c);
        } else {
            flush();
        }
    }
    flush();
}

bool JumpMatcher::Matches(std::string_view entryText) const {
    std::string text(entryText.substr(0, kJumpEntryBytes));
    // The words were folded by the same Lower in the constructor, so both sides compare alike;
    // bytes outside A-Z must match exactly.
    std::transform(text.begin(), text.end(), text.begin(), Lower);
    // Words are plain substrings, in whatever order and free to overlap. all_of is true for an
    // empty list, which is how an empty search matches every entry.
    return std::all_of(words_.begin(), words_.end(), [&text](const std::string &word) {
        return text.find(word) != std::string::npos;
    });
}

std::optional<std::u16string> NormaliseAddress(std::u16string_view typed) {
    std::size_t begin = 0;
    while (begin < typed.size() && IsBlank(typed[begin]))
        ++begin;
    std::size_t end = typed.size();
    while (end > begin && IsBlank(typed[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    std::u16string address(typed.substr(begin, end - begin));
    if (address.find(u":/") == std::u16string::npos && address.find(u":\\") == std::u16string::npos)
        address = u"http://" + address;
    return address.substr(0, kAddressChars);
}

std::vector<std::u16string> PushRecentAddress(std::vector<std::u16string> history,
                                              std::u16string_view address, int limit) {
    if (limit <= 0)
        return history;
    std::u16string carried(address);
    const std::size_t most = static_cast<std::size_t>(limit);
    // carried holds the value still looking for a slot. With {A, B, C} and address B, slot 0 takes
    // B and A is carried, then slot 1 takes A and the loop stops: {B, A, C}. With a new D and
    // limit 3 the result is {D, A, B}, and C is left in carried and dropped.
    for (std::size_t i = 0; i < most; ++i) {
        if (i >= history.size()) {
            history.push_back(std::move(carried));
            break;
        }
        // Must be read before the swap, which replaces the old value of this slot. The comparison
        // is exact, so addresses that differ in case are separate entries.
        const bool same = history[i] == address;
        std::swap(history[i], carried);
        if (same)
            break;
    }
    // The loop touches only the first limit slots, so a longer history passed in is shortened
    // here.
    if (history.size() > most)
        history.resize(most);
    return history;
}

bool IsOpenableAddress(std::u16string_view address) {
    const auto startsWith = [address](std::u16string_view prefix) {
        return address.size() > prefix.size() &&
               EqualsNoCase(address.substr(0, prefix.size()), prefix);
    };
    // A web address with a blank, line break or double quote is refused; the path forms below may
    // contain them.
    if (startsWith(u"http://") || startsWith(u"https://"))
        return address.find_first_of(u" \t\r\n\"") == std::u16string::npos;
    // A full path of a file: "X:\..." or "\\server\...".
    const bool drive = address.size() > 3 && address[1] == u':' && address[2] == u'\\' &&
                       ((address[0] >= u'A' && address[0] <= u'Z') ||
                        (address[0] >= u'a' && address[0] <= u'z'));
    const bool unc = address.size() > 2 && address[0] == u'\\' && address[1] == u'\\';
    return drive || unc;
}

std::u16string TrayTip(std::u16string_view title) {
    std::u16string tip;
    for (char16_t c : title) {
        // The pair is counted as a whole: with 126 characters in place an '&' would make 128, so
        // the tip ends there. Nothing after the first character that does not fit is tried.
        const std::size_t need = c == u'&' ? 2 : 1;
        if (tip.size() + need > kTrayTipChars)
            break;
        // A lead surrogate only with its partner.
        if (c >= 0xD800 && c <= 0xDBFF && tip.size() + 2 > kTrayTipChars)
            break;
        tip += c;
        if (c == u'&')
            tip += u'&';
    }
    return tip;
}

int TrayIconResource(int sticon) {
    constexpr std::array<int, 12> kIcons = {131, 162, 163, 164, 167, 169,
                                            178, 179, 180, 181, 182, 262};
    // The range check comes before the subtraction, so 0 or a negative value never becomes an
    // index. 1 gives 131, 12 gives 262, and anything else the fallback 102.
    if (sticon >= 1 && sticon <= static_cast<int>(kIcons.size()))
        return kIcons[static_cast<std::size_t>(sticon - 1)];
    return 102;
}

TaskbarPresence PresenceFor(int taskbarMode) {
    switch (taskbarMode) {
    case 1:
        return {false, true};
    case 2:
        return {true, true};
    case 3:
        return {false, false};
    // Mode 0 and unknown values land here, so a bad setting still leaves a task-bar button.
    default:
        return {true, false};
    }
}

WheelCommand WheelCommandFor(int delta, bool middleButton) {
    // Division truncates towards zero: amounts from -119 to 119 give no command, and a remainder
    // is lost. -300 is -2 notches, so VELMOR_CMD_VOLUME_DOWN with count 4, or VELMOR_CMD_BACK_5S
    // with count 2.
    const int notches = delta / 120;
    if (notches == 0)
        return {};
    const bool up = notches > 0;
    const int count = (up ? notches : -notches) * (middleButton ? 1 : 2);
    if (middleButton)
        return {up ? VELMOR_CMD_FORWARD_5S : VELMOR_CMD_BACK_5S, count};
    return {up ? VELMOR_CMD_VOLUME_UP : VELMOR_CMD_VOLUME_DOWN, count};
}

namespace {

struct SkinExtension {
    std::u16string_view ext;
    SkinKind kind;
};
constexpr SkinExtension kSkinExtensions[] = {
    {u".zip", SkinKind::Zip}, {u".vsz", SkinKind::Package}, {u".val", SkinKind::Archive}};
constexpr std::u16string_view kModernSkins[] = {u"Velmor Modern", u"Krate", u"Big Krate"};

} // namespace

std::vector<SkinMenuItem> SkinMenuItems(const std::vector<DirectoryEntry> &entries) {
    std::vector<SkinMenuItem> items;
    for (const DirectoryEntry &entry : entries) {
        // The limit applies in listing order, before the sort, so a modern skin listed after the
        // limit was reached is not in the menu.
        if (items.size() >= kMaxSkinItems)
            break;
        if (entry.name == u"." || entry.name == u".." || entry.name.empty())
            continue;
        if (entry.directory) {
            items.push_back({entry.name, SkinKind::Directory});
            continue;
        }
        // "Krate.VSZ" becomes the text "Krate" with kind Package. A file named just ".zip" is left
        // out, as no text would remain.
        for (const SkinExtension &e : kSkinExtensions) {
            const std::u16string_view name = entry.name;
            if (name.size() > e.ext.size() &&
                EqualsNoCase(name.substr(name.size() - e.ext.size()), e.ext)) {
                items.push_back({std::u16string(name.substr(0, name.size() - e.ext.size())), e.kind});
                break;
            }
        }
    }
    // Compares the text without its extension, case included, so a directory "Krate" and a file
    // "Krate.zip" both get rank 1.
    const auto rank = [](const SkinMenuItem &item) {
        for (std::size_t i = 0; i < std::size(kModernSkins); ++i)
            if (item.text == kModernSkins[i])
                return static_cast<int>(i);
        return static_cast<int>(std::size(kModernSkins));
    };
    // Must stay a stable sort: all other skins share one rank, and only stability keeps them in
    // listing order.
    std::stable_sort(items.begin(), items.end(),
                     [&rank](const SkinMenuItem &a, const SkinMenuItem &b) { return rank(a) < rank(b); });
    return items;
}

std::u16string SkinNameOf(const SkinMenuItem &item) {
    // A directory has no row in the table and keeps its bare name. The extension comes back in the
    // table's lower case, whatever the file had.
    for (const SkinExtension &e : kSkinExtensions)
        if (e.kind == item.kind)
            return item.text + std::u16string(e.ext);
    return item.text;
}

} // namespace velmor
