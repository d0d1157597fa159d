// The list-file reader and writer of M3u8Minimal.h.
#include "playlist/M3u8Minimal.h"

#include "base/PathText.h"
#include "base/Text.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "playlist/ListLinePath.h"
#include "playlist/Playlist.h"

#include <algorithm>
#include <charconv>

namespace velmor {
namespace {

// Turns list-file bytes into entries and back, and moves entries between those files and the
// playlist model. Loading goes through ReadFile, ParseM3u and AppendEntries; saving goes through
// WritableEntries, FormatM3u and WriteFileReplacing. ResolveListPath and RelativeListPath are
// opposite steps, and ListLinePath tests one against the other before a short form is written.
// Nothing is kept here between calls.
constexpr std::uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
constexpr std::string_view kHeader = "#EXTM3U";
constexpr std::string_view kInfoTag = "#EXTINF:";
constexpr std::u16string_view kUtf8Extension = u".m3u8";

std::u16string_view WithoutTrailingSeparators(std::u16string_view dir) {
    while (!dir.empty() && IsPathSeparator(dir.back()))
        dir.remove_suffix(1);
    return dir;
}

std::u16string Decode(std::string_view bytes, M3uEncoding encoding) {
    return encoding == M3uEncoding::Utf8 ? Utf8ToUtf16(bytes) : AnsiToWide(bytes);
}

std::string Encode(std::u16string_view text, M3uEncoding encoding) {
    return encoding == M3uEncoding::Utf8 ? Utf16ToUtf8(text) : WideToAnsi(text);
}

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// "#EXTINF:len,title": a length that is not a number (or does not fit) reads as -1; a line
// without a comma has no title.
void ReadInfoLine(std::string_view rest, M3uEncoding encoding, M3uEntry &info) {
    // Only the first comma splits, so later ones belong to the title. Without a comma, substr(0,
    // npos) makes the whole rest the number.
    const std::size_t comma = rest.find(',');
    std::string_view number = rest.substr(0, comma);
    while (!number.empty() && (number.front() == ' ' || number.front() == '\t'))
        number.remove_prefix(1);
    std::int32_t length = -1;
    // from_chars stops at the first character that is no digit, so "12.5" gives 12, while an empty
    // or overflowing number reports an error and ends as -1.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), length);
    if (error != std::errc() || end == number.data())
        length = -1;
    info.lengthSeconds = length < -1 ? -1 : length;
    info.title = comma == std::string_view::npos ? std::u16string()
                                                 : Decode(rest.substr(comma + 1), encoding);
    info.infoKnown = true;
}

std::u16string OneLine(std::u16string_view text) {
    std::u16string line(text);
    for (char16_t &c : line) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return line;
}

void AppendLine(std::vector<std::uint8_t> &out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back('\r');
    out.push_back('\n');
}

} // namespace

M3uEncoding EncodingForListFile(std::u16string_view path) {
    return EndsWithNoCase(path, kUtf8Extension) ? M3uEncoding::Utf8 : M3uEncoding::Ansi;
}

std::vector<M3uEntry> ParseM3u(std::span<const std::uint8_t> bytes, M3uEncoding encoding,
                               std::u16string_view baseDir) {
    std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    if (text.size() >= std::size(kBom) &&
        std::equal(std::begin(kBom), std::end(kBom), bytes.begin())) {
        text.remove_prefix(std::size(kBom));
        encoding = M3uEncoding::Utf8;
    }
    std::vector<M3uEntry> entries;
    // Holds what an "#EXTINF" line gave until a path line takes it. Blank and other "#" lines
    // leave it alone; a second "#EXTINF" overwrites the first.
    M3uEntry pending;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
            text.remove_prefix(end + (crlf ? 2 : 1));
        }
        if (IsBlankLine(line))
            continue;
        // Only a '#' in the first column marks a comment: " #a.mp3" is a path, leading blank
        // included.
        if (line.front() == '#') {
            if (line.starts_with(kInfoTag))
                ReadInfoLine(line.substr(kInfoTag.size()), encoding, pending);
            continue;
        }
        pending.path = ResolveListPath(Decode(line, encoding), baseDir);
        entries.push_back(std::move(pending));
        // The moved-from entry still has infoKnown and its length set; a fresh one keeps them off
        // the next path.
        pending = M3uEntry{};
    }
    return entries;
}

std::vector<std::uint8_t> FormatM3u(std::span<const M3uEntry> entries, M3uEncoding encoding,
                                    std::u16string_view baseDir) {
    std::vector<std::uint8_t> out;
    if (encoding == M3uEncoding::Utf8)
        out.assign(std::begin(kBom), std::end(kBom));
    AppendLine(out, kHeader);
    for (const M3uEntry &entry : entries) {
        std::u16string_view whole = entry.path;
        whole = whole.substr(0, whole.find_first_of(u"\r\n"));
        // Skipped before its "#EXTINF" line goes out: the reader passes over blank lines, so that
        // title would land on the next path. It also means path.front() below has a character to
        // look at.
        if (IsBlankLine(Encode(whole, encoding)))
            continue;
        std::u16string path = ListLinePath(whole, baseDir);
        // Below "C:\M", the short form of "C:\M\#1.mp3" is "#1.mp3", which would read back as a
        // comment; the whole path avoids that.
        if (path.front() == u'#')
            path = whole;
        // A path line may not look like a comment; ".\" keeps it a path relative to the same
        // folder.
        if (path.front() == u'#')
            path = u".\\" + path;
        if (entry.infoKnown) {
            const std::int32_t length = entry.lengthSeconds < -1 ? -1 : entry.lengthSeconds;
            AppendLine(out, std::string(kInfoTag) + std::to_string(length) + "," +
                                Encode(OneLine(entry.title), encoding));
        }
        AppendLine(out, Encode(path, encoding));
    }
    return out;
}

