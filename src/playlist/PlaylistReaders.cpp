// The playlist readers of PlaylistReaders.h.
#include "playlist/PlaylistReaders.h"

#include "base/Text.h"
#include "platform/CodePage.h"
#include "playlist/PlaylistPath.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace velmor {
namespace {

// Turns the bytes of M3U, PLS and reference lists into items or entry texts. LineReader cuts the
// source into lines, LineDecoder converts them and Batch hands items to the sink in chunks.
// ReadM3u delivers while it reads, whereas ReadPls first gathers the list, because its numbered
// keys may come in any order. ReadReference does without these classes: it loads the source up to
// a limit and returns the entries. FormatFor picks the format by content before falling back to
// the type hint. When the sink asks to stop, delivery ends and ReadResult reports it.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// A reference stub is a few lines; more than this is not one.
constexpr std::size_t kMaxReferenceBytes = 4 * 1024 * 1024;
constexpr std::size_t kReferenceValueChars = 1039;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool HasControlCharacters(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        // Through unsigned char, bytes from 0x80 up are not mistaken for negative values below
        // 0x20, so non-ASCII text passes. A zero byte, as found in UTF-16 text, counts as a
        // control character.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t';
    });
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsValidUtf8(std::string_view text) {
    return Utf16ToUtf8(Utf8ToUtf16(text)) == text;
}

// Splits a ByteSource into lines without holding more than one line and one read.
class LineReader {
public:
    explicit LineReader(ByteSource &source) : source_(source), buffer_(kCapacity) {}

    // The next line without its end; false at the end of the source. The view is valid until
    // the next call.
    bool Next(std::string_view &line) {
        for (;;) {
            // A '\n' right after a '\r' belongs to the same line end. The flag survives a refill
            // when the '\r' was the last byte held, so "a\r\nb" gives "a" and "b" with no empty
            // line between, however the reads fall.
            if (skipLf_ && begin_ < end_) {
                if (buffer_[begin_] == '\n')
                    ++begin_;
                skipLf_ = false;
            }
            const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_);
            const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
            const auto stop =
                std::find_if(first, last, [](char c) { return c == '\n' || c == '\r'; });
            if (stop != last) {
                const std::size_t at = static_cast<std::size_t>(stop - buffer_.begin());
                const std::string_view found(buffer_.data() + begin_, at - begin_);
                skipLf_ = *stop == '\r';
                begin_ = at + 1;
                // This line end closes a line whose beginning was thrown away; the remainder is
                // dropped too and the line is counted once.
                if (discarding_) {
                    discarding_ = false;
                    ++skipped;
                    continue;
                }
                line = found;
                return true;
            }
            if (eof_) {
                // Bytes left without a line end form a last line, unless they are the tail of an
                // over-long one. begin_ meets end_ either way, so later calls return false.
                if (begin_ == end_ || discarding_) {
                    if (discarding_)
                        ++skipped;
                    discarding_ = false;
                    begin_ = end_;
                    return false;
                }
                line = std::string_view(buffer_.data() + begin_, end_ - begin_);
                begin_ = end_;
                return true;
            }
            Refill();
        }
    }

    std::size_t skipped = 0;

private:
    static constexpr std::size_t kRead = 64 * 1024;
    // Room for the longest partial line kept plus a full read. After the move in Refill at most
    // kMaxPlaylistLineBytes are held, so its room is never 0; an empty read would return 0 and
    // pass for the end of the source.
    static constexpr std::size_t kCapacity = kMaxPlaylistLineBytes + kRead;

    void Refill() {
        // More than the limit is held without a line end: it is dropped, and the flag makes the
        // following pieces go the same way until Next finds the end. A long line whose end is
        // already in the buffer is still delivered.
        if (discarding_ || end_ - begin_ > kMaxPlaylistLineBytes) {
            discarding_ = true;
            begin_ = end_ = 0;
        } else if (begin_ > 0) {
            // The unread tail moves to the front; the target starts before the source, so
            // std::copy may work on the overlapping range.
            std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
            end_ -= begin_;
            begin_ = 0;
        }
        const std::size_t room = std::min(kRead, kCapacity - end_);
        const std::size_t got =
            source_.Read(std::span(reinterpret_cast<std::uint8_t *>(buffer_.data()) + end_, room));
        // A count above the room offered is taken as the end too, because adding it could carry
        // end_ past the buffer.
        if (got == 0 || got > room)
            eof_ = true;
        else
            end_ += got;
    }

    ByteSource &source_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool skipLf_ = false;
    bool discarding_ = false;
};

