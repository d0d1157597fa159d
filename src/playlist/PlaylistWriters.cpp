// The playlist writers of PlaylistWriters.h.
#include "playlist/PlaylistWriters.h"

#include "base/Text.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "playlist/PlaylistPath.h"

#include <algorithm>

namespace velmor {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t kTitleChars = 400;
constexpr std::size_t kPathChars = 1040;

bool IsAsciiText(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// Texts appended to a line in the list's encoding. ASCII text, the usual case, is copied as it
// is (every ANSI code page holds ASCII unchanged); anything else goes through the converter.
class Encoder {
public:
    Encoder(ListEncoding encoding, const WriteOptions &options)
        : utf8_(encoding == ListEncoding::Utf8), options_(options) {}

    void Path(std::string &line, std::u16string_view path) const {
        Append(line, path, options_.ansiPath);
    }
    void Title(std::string &line, std::u16string_view title) const {
        Append(line, title, options_.ansiTitle);
    }

private:
    void Append(std::string &line, std::u16string_view text, const AnsiConverter &ansi) const {
        if (utf8_) {
            AppendUtf16ToUtf8(line, text);
        } else if (IsAsciiText(text)) {
            const std::size_t at = line.size();
            line.resize(at + text.size());
            for (std::size_t k = 0; k < text.size(); ++k)
                line[at + k] = static_cast<char>(text[k]);
        } else {
            line += ansi ? ansi(text) : WideToAnsi(text);
        }
    }

    bool utf8_;
    const WriteOptions &options_;
};

// A title on one line, at most kTitleChars characters: line breaks become blanks. copy holds
// the text when it had to change.
std::u16string_view OneLine(std::u16string_view text, std::u16string &copy) {
    text = CutUtf16(text, kTitleChars);
    if (text.find_first_of(u"\r\n") == std::u16string_view::npos)
        return text;
    copy.assign(text);
    for (char16_t &c : copy) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return copy;
}

// The path as far as its first line break, at most kPathChars characters; empty when blank.
std::u16string_view WholePath(std::u16string_view path) {
    path = path.substr(0, path.find_first_of(u"\r\n"));
    path = CutUtf16(path, kPathChars);
    if (path.find_first_not_of(u" \t") == std::u16string_view::npos)
        return {};
    return path;
}

template <typename Out> void Line(Out &out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back('\r');
    out.push_back('\n');
}

template <typename Out> void Append(Out &out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Every entry goes through the same few buffers, so a long list is written without an
// allocation per entry.
template <typename Out>
void WriteM3u(Out &out, const WritableWalk &walk, ListEncoding encoding,
              const WriteOptions &options) {
    const Encoder encoder(encoding, options);
    if (encoding == ListEncoding::Utf8)
        Append(out, kBom);
    Line(out, "#EXTM3U");
    std::string line;
    std::u16string titleCopy;
    walk([&](const WritableView &entry) {
        const std::u16string_view whole = WholePath(entry.path);
        if (whole.empty())
            return;
        std::u16string_view path =
            options.baseDir.empty() ? whole : ReducedEntryPath(whole, options.baseDir);
        if (path.front() == u'#')
            path = whole;
        if (entry.infoKnown) {
            const std::int32_t length = entry.lengthSeconds < -1 ? -1 : entry.lengthSeconds;
            line = "#EXTINF:";
            line += std::to_string(length);
            line += ',';
            encoder.Title(line, OneLine(entry.title, titleCopy));
            Line(out, line);
        }
        line.clear();
        // A path line may not read as a comment; ".\" keeps it a path in the same folder.
        if (path.front() == u'#')
            line = ".\\";
        encoder.Path(line, path);
        Line(out, line);
    });
}

} // namespace

WritableWalk WalkOf(std::span<const WritableEntry> entries) {
    return [entries](const std::function<void(const WritableView &)> &visit) {
        for (const WritableEntry &entry : entries)
            visit(
                {entry.path, entry.title, entry.lengthSeconds, entry.infoKnown, entry.repeatCount});
    };
}

WritableWalk WalkOf(std::span<const WritableView> views) {
    return [views](const std::function<void(const WritableView &)> &visit) {
        for (const WritableView &view : views)
            visit(view);
    };
}

std::string FormatM3uList(std::span<const WritableEntry> entries, ListEncoding encoding,
                          const WriteOptions &options) {
    return FormatM3uList(WalkOf(entries), encoding, options);
}

std::string FormatM3uList(const WritableWalk &walk, ListEncoding encoding,
                          const WriteOptions &options) {
    std::string out;
    WriteM3u(out, walk, encoding, options);
    return out;
}

std::string FormatPlsList(std::span<const WritableEntry> entries, const WriteOptions &options) {
    return FormatPlsList(WalkOf(entries), options);
}

std::string FormatPlsList(const WritableWalk &walk, const WriteOptions &options) {
    const Encoder encoder(ListEncoding::Ansi, options);
    std::string out;
    Line(out, "[playlist]");
    int n = 0;
    std::string line;
    std::u16string titleCopy;
    walk([&](const WritableView &entry) {
        const std::u16string_view whole = WholePath(entry.path);
        if (whole.empty())
            return;
        const std::string number = std::to_string(++n);
        const std::u16string_view path =
            options.baseDir.empty() ? whole : ReducedEntryPath(whole, options.baseDir);
        line = "File" + number + "=";
        encoder.Path(line, path);
        Line(out, line);
        if (entry.infoKnown) {
            line = "Title" + number + "=";
            encoder.Title(line, OneLine(entry.title, titleCopy));
            Line(out, line);
            const std::int32_t length = entry.lengthSeconds < -1 ? -1 : entry.lengthSeconds;
            Line(out, "Length" + number + "=" + std::to_string(length));
        }
        if (entry.repeatCount > 0)
            Line(out, "Repeat" + number + "=" + std::to_string(entry.repeatCount));
    });
    Line(out, "NumberOfEntries=" + std::to_string(n));
    Line(out, "Version=2");
    return out;
}

SaveFormat SaveFormatFor(std::u16string_view path) {
    if (EndsWithNoCase(path, u".pls"))
        return SaveFormat::Pls;
    if (EndsWithNoCase(path, u".m3u8"))
        return SaveFormat::M3uUtf8;
    return SaveFormat::M3uAnsi;
}

bool SavePlaylistFile(FileSystem &fs, std::u16string_view path,
                      std::span<const WritableEntry> entries, bool relative, WriteOptions options) {
    return SavePlaylistFile(fs, path, WalkOf(entries), relative, std::move(options));
}

bool SavePlaylistFile(FileSystem &fs, std::u16string_view path, const WritableWalk &walk,
                      bool relative, WriteOptions options) {
    const SaveFormat format = SaveFormatFor(path);
    const std::u16string ownFolder(FolderOf(path));
    if (format == SaveFormat::Pls)
        options.baseDir = ownFolder;
    else if (!relative)
        options.baseDir.clear();
    else if (options.baseDir.empty())
        options.baseDir = ownFolder;
    std::vector<std::uint8_t> bytes;
    if (format == SaveFormat::Pls) {
        const std::string text = FormatPlsList(walk, options);
        bytes.assign(text.begin(), text.end());
    } else {
        WriteM3u(bytes, walk,
                 format == SaveFormat::M3uUtf8 ? ListEncoding::Utf8 : ListEncoding::Ansi, options);
    }
    return fs.WriteFileReplacing(path, bytes);
}

} // namespace velmor
