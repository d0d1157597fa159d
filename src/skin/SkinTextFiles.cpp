// Readers of region.txt, pledit.txt and viscolor.txt. The two ini-style files are read with the
// lookup rules of the Win32 profile functions (IniDocument), viscolor.txt as a C text stream.
#include "skin/SkinTextFiles.h"

#include "platform/CodePage.h"
#include "platform/IniDocument.h"

#include <algorithm>
#include <limits>

namespace velmor {
namespace {

constexpr std::size_t kRegionValueMax = 65535;
constexpr std::size_t kColourValueMax = 99;
constexpr std::size_t kFontNameMax = 127;

bool IsListSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A view without a copy: the bytes must outlive it.
std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

std::optional<std::string> ReadValue(const IniDocument &ini, std::string_view section,
                                     std::string_view key, std::size_t maxChars) {
    std::optional<std::string> value = ini.Get(section, key);
    // Too long a value is cut, not refused, so a number at the limit can lose its last digits. A
    // missing key stays nullopt, distinct from an empty value.
    if (value && value->size() > maxChars)
        value->resize(maxChars);
    return value;
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a C "%x" conversion: blanks skipped, an optional sign and "0x", then hex digits
// up to the first other character (wrapping at 32 bits); no digits give 0.
std::uint32_t ScanHex(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The prefix is skipped only if a hex digit follows. In "0xg" the loop below reads the 0,
    // stops at the x and returns 0.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x' &&
        IsHexDigit(text[i + 2]))
        i += 2;
    std::uint32_t value = 0;
    for (; i < text.size() && IsHexDigit(text[i]); ++i) {
        const char c = text[i];
        const std::uint32_t d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        // Unsigned arithmetic drops the high digits: "1FF00FF00" leaves FF00FF00.
        value = value * 16 + d;
    }
    return negative ? 0u - value : value;
}

// One fgets(buffer, 90) on a text stream: up to 89 characters or through the next line end.
// eof tells whether the read ran into the end of the file.
struct LineRead {
    std::string text;
    bool eof = false;
};

LineRead ReadTextLine(std::string_view data, std::size_t &pos) {
    constexpr std::size_t kMaxChars = 89;
    LineRead line;
    while (line.text.size() < kMaxChars) {
        // Set only when one more character is wanted and none is left. A line whose break is the
        // last byte of the data therefore does not report eof.
        if (pos >= data.size()) {
            line.eof = true;
            break;
        }
        char c = data[pos++];
        // The pair is stored as one '\n' and counts once towards the limit; a lone '\r' stays an
        // ordinary character.
        if (c == '\r' && pos < data.size() && data[pos] == '\n')
            c = data[pos++];
        // The line break is kept and counts too. A line of 100 characters comes back as 89 and
        // then 11 plus the break, and the caller sees two lines.
        line.text.push_back(c);
        if (c == '\n')
            break;
    }
    return line;
}

} // namespace

std::vector<std::int32_t> ParseNumberList(std::string_view value) {
    std::vector<std::int32_t> numbers;
    std::size_t i = 0;
    for (;;) {
        while (i < value.size() && IsListSeparator(value[i]))
            ++i;
        if (i == value.size())
            break;
        bool negative = false;
        std::size_t start = i;
        // No separator is needed before a minus: "1-2" gives 1 and -2.
        if (value[start] == '-') {
            negative = true;
            ++start;
        }
        // The numbers read so far are kept: "5,-,7" gives just 5.
        if (start >= value.size() || !IsDigit(value[start]))
            break;
        std::int64_t n = 0;
        i = start;
        // The cap inside the loop keeps any run of digits from overflowing 64 bits. 2^32 lies
        // beyond both 32-bit limits, so the clamp below still saturates: "99999999999" gives
        // 2147483647.
        for (; i < value.size() && IsDigit(value[i]); ++i)
            n = std::min<std::int64_t>(n * 10 + (value[i] - '0'), std::int64_t{1} << 32);
        n = negative ? -n : n;
        n = std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
        numbers.push_back(static_cast<std::int32_t>(n));
    }
    return numbers;
}

std::array<SkinRegion, kRegionSlotCount> ReadRegions(std::optional<std::span<const std::uint8_t>> file) {
    std::array<SkinRegion, kRegionSlotCount> regions;
    if (!file)
        return regions;
    const IniDocument ini = IniDocument::Parse(AsText(*file));
    // The slot indexes both the section names and the result, so kRegionSections must keep the
    // order of RegionSlot.
    for (std::size_t slot = 0; slot < kRegionSlotCount; ++slot) {
        const std::string_view section = kRegionSections[slot];
        SkinRegion region;
        region.pointCounts = ParseNumberList(ReadValue(ini, section, "NumPoints", kRegionValueMax)
                                                 .value_or(std::string()));
        if (region.pointCounts.empty())
            continue;
        region.coordinates = ParseNumberList(
            ReadValue(ini, section, "PointList", kRegionValueMax).value_or(std::string()));
        std::int64_t points = 0;
        bool polygonsValid = true;
        for (const std::int32_t count : region.pointCounts) {
            // Checked for each polygon because the sum alone can mislead: counts 8 and -4 add up
            // to 4 and would match 8 coordinates.
            polygonsValid = polygonsValid && count >= 3;
            points += count;
        }
        // Counts "4,4" need 16 coordinates, as 8 == 16 / 2. One bad polygon drops the whole
        // section, and the slot stays empty.
        const bool consistent = polygonsValid && !region.coordinates.empty() &&
                                region.coordinates.size() % 2 == 0 &&
                                points == static_cast<std::int64_t>(region.coordinates.size() / 2);
        if (consistent)
            regions[slot] = std::move(region);
    }
    return regions;
}

PlaylistColours ReadPlaylistColours(std::optional<std::span<const std::uint8_t>> file) {
    PlaylistColours colours;
    if (!file)
        return colours;
    const IniDocument ini = IniDocument::Parse(AsText(*file));
    struct KeyField {
        std::string_view key;
        ColourRef PlaylistColours::*field;
    };
    // Each key is paired with a pointer to its member, so one loop fills all the colours and a new
    // colour needs just a row here.
    static constexpr KeyField kKeys[] = {
        {"Normal", &PlaylistColours::normal},         {"Current", &PlaylistColours::current},
        {"NormalBG", &PlaylistColours::normalBg},     {"SelectedBG", &PlaylistColours::selectedBg},
        {"mbFG", &PlaylistColours::mbFg},             {"mbBG", &PlaylistColours::mbBg},
    };
    for (const KeyField &k : kKeys) {
        const std::optional<std::string> value = ReadValue(ini, "Text", k.key, kColourValueMax);
        // A value of "#" alone gets past this test; its empty rest scans as 0 and gives black, not
        // the default.
        if (!value || value->empty())
            continue;
        std::string_view text = *value;
        if (text.front() == '#')
            text.remove_prefix(1);
        const std::uint32_t rgb = ScanHex(text);
        // The file has red in the high byte, ColourRef in the low one: "#FF8000" becomes 0x0080FF.
        // The casts discard anything above 24 bits.
        colours.*k.field = MakeColourRef(static_cast<std::uint8_t>(rgb >> 16),
                                         static_cast<std::uint8_t>(rgb >> 8),
                                         static_cast<std::uint8_t>(rgb));
    }
    // The limit counts ANSI bytes, since the cut comes before the conversion.
    if (const auto font = ReadValue(ini, "Text", "Font", kFontNameMax))
        colours.font = AnsiToWide(*font);
    return colours;
}

VisColours ReadVisColours(std::optional<std::span<const std::uint8_t>> file) {
    VisColours colours = kDefaultVisColours;
    if (!file)
        return colours;
    std::string_view data = AsText(*file);
    // A text stream ends at Ctrl+Z.
    if (const std::size_t stop = data.find('\x1A'); stop != std::string_view::npos)
        data = data.substr(0, stop);
    // ReadTextLine advances the position, so each pass continues where the last one stopped.
    std::size_t pos = 0;
    for (std::size_t k = 0; k < kVisColourCount; ++k) {
        const LineRead line = ReadTextLine(data, pos);
        if (line.eof)
            return colours;
        // Starting from the default lets a short line replace only what it gives: "10,20" as the
        // second line turns (24, 24, 41) into (10, 20, 41).
        std::uint8_t channel[3] = {colours[k].r, colours[k].g, colours[k].b};
        std::size_t i = 0;
        int read = 0;
        for (; read < 3; ++read) {
            while (i < line.text.size() && IsListSeparator(line.text[i]))
                ++i;
            // Unlike ParseNumberList, a minus is not accepted and ends the line's numbers.
            if (i >= line.text.size() || !IsDigit(line.text[i]))
                break;
            // Masking at every step gives the same result as a final modulo 256 and cannot
            // overflow: "300" gives 44.
            unsigned value = 0;
            for (; i < line.text.size() && IsDigit(line.text[i]); ++i)
                value = (value * 10 + static_cast<unsigned>(line.text[i] - '0')) & 0xFF;
            channel[read] = static_cast<std::uint8_t>(value);
        }
        colours[k] = {channel[0], channel[1], channel[2]};
        // A blank line or one starting with text gives no numbers, so it also stops here, and the
        // later colours keep their defaults.
        if (read < 3)
            return colours;
    }
    return colours;
}

} // namespace velmor