// Lines to UTF-16: UTF-8 lists as UTF-8; ANSI lists in the code page unless the first line with
// non-ASCII bytes is valid UTF-8 (lists from tools that write UTF-8 without a mark), which then
// decides for the rest of the file.
class LineDecoder {
public:
    explicit LineDecoder(ListEncoding encoding) : utf8_(encoding == ListEncoding::Utf8) {
        // For a UTF-8 list the question is settled at once; for an ANSI list it stays open until a
        // non-ASCII text or a byte order mark turns up.
        decided_ = utf8_;
    }

    // Strips a byte order mark from the first line (which makes the list UTF-8).
    std::string_view First(std::string_view line) {
        if (line.starts_with(kBom)) {
            line.remove_prefix(kBom.size());
            utf8_ = decided_ = true;
        }
        return line;
    }

    std::u16string Decode(std::string_view text) {
        std::u16string out;
        DecodeInto(text, out);
        return out;
    }

    // Into out (replaced), whose room is reused.
    void DecodeInto(std::string_view text, std::u16string &out) {
        const bool ascii = IsAscii(text);
        // ASCII text says nothing about the encoding and leaves the choice open. The bytes CF F0
        // are not valid UTF-8 and settle the list as ANSI; D0 90 are valid and settle it as UTF-8.
        // The order of calls therefore matters: a title can decide for the paths after it.
        if (!decided_ && !ascii) {
            decided_ = true;
            utf8_ = IsValidUtf8(text);
        }
        out.clear();
        if (utf8_) {
            AppendUtf8ToUtf16(out, text);
        } else if (ascii) {
            out.resize(text.size());
            std::copy(text.begin(), text.end(), out.begin());
        } else {
            out = AnsiToWide(text);
        }
    }

private:
    bool utf8_;
    bool decided_;
};

// Hands items on in chunks. The chunk's items are used again for the next chunk, so their
// texts keep their room (a sink that moves them out only costs that).
class Batch {
public:
    explicit Batch(PlaylistItemSink &sink) : sink_(sink) { items_.reserve(kPlaylistChunkItems); }

    // The next item to fill: its path and title hold whatever the last use left.
    PlaylistItem &Slot() {
        // used_ grows by one per Commit, so one new item is enough. Calling Slot again without
        // Commit gives the same item.
        if (used_ == items_.size())
            items_.emplace_back();
        PlaylistItem &item = items_[used_];
        // Length and info are reset here; path and title are left to the caller, who has to set or
        // clear both, or text from an earlier entry goes out again.
        item.lengthMs = -1;
        item.info.clear();
        return item;
    }
    // The slot is filled. False once the sink asked to stop.
    bool Commit() {
        // The sink is asked when a chunk is full, so during reading its wish to stop takes effect
        // at chunk borders.
        if (++used_ >= kPlaylistChunkItems)
            return Flush();
        return true;
    }
    bool Add(PlaylistItem &&item) {
        Slot() = std::move(item);
        return Commit();
    }

    bool Flush() {
        if (used_ > 0 && !stopped_) {
            // Counted before the call, so the chunk at which the sink asks to stop is included. No
            // further chunk is handed over after that.
            delivered_ += used_;
            stopped_ = !sink_.Items(std::span(items_.data(), used_));
        }
        used_ = 0;
        return !stopped_;
    }

    // Has to follow the last Commit: it sends the partly filled chunk, and the totals are right
    // only after that.
    void Finish(ReadResult &result) {
        (void)Flush();
        result.items = delivered_;
        result.stopped = stopped_;
    }

private:
    PlaylistItemSink &sink_;
    std::vector<PlaylistItem> items_;
    std::size_t used_ = 0;
    std::size_t delivered_ = 0;
    bool stopped_ = false;
};

