// Field table and tag decoding for the extended-information exports.
#include "WaveTags.h"

#include "base/Text.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace velmor::inwave {
namespace {

// Answers a request for a named field of a wave file, either from its format data or from its
// stored tags. FieldValue first tries the names it computes itself, then has InfoIdForField
// translate the rest through the table and searches the parsed tags for that id. Tag bytes go
// through DecodeTag, which picks the character set per value.
struct FieldRow {
    std::string_view field;
    std::string_view infoId;
};

constexpr FieldRow kFields[] = {
    {"title", "INAM"}, {"artist", "IART"},   {"album", "IPRD"},     {"comment", "ICMT"},
    {"genre", "IGNR"}, {"year", "ICRD"},     {"track", "ITRK"},     {"copyright", "ICOP"},
    {"tool", "ISFT"},  {"composer", "IMUS"}, {"publisher", "IPUB"},
};

// Converts to UTF-16 and back and accepts only an identical result. Text that holds U+FFFD (EF BF
// BD) is refused even if it survives the round trip, so DecodeTag reads it as ANSI.
bool ValidUtf8(std::string_view s) {
    return Utf16ToUtf8(Utf8ToUtf16(s)) == s && s.find("\xEF\xBF\xBD") == std::string_view::npos;
}

std::u16string DecodeTag(const std::string &raw) {
    if (ValidUtf8(raw))
        return Utf8ToUtf16(raw);
    // The first call only measures; with an explicit length, no terminator is counted.
    const int n =
        MultiByteToWideChar(CP_ACP, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, raw.data(), static_cast<int>(raw.size()),
                            reinterpret_cast<wchar_t *>(out.data()), n);
    return out;
}

// Widens char by char, so it suits only 7-bit text such as the formatted numbers below.
std::u16string Ascii(const char *text) {
    return std::u16string(text, text + std::strlen(text));
}

} // namespace

std::string_view InfoIdForField(std::string_view field) {
    for (const FieldRow &row : kFields)
        if (EqualsNoCase(row.field, field))
            return row.infoId;
    return {};
}

std::optional<std::u16string> FieldValue(const WaveInfo &info, std::string_view field) {
    char text[128];
    const WaveFormat &f = info.format;
    if (EqualsNoCase(field, "type"))
        return u"0";
    if (EqualsNoCase(field, "length")) {
        if (f.sampleRate == 0)
            return std::nullopt;
        // Multiplying first keeps the milliseconds: 66150 frames at 44100 Hz give 1500.
        std::snprintf(text, sizeof text, "%llu",
                      static_cast<unsigned long long>(info.frameCount * 1000 / f.sampleRate));
        return Ascii(text);
    }
    if (EqualsNoCase(field, "bitrate")) {
        // Kilobits per second, rounded down: 44100 Hz with 4-byte blocks gives 1411.
        std::snprintf(text, sizeof text, "%u",
                      static_cast<unsigned>(std::uint64_t{f.sampleRate} * f.blockAlign * 8 / 1000));
        return Ascii(text);
    }
    if (EqualsNoCase(field, "formatinformation")) {
        std::snprintf(text, sizeof text, "WAVE %s %u bit, %u Hz, %u ch",
                      f.encoding == SampleEncoding::Float ? "float" : "PCM",
                      static_cast<unsigned>(f.validBits), static_cast<unsigned>(f.sampleRate),
                      static_cast<unsigned>(f.channels));
        return Ascii(text);
    }
    const std::string_view id = InfoIdForField(field);
    if (id.empty())
        return std::nullopt;
    // The first tag with the id wins over later duplicates.
    for (const WaveTag &tag : info.tags)
        if (tag.id == id)
            return DecodeTag(tag.value);
    return std::nullopt;
}

} // namespace velmor::inwave
