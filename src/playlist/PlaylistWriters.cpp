// The playlist writers of PlaylistWriters.h.
#include "playlist/PlaylistWriters.h"

#include "base/Text.h"
#include "platform/AnsiPath.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "playlist/PlaylistPath.h"

#include <algorithm>
#include <charconv>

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
    [[nodiscard]] bool Utf8() const { return utf8_; }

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

// One entry's lines, appended to bytes: the general form, for any text. line and titleCopy are
// scratch kept from entry to entry, so a long list is written without an allocation per entry.
void AppendM3uEntry(std::string &bytes, const WritableView &entry, const Encoder &encoder,
                    const WriteOptions &options, std::string &line, std::u16string &titleCopy) {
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
        Line(bytes, line);
    }
    line.clear();
    // A path line may not read as a comment; ".\" keeps it a path in the same folder.
    if (path.front() == u'#')
        line = ".\\";
    encoder.Path(line, path);
    Line(bytes, line);
}

// What the fast path needs to know of a text: whether it holds a line break or a surrogate
// (then it takes the general form) and whether any unit is beyond ASCII. Written without an
// early exit so that the loop compiles to vector code.
struct TextScan {
    bool plain = true; // no CR, LF or surrogate
    bool ascii = true;
};
TextScan Scan(std::u16string_view text) {
    unsigned breaks = 0;
    unsigned high = 0;
    for (const char16_t c : text) {
        breaks |= static_cast<unsigned>(c == u'\r') | static_cast<unsigned>(c == u'\n') |
                  static_cast<unsigned>((c & 0xF800) == 0xD800);
        high |= static_cast<unsigned>(c >= 0x80);
    }
    return {breaks == 0, high == 0};
}

char *PutNarrow(char *at, std::u16string_view text) {
    for (const char16_t c : text)
        *at++ = static_cast<char>(c);
    return at;
}

// UTF-8 of text without surrogates: what AppendUtf16ToUtf8 gives for it.
char *PutUtf8(char *at, std::u16string_view text) {
    for (const char16_t c : text) {
        if (c < 0x80) {
            *at++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *at++ = static_cast<char>(0xC0 | (c >> 6));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *at++ = static_cast<char>(0xE0 | (c >> 12));
            *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return at;
}

char *PutTable(char *at, std::u16string_view text, const SingleByteAnsiTable &table) {
    for (const char16_t c : text)
        *at++ = table.byte[c];
    return at;
}

bool AllExact(std::u16string_view text, const SingleByteAnsiTable &table) {
    return std::all_of(text.begin(), text.end(), [&table](char16_t c) { return table.exact[c]; });
}

// The most an entry takes on the fast path: "#EXTINF:", a length, ',', a title, CR LF, ".\",
// a path, CR LF, with up to three bytes a unit.
constexpr std::size_t kFastEntryBytes = 8 + 11 + 1 + 3 * kTitleChars + 2 + 2 + 3 * kPathChars + 2;

// Bytes gathered in a buffer and handed to emit in pieces of exactly pieceBytes, the last one
// shorter. After emit failed once, nothing more is handed on.
class PieceBuffer {
public:
    PieceBuffer(const ByteEmitter &emit, std::size_t pieceBytes)
        : emit_(emit), pieceBytes_(std::max<std::size_t>(pieceBytes, 1)),
          buffer_(pieceBytes_ + kFastEntryBytes) {}

    // Where the next bytes go, with room for kFastEntryBytes of them (less than a piece is
    // ever held between calls); Advance says where they ended.
    char *Room() { return buffer_.data() + used_; }
    void Advance(char *end) {
        used_ = static_cast<std::size_t>(end - buffer_.data());
        if (used_ < pieceBytes_)
            return;
        // Whole pieces out; what the entry wrote beyond them begins the next.
        std::size_t start = 0;
        for (; used_ - start >= pieceBytes_; start += pieceBytes_)
            Emit(start, pieceBytes_);
        std::copy(buffer_.data() + start, buffer_.data() + used_, buffer_.data());
        used_ -= start;
    }
    void Put(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), pieceBytes_ - used_);
            std::copy_n(bytes.data(), n, buffer_.data() + used_);
            used_ += n;
            bytes.remove_prefix(n);
            if (used_ >= pieceBytes_)
                Flush();
        }
    }
    [[nodiscard]] bool Finish() {
        Flush();
        return ok_;
    }

private:
    void Emit(std::size_t start, std::size_t bytes) {
        if (bytes > 0 && ok_)
            ok_ = emit_({reinterpret_cast<const std::uint8_t *>(buffer_.data()) + start, bytes});
    }
    void Flush() {
        Emit(0, used_);
        used_ = 0;
    }

    const ByteEmitter &emit_;
    std::size_t pieceBytes_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool ok_ = true;
};