// "123", "-1", "12.5": milliseconds, or -1 for anything negative, unreadable or too large.
std::int32_t SecondsToMs(std::string_view text) {
    text = Trim(text);
    if (text.empty() || text.front() == '-')
        return -1;
    std::int64_t seconds = 0;
    const char *end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, seconds);
    // 2147483 is the largest whole number of seconds whose milliseconds fit. The fraction can
    // still push the sum over, which the last line catches: "2147483.648" gives -1. from_chars
    // reads no leading '+' or '.', so such texts give -1 as well.
    if (error != std::errc() || seconds > INT32_MAX / 1000)
        return -1;
    std::int64_t ms = seconds * 1000;
    // "12.5" gives 12000 + 5 * 100 = 12500. After three digits scale is 0 and further ones add
    // nothing: "3.1416" gives 3141. Other text after the number is ignored.
    if (next != end && *next == '.') {
        std::int64_t scale = 100;
        for (++next; next != end && *next >= '0' && *next <= '9'; ++next, scale /= 10)
            ms += (*next - '0') * scale;
    }
    return ms > INT32_MAX ? -1 : static_cast<std::int32_t>(ms);
}

struct ExtInf {
    std::int32_t lengthMs = -1;
    bool hasTitle = false; // the title went into the caller's buffer
};

// After "#EXTINF:": the duration, optional attributes (key="value", commas allowed inside the
// quotes), then ',' and the title (decoded into title).
ExtInf ReadExtInf(std::string_view rest, LineDecoder &decoder, std::u16string &title) {
    ExtInf info;
    std::size_t comma = std::string_view::npos;
    bool quoted = false;
    // In 123 name="A, B",Song the comma inside the quotes is passed over, giving 123000 ms and the
    // title Song. An unclosed quote hides the commas after it, and the line then has no title.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '"')
            quoted = !quoted;
        else if (rest[i] == ',' && !quoted) {
            comma = i;
            break;
        }
    }
    const std::string_view head = Trim(rest.substr(0, comma));
    info.lengthMs = SecondsToMs(head.substr(0, head.find_first_of(" \t")));
    // Without a comma, title keeps the text of an earlier line, so the caller must go by hasTitle.
    if (comma != std::string_view::npos) {
        decoder.DecodeInto(Trim(rest.substr(comma + 1)), title);
        info.hasTitle = !title.empty();
    }
    return info;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// "File12" with prefix "file" -> 12; nullopt unless the rest is a number 1..INT32_MAX.
std::optional<std::int32_t> NumberedKey(std::string_view key, std::string_view prefix) {
    if (!StartsNoCase(key, prefix) || key.size() == prefix.size())
        return std::nullopt;
    const std::string_view digits = key.substr(prefix.size());
    std::int32_t n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The number must take up the whole rest: "File1x" fails, and so does a value beyond
    // INT32_MAX. "File01" and "File1" give the same number.
    if (error != std::errc() || end != digits.data() + digits.size() || n < 1 ||
        digits.front() == '+' || digits.front() == '-')
        return std::nullopt;
    return n;
}

} // namespace

std::size_t MemoryByteSource::Read(std::span<std::uint8_t> into) {
    // Once the bytes are used up n is 0, which the readers take as the end of the source.
    const std::size_t n = std::min(into.size(), bytes_.size());
    std::copy_n(bytes_.begin(), n, into.begin());
    bytes_ = bytes_.subspan(n);
    return n;
}

std::vector<std::uint8_t> ReadHead(PlaylistFileAccess &files, std::u16string_view path,
                                   std::size_t max) {
    std::vector<std::uint8_t> head(max);
    std::unique_ptr<ByteSource> source = files.OpenRead(path);
    std::size_t have = 0;
    // A source may give fewer bytes than asked for, so reading goes on until max or the end. A
    // null source gives an empty head.
    while (source && have < max) {
        const std::size_t got = source->Read(std::span(head).subspan(have));
        if (got == 0)
            break;
        have += std::min(got, max - have);
    }
    head.resize(have);
    return head;
}

ListEncoding EncodingForList(std::u16string_view pathOrHint) {
    return EndsWithNoCase(pathOrHint, u".m3u8") ? ListEncoding::Utf8 : ListEncoding::Ansi;
}