std::u16string ResolveListPath(std::u16string_view path, std::u16string_view baseDir) {
    if (baseDir.empty() || path.empty() || IsUrlPath(path) || HasDriveLetter(path) || IsNetworkPath(path))
        return std::u16string(path);
    const std::u16string_view base = WithoutTrailingSeparators(baseDir);
    // With base "C:\Music", "\x.mp3" becomes "C:\x.mp3"; a base without a drive leaves the path as
    // it is. Network paths also begin with a separator, so they have to be returned before this
    // test.
    if (IsPathSeparator(path.front())) {
        if (!HasDriveLetter(base))
            return std::u16string(path);
        return std::u16string(base.substr(0, 2)) + std::u16string(path);
    }
    return std::u16string(base) + u'\\' + std::u16string(path);
}

std::u16string RelativeListPath(std::u16string_view path, std::u16string_view baseDir) {
    const std::u16string_view base = WithoutTrailingSeparators(baseDir);
    if (base.empty() || IsUrlPath(path) || IsNetworkPath(path))
        return std::u16string(path);
    // The separator test keeps "C:\Music2\a.mp3" from counting as below "C:\Music", and the size
    // test leaves at least one character after the separator.
    if (path.size() > base.size() + 1 && IsPathSeparator(path[base.size()]) &&
        EqualsNoCase(path.substr(0, base.size()), base))
        return std::u16string(path.substr(base.size() + 1));
    // Elsewhere on the same drive: "C:\Other\b.mp3" becomes "\Other\b.mp3", which ResolveListPath
    // completes with the base's drive.
    if (HasDriveLetter(path) && HasDriveLetter(base) && path.size() > 2 && IsPathSeparator(path[2]) &&
        ToUpperAscii(path[0]) == ToUpperAscii(base[0]))
        return std::u16string(path.substr(2));
    return std::u16string(path);
}

namespace {

std::size_t AppendEntries(Playlist &playlist, const std::vector<M3uEntry> &entries) {
    for (const M3uEntry &entry : entries) {
        // An empty "#EXTINF" title is no title: the model looks one up.
        std::optional<std::u16string_view> title;
        if (entry.infoKnown && !entry.title.empty())
            title = entry.title;
        // A length counts only together with a title: "#EXTINF:180," passes no title and -1, not
        // 180.
        playlist.AppendEntry(entry.path, title, title ? entry.lengthSeconds : -1);
    }
    return entries.size();
}

bool WriteList(const std::vector<M3uEntry> &entries, FileSystem &fs, std::u16string_view path,
               std::u16string_view baseDir) {
    const std::vector<std::uint8_t> bytes = FormatM3u(entries, EncodingForListFile(path), baseDir);
    return fs.WriteFileReplacing(path, bytes);
}

} // namespace

std::size_t LoadDefaultList(Playlist &playlist, FileSystem &fs, const DefaultListFiles &files) {
    // Asked before reading, so the last step can tell a missing m3u8 file from one that exists but
    // could not be read.
    const bool haveM3u8 = fs.FileExists(files.m3u8);
    if (haveM3u8) {
        if (const auto bytes = fs.ReadFile(files.m3u8))
            return AppendEntries(playlist, ParseM3u(*bytes, M3uEncoding::Utf8, files.baseDir));
    }
    const auto bytes = fs.ReadFile(files.m3u);
    if (!bytes)
        return 0;
    const std::vector<M3uEntry> entries = ParseM3u(*bytes, M3uEncoding::Ansi, files.baseDir);
    const std::size_t added = AppendEntries(playlist, entries);
    // Writes what the model now holds, not the parsed entries, so writable entries already in the
    // playlist go along. A failed write is ignored and the count of added entries stands.
    if (!haveM3u8)
        (void)WriteList(WritableEntries(playlist), fs, files.m3u8, files.baseDir);
    return added;
}

std::vector<M3uEntry> WritableEntries(const Playlist &playlist) {
    std::vector<M3uEntry> entries;
    // Held over the count and every Line call, so an index keeps meaning the same entry throughout
    // the loop.
    const Playlist::Guard guard(playlist);
    const std::int32_t count = playlist.Count();
    entries.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::optional<PlaylistLine> line = playlist.Line(i);
        if (!line || line->altCount != 0 || line->hasExtraInfo)
            continue;
        M3uEntry entry;
        entry.path = std::move(line->path);
        entry.infoKnown = line->infoKnown;
        if (entry.infoKnown) {
            entry.title = std::move(line->title);
            entry.lengthSeconds = line->lengthSeconds;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool SaveDefaultList(const Playlist &playlist, FileSystem &fs, const DefaultListFiles &files) {
    // One snapshot serves both files, so they get the same entries even if the list changes
    // between the writes.
    const std::vector<M3uEntry> entries = WritableEntries(playlist);
    const bool wroteM3u8 = WriteList(entries, fs, files.m3u8, files.baseDir);
    // Run before the results are combined, so a failed m3u8 write does not stop the m3u write.
    const bool wroteM3u = WriteList(entries, fs, files.m3u, files.baseDir);
    return wroteM3u8 && wroteM3u;
}

} // namespace velmor