// The general form of AppendM3uEntry, built straight into the buffer when the entry's texts
// are plain (see TextScan) and within the bounds, which is what nearly every entry of a long
// list is: then the whole path is the path itself and the title needs no change. UTF-8 is
// written unit by unit; ANSI is the units themselves when all are ASCII (as the encoder copies
// them), else the code page's bytes from its table where the conversion in use is known to
// give them. Any other entry takes the general form.
void PutM3uEntry(PieceBuffer &out, const WritableView &entry, const Encoder &encoder,
                 const WriteOptions &options, const SingleByteAnsiTable *ansi, std::string &line,
                 std::string &general, std::u16string &titleCopy) {
    const std::u16string_view whole = entry.path;
    const std::u16string_view title = entry.infoKnown ? entry.title : std::u16string_view();
    bool fast = !whole.empty() && whole.size() <= kPathChars && whole.front() != u' ' &&
                whole.front() != u'\t' && title.size() <= kTitleChars;
    const TextScan pathScan = fast ? Scan(whole) : TextScan{};
    const TextScan titleScan = fast ? Scan(title) : TextScan{};
    fast = fast && pathScan.plain && titleScan.plain;
    std::u16string_view path;
    if (fast) {
        path = options.baseDir.empty() ? whole : ReducedEntryPath(whole, options.baseDir);
        if (path.front() == u'#')
            path = whole;
    }
    const bool utf8 = encoder.Utf8();
    // The default conversion of a title or a path is the code page's, unit for unit; the
    // player's path rule keeps a path the code page holds exactly as that conversion gives it.
    if (fast && !utf8 && !titleScan.ascii)
        fast = ansi != nullptr && !options.ansiTitle;
    if (fast && !utf8 && !pathScan.ascii)
        fast = ansi != nullptr &&
               (!options.ansiPath || (options.ansiPathKeepsHeldPaths &&
                                      path.size() < kAnsiPathBuffer && AllExact(path, *ansi)));
    if (!fast) {
        general.clear();
        AppendM3uEntry(general, entry, encoder, options, line, titleCopy);
        out.Put(general);
        return;
    }
    const auto put = [&](char *at, std::u16string_view text, bool ascii) {
        if (ascii)
            return PutNarrow(at, text);
        return utf8 ? PutUtf8(at, text) : PutTable(at, text, *ansi);
    };
    char *at = out.Room();
    if (entry.infoKnown) {
        const std::int32_t length = entry.lengthSeconds < -1 ? -1 : entry.lengthSeconds;
        at = std::copy_n("#EXTINF:", 8, at);
        at = std::to_chars(at, at + 11, length).ptr;
        *at++ = ',';
        at = put(at, title, titleScan.ascii);
        *at++ = '\r';
        *at++ = '\n';
    }
    if (path.front() == u'#') {
        *at++ = '.';
        *at++ = '\\';
    }
    at = put(at, path, pathScan.ascii);
    *at++ = '\r';
    *at++ = '\n';
    out.Advance(at);
}

std::string BomAndHeader(ListEncoding encoding) {
    std::string bytes;
    if (encoding == ListEncoding::Utf8)
        Append(bytes, kBom);
    Line(bytes, "#EXTM3U");
    return bytes;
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
    const Encoder encoder(encoding, options);
    std::string out = BomAndHeader(encoding);
    std::string line;
    std::u16string titleCopy;
    walk([&](const WritableView &entry) {
        AppendM3uEntry(out, entry, encoder, options, line, titleCopy);
    });
    return out;
}

bool WriteM3uList(const WritableWalk &walk, ListEncoding encoding, const WriteOptions &options,
                  const ByteEmitter &emit, std::size_t pieceBytes) {
    const Encoder encoder(encoding, options);
    PieceBuffer out(emit, pieceBytes);
    out.Put(BomAndHeader(encoding));
    std::string line;
    std::string general;
    std::u16string titleCopy;
    const SingleByteAnsiTable *ansi = encoding == ListEncoding::Ansi ? SingleByteAnsi() : nullptr;
    walk([&](const WritableView &entry) {
        PutM3uEntry(out, entry, encoder, options, ansi, line, general, titleCopy);
    });
    return out.Finish();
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
    if (format == SaveFormat::Pls) {
        const std::string text = FormatPlsList(walk, options);
        return fs.WriteFileReplacing(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    const ListEncoding encoding =
        format == SaveFormat::M3uUtf8 ? ListEncoding::Utf8 : ListEncoding::Ansi;
    return fs.WriteFileReplacingInPieces(path, [&](const ByteEmitter &emit) {
        return WriteM3uList(walk, encoding, options, emit, kM3uPieceBytes);
    });
}

} // namespace velmor