ReadResult ReadM3u(ByteSource &source, const ReadOptions &options, PlaylistItemSink &sink) {
    LineReader lines(source);
    LineDecoder decoder(options.encoding);
    Batch batch(sink);
    ReadResult result;
    std::optional<ExtInf> pending;
    std::u16string pendingTitle;
    std::string_view line;
    bool first = true;
    while (lines.Next(line)) {
        if (first) {
            // Comes before the control, blank and '#' tests, since the mark would hide a leading
            // '#'; it also settles the encoding even if this line is then skipped.
            line = decoder.First(line);
            first = false;
        }
        if (HasControlCharacters(line)) {
            ++result.skippedLines;
            continue;
        }
        line = Trim(line);
        if (line.empty())
            continue;
        if (line.front() == '#') {
            // The result waits in pending through blank, comment and skipped lines until a path
            // takes it; a second "#EXTINF:" before that replaces the first.
            if (StartsNoCase(line, "#EXTINF:"))
                pending = ReadExtInf(line.substr(8), decoder, pendingTitle);
            continue;
        }
        PlaylistItem &item = batch.Slot();
        decoder.DecodeInto(line, item.path);
        ResolveEntryPathInPlace(item.path, options.baseDir);
        if (pending && pending->hasTitle) {
            if (!item.title)
                item.title.emplace();
            item.title->assign(pendingTitle);
        } else {
            // The slot may still hold the title of an earlier item, which would otherwise go out
            // with this path.
            item.title.reset();
        }
        if (pending)
            item.lengthMs = pending->lengthMs;
        // One "#EXTINF:" serves one path; without the reset its length and title would spread to
        // the entries after it.
        pending.reset();
        if (!batch.Commit())
            break;
    }
    // Over-long lines did not come out of Next, so their count is added to the lines refused in
    // the loop.
    result.skippedLines += lines.skipped;
    batch.Finish(result);
    return result;
}

ReadResult ReadPls(ByteSource &source, const ReadOptions &options, PlaylistItemSink &sink) {
    struct Record {
        std::optional<std::u16string> file;
        std::optional<std::u16string> title;
        std::optional<std::int32_t> lengthMs;
        std::optional<std::u16string> repeat;
    };
    // Sorted by number, which becomes the order of delivery: File3 written before File1 still
    // comes out after it, and gaps do no harm.
    std::map<std::int32_t, Record> records;
    LineReader lines(source);
    LineDecoder decoder(options.encoding);
    ReadResult result;
    bool inPlaylist = true; // keys before any section count
    std::string_view line;
    bool first = true;
    while (lines.Next(line)) {
        if (first) {
            line = decoder.First(line);
            first = false;
        }
        if (HasControlCharacters(line)) {
            ++result.skippedLines;
            continue;
        }
        line = Trim(line);
        if (line.empty())
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // The line begins with '[', so a close that was found is at least 1 and close - 1
            // cannot wrap. Keys of another section are ignored until a playlist section opens
            // again.
            inPlaylist = close != std::string_view::npos &&
                         EqualsNoCase(Trim(line.substr(1, close - 1)), "playlist");
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inPlaylist || equals == std::string_view::npos)
            continue;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        // For each of the four keys the first value wins; a repeated one is passed over without
        // being decoded.
        if (const auto n = NumberedKey(key, "file")) {
            Record &record = records[*n];
            if (!record.file)
                record.file = ResolveEntryPath(decoder.Decode(value), options.baseDir);
        } else if (const auto n = NumberedKey(key, "title")) {
            Record &record = records[*n];
            if (!record.title)
                record.title = decoder.Decode(value);
        } else if (const auto n = NumberedKey(key, "length")) {
            Record &record = records[*n];
            if (!record.lengthMs)
                record.lengthMs = SecondsToMs(value);
        } else if (const auto n = NumberedKey(key, "repeat")) {
            Record &record = records[*n];
            if (!record.repeat)
                record.repeat = decoder.Decode(value);
        }
    }
    result.skippedLines += lines.skipped;
    Batch batch(sink);
    for (auto &[n, record] : records) {
        // A title, length or repeat key creates a record too; without a file it names nothing and
        // is left out, as is an empty "File1=".
        if (!record.file || record.file->empty())
            continue;
        PlaylistItem item;
        item.path = std::move(*record.file);
        if (record.title && !record.title->empty())
            item.title = std::move(record.title);
        item.lengthMs = record.lengthMs.value_or(-1);
        if (record.repeat)
            item.info.emplace_back(u"Repeat", std::move(*record.repeat));
        if (!batch.Add(std::move(item)))
            break;
    }
    batch.Finish(result);
    return result;
}

std::vector<std::u16string> ReadReference(ByteSource &source) {
    std::string bytes;
    std::uint8_t piece[16 * 1024];
    while (bytes.size() < kMaxReferenceBytes) {
        const std::size_t got = source.Read(piece);
        if (got == 0)
            break;
        bytes.append(reinterpret_cast<const char *>(piece),
                     std::min(got, kMaxReferenceBytes - bytes.size()));
    }
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // Low byte first: the bytes 41 04 become 0x0441. The test on i + 1 drops an odd last byte.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    } else if (std::string_view(bytes).starts_with(kBom)) {
        text = Utf8ToUtf16(std::string_view(bytes).substr(kBom.size()));
    } else {
        text = AnsiToWide(bytes);
    }

    // The profile rules: the first [Reference] section, the first of a repeated key, values
    // trimmed and stripped of one pair of enclosing quotes.
    std::map<std::int32_t, std::u16string> refs;
    bool inSection = false;
    bool seenSection = false;
    std::u16string_view rest = text;
    while (!rest.empty()) {
        // "\r\n" is split twice and yields an empty line, which is neither a section nor a key and
        // so has no effect.
        const std::size_t end = rest.find_first_of(u"\r\n");
        std::u16string_view line = rest.substr(0, end);
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.front() == u' ' || line.front() == u'\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == u' ' || line.back() == u'\t'))
            line.remove_suffix(1);
        if (!line.empty() && line.front() == u'[') {
            const std::size_t close = line.find(u']');
            const bool reference =
                close != std::u16string_view::npos &&
                EqualsNoCase(line.substr(1, close - 1), std::u16string_view(u"Reference"));
            // A header met inside the section closes it for good, even a second "[Reference]":
            // seenSection has to be set before inSection is worked out.
            if (inSection)
                seenSection = true; // only the first matching section counts
            inSection = reference && !seenSection;
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (!inSection || equals == std::u16string_view::npos)
            continue;
        const std::string key = Utf16ToUtf8(line.substr(0, equals));
        const auto n = NumberedKey(Trim(key), "ref");
        if (!n || refs.contains(*n))
            continue;
        std::u16string_view value = line.substr(equals + 1);
        while (!value.empty() && (value.front() == u' ' || value.front() == u'\t'))
            value.remove_prefix(1);
        // Two characters are required so that a lone quote is not taken for both ends.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        refs.emplace(*n, std::u16string(CutUtf16(value, kReferenceValueChars)));
    }

    std::vector<std::u16string> entries;
    // Counts up from 1 and ends at the first gap or "?": Ref1, Ref2 and Ref4 give two entries.
    for (std::int32_t n = 1; n > 0; ++n) {
        const auto found = refs.find(n);
        if (found == refs.end() || EqualsNoCase(found->second, std::u16string_view(u"?")))
            break;
        std::u16string value = found->second;
        if (value.empty())
            continue; // an empty value names nothing; the numbering goes on
        if (StartsWithNoCase(value, u"http://")) {
            const std::size_t mark = value.find_last_of(u"/.");
            if (mark == std::u16string::npos || value[mark] == u'/')
                value += value.find(u'?') != std::u16string::npos ? u"&=.wma" : u"?.wma";
        }
        entries.push_back(std::move(value));
        if (n == INT32_MAX)
            break;
    }
    return entries;
}

ListFormat FormatForHint(std::u16string_view typeHint) {
    // The whole hint is compared, dot included, so a full path or a bare "m3u" gives None.
    if (EqualsNoCase(typeHint, std::u16string_view(u".m3u")) ||
        EqualsNoCase(typeHint, std::u16string_view(u".m3u8")))
        return ListFormat::M3u;
    if (EqualsNoCase(typeHint, std::u16string_view(u".pls")))
        return ListFormat::Pls;
    return ListFormat::None;
}

ListFormat FormatFor(std::u16string_view typeHint, std::span<const std::uint8_t> head) {
    std::span<const std::uint8_t> text = head;
    // SniffPlaylist expects its marks at the very start, so a UTF-8 byte order mark must go first.
    // Recognising "[Reference]" behind one takes a head of 3 + 11 = 14 bytes.
    if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
        text = text.subspan(3);
    // Content outranks the hint: a list starting with "#EXTM3U" is read as M3U even under ".pls".
    // ASX and WPL content is left to the hint, like content that was not recognised.
    switch (SniffPlaylist(text)) {
    case SniffedType::M3u:
        return ListFormat::M3u;
    case SniffedType::Pls:
        return ListFormat::Pls;
    case SniffedType::Reference:
        return ListFormat::Reference;
    case SniffedType::None:
    case SniffedType::Asx:
    case SniffedType::Wpl:
        break;
    }
    return FormatForHint(typeHint);
}

} // namespace velmor
