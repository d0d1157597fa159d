// ID3v1 and ID3v2 tag reading and writing.
#include "media/Id3.h"

#include "base/Text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velmor {
namespace {

// Turns tag bytes into a map from field name to UTF-16 text and back; the lower-case names here
// are the map's keys throughout. Reading a v2 tag goes through OpenTag, which finds the frame
// area, WalkFrames, which cuts it up, FrameContent, which undoes per-frame encodings, and
// ReadFrame, which fills the map. EditId3v2 uses the same walk but copies untouched frames byte
// for byte and appends new ones for the changed fields, while BuildId3v2 writes a fresh 2.4 tag.
// The v1 functions work on fixed offsets. No state is kept between calls, but spans borrow from
// the input or a scratch vector, which must outlive them.
constexpr std::string_view kFields[] = {
    "title",
    "artist",
    "album",
    "albumartist",
    "year",
    "genre",
    "comment",
    "track",
    "disc",
    "composer",
    "publisher",
    "bpm",
    "replaygain_track_gain",
    "replaygain_track_peak",
    "replaygain_album_gain",
    "replaygain_album_peak",
};

// Text frames by field; the 2.2 id, the 2.3/2.4 id, and for "year" the 2.4 id.
struct FrameName {
    const char *v22;
    const char *v23;
    std::string_view field;
};
// Row order matters: the writers take the first row that matches a field, so "year" gives TYE or
// TYER unless they chose TDRC beforehand. The null 2.2 id has to be skipped before it is compared.
// Comments and ReplayGain values have no row, since their frames carry a description and are
// handled apart.
constexpr FrameName kFrames[] = {
    {"TT2", "TIT2", "title"},       {"TP1", "TPE1", "artist"}, {"TAL", "TALB", "album"},
    {"TP2", "TPE2", "albumartist"}, {"TYE", "TYER", "year"},   {"TCO", "TCON", "genre"},
    {"TRK", "TRCK", "track"},       {"TPA", "TPOS", "disc"},   {"TCM", "TCOM", "composer"},
    {"TPB", "TPUB", "publisher"},   {"TBP", "TBPM", "bpm"},    {nullptr, "TDRC", "year"},
};

// The index is the ID3v1 genre number (17 is "Rock"), so entries must not be reordered or removed.
constexpr std::u16string_view kGenres[] = {
    u"Blues",
    u"Classic Rock",
    u"Country",
    u"Dance",
    u"Disco",
    u"Funk",
    u"Grunge",
    u"Hip-Hop",
    u"Jazz",
    u"Metal",
    u"New Age",
    u"Oldies",
    u"Other",
    u"Pop",
    u"R&B",
    u"Rap",
    u"Reggae",
    u"Rock",
    u"Techno",
    u"Industrial",
    u"Alternative",
    u"Ska",
    u"Death Metal",
    u"Pranks",
    u"Soundtrack",
    u"Euro-Techno",
    u"Ambient",
    u"Trip-Hop",
    u"Vocal",
    u"Jazz+Funk",
    u"Fusion",
    u"Trance",
    u"Classical",
    u"Instrumental",
    u"Acid",
    u"House",
    u"Game",
    u"Sound Clip",
    u"Gospel",
    u"Noise",
    u"Alternative Rock",
    u"Bass",
    u"Soul",
    u"Punk",
    u"Space",
    u"Meditative",
    u"Instrumental Pop",
    u"Instrumental Rock",
    u"Ethnic",
    u"Gothic",
    u"Darkwave",
    u"Techno-Industrial",
    u"Electronic",
    u"Pop-Folk",
    u"Eurodance",
    u"Dream",
    u"Southern Rock",
    u"Comedy",
    u"Cult",
    u"Gangsta",
    u"Top 40",
    u"Christian Rap",
    u"Pop/Funk",
    u"Jungle",
    u"Native American",
    u"Cabaret",
    u"New Wave",
    u"Psychedelic",
    u"Rave",
    u"Showtunes",
    u"Trailer",
    u"Lo-Fi",
    u"Tribal",
    u"Acid Punk",
    u"Acid Jazz",
    u"Polka",
    u"Retro",
    u"Musical",
    u"Rock & Roll",
    u"Hard Rock",
};

// Seven bits per byte, high byte first: 00 00 02 01 is 2 * 128 + 1 = 257. The caller guarantees
// four readable bytes.
std::uint32_t SyncSafe(const std::uint8_t *p) {
    return std::uint32_t{p[0]} << 21 | std::uint32_t{p[1]} << 14 | std::uint32_t{p[2]} << 7 | p[3];
}
// Big-endian with all eight bits used; n is at most 4, or the first bytes would be shifted out.
std::uint32_t Be(const std::uint8_t *p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// Removes the 0x00 that unsynchronisation inserted after every 0xFF.
std::vector<std::uint8_t> Resync(std::span<const std::uint8_t> in) {
    std::vector<std::uint8_t> out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        // One zero is dropped per 0xFF, so FF 00 00 becomes FF 00. An 0xFF at the very end has no
        // partner and stays.
        if (in[i] == 0xFF && i + 1 < in.size() && in[i + 1] == 0)
            ++i;
    }
    return out;
}

// Latin-1 byte values equal their Unicode code points, so widening each byte is the whole
// conversion.
std::u16string Latin1(std::span<const std::uint8_t> s) {
    return std::u16string(s.begin(), s.end());
}

std::u16string Utf16(std::span<const std::uint8_t> s, bool bigEndian) {
    std::size_t i = 0;
    // A byte order mark overrides the caller's choice and is not part of the text, so a string
    // holding just a mark comes out empty. An odd last byte is ignored.
    if (s.size() >= 2 && ((s[0] == 0xFF && s[1] == 0xFE) || (s[0] == 0xFE && s[1] == 0xFF))) {
        bigEndian = s[0] == 0xFE;
        i = 2;
    }
    std::u16string out;
    for (; i + 1 < s.size(); i += 2)
        out.push_back(
            static_cast<char16_t>(bigEndian ? s[i] << 8 | s[i + 1] : s[i + 1] << 8 | s[i]));
    return out;
}

// Splits a string of `encoding` at its terminators; returns the pieces.
std::vector<std::u16string> DecodeStrings(int encoding, std::span<const std::uint8_t> s) {
    std::vector<std::u16string> parts;
    const bool wide = encoding == 1 || encoding == 2;
    // Kept outside the lambda because the order found in one piece has to carry over to later
    // pieces that have no mark of their own.
    bool bigEndian = encoding == 2;
    std::size_t start = 0;
    auto emit = [&](std::size_t end) {
        auto piece = s.subspan(start, end - start);
        if (wide) {
            // A BOM on the first piece sets the byte order of those after it as well.
            if (piece.size() >= 2 && piece[0] == 0xFE && piece[1] == 0xFF)
                bigEndian = true;
            else if (piece.size() >= 2 && piece[0] == 0xFF && piece[1] == 0xFE)
                bigEndian = false;
            parts.push_back(Utf16(piece, bigEndian));
        } else if (encoding == 3) {
            parts.push_back(Utf8ToUtf16(
                std::string_view(reinterpret_cast<const char *>(piece.data()), piece.size())));
        } else {
            parts.push_back(Latin1(piece));
        }
    };
    const std::size_t step = wide ? 2 : 1;
    std::size_t i = 0;
    // Wide text advances by whole code units. In little-endian 41 00 00 01 the two middle zeros
    // belong to different characters and must not count as a terminator.
    for (; i + step <= s.size(); i += step) {
        if (s[i] == 0 && (!wide || s[i + 1] == 0)) {
            emit(i);
            start = i + step;
        }
    }
    // The last string may lack its terminator. If the data ended with one, nothing is left and no
    // extra empty piece is added. For wide text the end is rounded down to a whole code unit.
    if (start < s.size())
        emit(wide ? start + (s.size() - start) / 2 * 2 : s.size());
    return parts;
}

std::u16string JoinValues(std::vector<std::u16string> parts) {
    // Trailing empty pieces come from surplus terminators and are dropped; inner ones stay, so
    // {"A", "", "B", ""} gives "A; ; B".
    while (!parts.empty() && parts.back().empty())
        parts.pop_back();
    std::u16string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += u"; ";
        out += parts[i];
    }
    return out;
}

// "(17)", "17", "(17)Rock" -> the genre name, or the refinement text.
std::u16string GenreText(const std::u16string &v) {
    // Gives -1 for anything but one to three digits. The length limit keeps n from overflowing and
    // leaves longer numbers as plain text.
    auto number = [](std::u16string_view s) -> int {
        if (s.empty() || s.size() > 3)
            return -1;
        int n = 0;
        for (char16_t c : s) {
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    if (v.size() > 2 && v[0] == u'(') {
        const auto close = v.find(u')');
        if (close != std::u16string::npos) {
            const int n = number(std::u16string_view(v).substr(1, close - 1));
            // Text after the bracket wins over the number, so "(17)Rock" gives "Rock" without a
            // table lookup, and "(17)" alone gives "Rock" from the table. "(99)" has no name there
            // and is returned unchanged at the end.
            if (close + 1 < v.size())
                return v.substr(close + 1);
            if (n >= 0 && !Id3v1GenreName(n).empty())
                return std::u16string(Id3v1GenreName(n));
        }
    }
    if (const int n = number(v); n >= 0 && !Id3v1GenreName(n).empty())
        return std::u16string(Id3v1GenreName(n));
    return v;
}

// Characters outside ASCII become '?', which no field name contains, so such a description cannot
// match a field by accident.
std::string LowerAscii(std::u16string_view s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(FoldAscii(c)) : '?');
    return out;
}

// Takes content already cleaned by FrameContent. haveComment must live across all frames of one
// tag, because the choice between comments depends on what came earlier. For other fields a later
// frame replaces an earlier one, except TYER.
void ReadFrame(int major, std::string_view id, std::span<const std::uint8_t> body, TagFields &out,
               bool &haveComment) {
    if (body.empty())
        return;
    // The first byte selects the text encoding: 0 Latin-1, 1 UTF-16 with a byte order mark, 2
    // big-endian UTF-16, 3 UTF-8. A frame with another value is ignored.
    const int encoding = body[0];
    if (encoding > 3)
        return;
    const auto text = body.subspan(1);
    const bool v22 = major == 2;
    if (id == (v22 ? "TXX" : "TXXX")) {
        auto parts = DecodeStrings(encoding, text);
        // Description and value are both needed; a description with nothing after it yields one
        // piece and is ignored.
        if (parts.size() < 2)
            return;
        const std::string key = LowerAscii(parts[0]);
        // The prefix test keeps a user frame described as "title" from overwriting the real title.
        // The key is already lower case, so "REPLAYGAIN_TRACK_GAIN" lands under the same key the
        // writers use.
        if (key.rfind("replaygain_", 0) == 0 && IsId3Field(key))
            out[key] = parts[1];
        return;
    }
    if (id == (v22 ? "COM" : "COMM")) {
        // Three language bytes stand before the description and are not part of any string.
        if (text.size() < 3)
            return;
        auto parts = DecodeStrings(encoding, text.subspan(3));
        if (parts.empty())
            return;
        // The comment without a description wins over described ones (e.g. player data).
        const bool plain = parts[0].empty();
        // With a described comment first and a plain one second, the first is stored with
        // haveComment still false, then the plain one replaces it and sets the flag; described
        // ones after that are turned away here. Among described comments alone, the first one
        // stays, through the next test.
        if (haveComment && !plain)
            return;
        if (!plain && out.count("comment"))
            return;
        parts.erase(parts.begin());
        out["comment"] = JoinValues(std::move(parts));
        haveComment = plain;
        return;
    }
    for (const FrameName &f : kFrames) {
        const char *name = v22 ? f.v22 : f.v23;
        if (!name || id != name)
            continue;
        // The opposite order needs no test: a TDRC that follows TYER simply overwrites it.
        if (id == "TYER" && out.count("year"))
            return; // TDRC seen first keeps precedence
        std::u16string value = JoinValues(DecodeStrings(encoding, text));
        if (f.field == "genre")
            value = GenreText(value);
        // TDRC may hold a full timestamp; "2004-05-01" is cut to "2004" to match what TYER holds.
        if (id == "TDRC" && value.size() > 4)
            value.resize(4);
        out[std::string(f.field)] = std::move(value);
        return;
    }
}

// Writes what SyncSafe reads: 257 becomes 00 00 02 01. Bits above the 28th are lost, so v must not
// exceed kMaxSyncSafe.
void PutSyncSafe(std::vector<std::uint8_t> &out, std::uint32_t v) {
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0x7F));
}

// Writes the 2.4 frame header: a four-character id, a sync-safe size and two zero flag bytes.
// Older versions store the size differently and go through PutFieldFrame.
void PutFrame(std::vector<std::uint8_t> &out, const char *id,
              const std::vector<std::uint8_t> &body) {
    out.insert(out.end(), id, id + 4);
    PutSyncSafe(out, static_cast<std::uint32_t>(body.size()));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), body.begin(), body.end());
}

void PutUtf8(std::vector<std::uint8_t> &out, std::u16string_view s) {
    const std::string u = Utf16ToUtf8(s);
    out.insert(out.end(), u.begin(), u.end());
}

constexpr std::uint8_t kTagUnsync = 0x80;
constexpr std::uint8_t kTagExtendedHeader = 0x40; // 2.2: compression
constexpr std::uint8_t kTagFooter = 0x10;
// The largest value four bytes of seven bits can hold, 28 bits in all.
constexpr std::size_t kMaxSyncSafe = 0x0FFFFFFF;

// A tag's frame area, with a whole-tag unsynchronisation of 2.2/2.3 undone. Not copyable:
// `frames` may point into `resynced`.
struct TagLayout {
    TagLayout() = default;
    TagLayout(const TagLayout &) = delete;
    TagLayout &operator=(const TagLayout &) = delete;

    int major = 0;
    std::uint8_t flags = 0;
    std::size_t bodySize = 0; // after the header, as stored (extended header included)
    bool complete = false;    // the buffer holds the whole body the header states
    bool opaque = false;      // 2.2 compression: no scheme was ever defined
    bool damaged = false;     // the extended header runs past the body
    std::vector<std::uint8_t> resynced;
    // Stays empty when the tag is opaque or damaged, so a walk over it finds nothing.
    std::span<const std::uint8_t> frames;
};

// False means there is no valid header. An opaque or damaged tag still returns true, so ParseId3v2
// reports a tag without fields while EditId3v2 checks the marks and refuses.
bool OpenTag(std::span<const std::uint8_t> tag, TagLayout &t) {
    if (!Id3v2TotalSize(tag))
        return false;
    t.major = tag[3];
    t.flags = tag[5];
    const std::size_t stated = SyncSafe(tag.data() + 6);
    t.complete = stated <= tag.size() - kId3v2HeaderSize;
    // A cut-off buffer is clamped to what is there, so the frames that did arrive can still be
    // read.
    t.bodySize = std::min<std::size_t>(stated, tag.size() - kId3v2HeaderSize);
    std::span<const std::uint8_t> body = tag.subspan(kId3v2HeaderSize, t.bodySize);
    if (t.major == 2 && (t.flags & kTagExtendedHeader)) {
        t.opaque = true;
        return true;
    }
    // This has to come before the extended header is measured, since in these versions the scheme
    // covers that header too. In 2.4 it is undone per frame, in FrameContent.
    if (t.major < 4 && (t.flags & kTagUnsync)) {
        t.resynced = Resync(body);
        body = t.resynced;
    }
    if (t.major >= 3 && (t.flags & kTagExtendedHeader)) {
        // The 2.3 size leaves out its own four bytes, hence the + 4: a stated 6 skips 10 bytes.
        // The 2.4 size includes them. A body too short for the size field gets SIZE_MAX and so
        // fails the check below.
        const std::size_t ext =
            body.size() < 4 ? SIZE_MAX
                            : (t.major == 4 ? SyncSafe(body.data()) : Be(body.data(), 4) + 4);
        if (ext > body.size()) {
            t.damaged = true;
            return true;
        }
        body = body.subspan(ext);
    }
    t.frames = body;
    return true;
}

// The views point into the tag buffer or into TagLayout::resynced and are valid only as long as
// those are.
struct RawFrame {
    std::string_view id;
    std::uint16_t flags = 0;
    std::span<const std::uint8_t> whole;  // header and body as stored
    std::span<const std::uint8_t> stored; // body as stored
};

enum class Walk { Clean, Damaged };

// Calls visit(RawFrame) for each frame up to the padding. Damaged: a frame id that is no id,
// a size past the end, or a cut-off header.
template <typename Visit> Walk WalkFrames(const TagLayout &t, Visit &&visit) {
    const std::size_t idLen = t.major == 2 ? 3 : 4;
    const std::size_t headLen = t.major == 2 ? 6 : 10;
    const auto body = t.frames;
    std::size_t at = 0;
    while (at < body.size()) {
        const std::uint8_t *p = body.data() + at;
        // An id cannot start with zero, so this byte marks the padding. Frames that fill the area
        // exactly end the loop instead, which is Clean as well.
        if (p[0] == 0)
            return Walk::Clean; // padding
        if (headLen > body.size() - at)
            return Walk::Damaged;
        const std::string_view id(reinterpret_cast<const char *>(p), idLen);
        if (!std::all_of(id.begin(), id.end(),
                         [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }))
            return Walk::Damaged;
        // The same four bytes mean different sizes by version: 00 00 02 01 is 513 in 2.3 but 257
        // in 2.4.
        const std::uint32_t size = t.major == 2   ? Be(p + 3, 3)
                                   : t.major == 3 ? Be(p + 4, 4)
                                                  : SyncSafe(p + 4);
        // Compared against the room left, not added to the position, so a huge size cannot wrap
        // around. The header check above keeps the subtraction from going below zero.
        if (size > body.size() - at - headLen)
            return Walk::Damaged;
        RawFrame f;
        f.id = id;
        f.flags = t.major == 2 ? 0 : static_cast<std::uint16_t>(Be(p + 8, 2));
        f.whole = body.subspan(at, headLen + size);
        f.stored = body.subspan(at + headLen, size);
        visit(f);
        at += headLen + size;
    }
    return Walk::Clean;
}

// The frame's content with its per-frame encodings undone; nullopt for a compressed or
// encrypted frame, which is not read.
std::optional<std::span<const std::uint8_t>> FrameContent(const TagLayout &t, const RawFrame &f,
                                                          std::vector<std::uint8_t> &scratch) {
    // The result may point into scratch, which the next call with the same vector overwrites, so
    // it must be used before then.
    std::span<const std::uint8_t> data = f.stored;
    auto skip = [&](std::size_t n) {
        if (data.size() < n)
            return false;
        data = data.subspan(n);
        return true;
    };
    if (t.major == 3) {
        if (f.flags & 0x00C0)
            return std::nullopt;
        if ((f.flags & 0x0020) && !skip(1)) // group id
            return std::nullopt;
    } else if (t.major == 4) {
        // The flag bits differ from those of 2.3, but the order of work is alike: refuse what
        // cannot be read, then strip the extra bytes that stand ahead of the content.
        if (f.flags & 0x000C)
            return std::nullopt;
        if ((f.flags & 0x0040) && !skip(1)) // group id
            return std::nullopt;
        if ((f.flags & 0x0001) && !skip(4)) // data length
            return std::nullopt;
        // Either the frame's own flag or the tag's flag is enough, since OpenTag leaves 2.4 bodies
        // as stored.
        if ((f.flags & 0x0002) || (t.flags & kTagUnsync)) {
            scratch = Resync(data);
            data = scratch;
        }
    }
    return data;
}

// The field whose value ReadFrame takes from this frame, if any. For the comment only a
// COMM without a description counts: described ones (player data) are never replaced.
// *hint receives what a replacement should keep: the TXXX description or the COMM language.
std::optional<std::string> CarriedField(const TagLayout &t, const RawFrame &f,
                                        std::vector<std::uint8_t> &scratch, std::u16string &hint) {
    const bool v22 = t.major == 2;
    // Plain text frames are recognised by id alone, without decoding, so a compressed one is also
    // replaced when its field changes. TYER and TDRC both give "year", so an edit of the year
    // removes both.
    for (const FrameName &n : kFrames) {
        const char *name = v22 ? n.v22 : n.v23;
        if (name && f.id == name)
            return std::string(n.field);
    }
    const bool txxx = f.id == (v22 ? "TXX" : "TXXX");
    const bool comm = f.id == (v22 ? "COM" : "COMM");
    if (!txxx && !comm)
        return std::nullopt;
    const auto data = FrameContent(t, f, scratch);
    if (!data || data->empty() || (*data)[0] > 3)
        return std::nullopt;
    const int encoding = (*data)[0];
    const auto text = data->subspan(1);
    if (txxx) {
        const auto parts = DecodeStrings(encoding, text);
        if (parts.empty())
            return std::nullopt;
        const std::string key = LowerAscii(parts[0]);
        if (key.rfind("replaygain_", 0) != 0 || !IsId3Field(key))
            return std::nullopt;
        // The original spelling is kept for the new frame, while the lower-case key is used for
        // the lookup.
        hint = parts[0];
        return key;
    }
    if (text.size() < 3)
        return std::nullopt;
    const auto parts = DecodeStrings(encoding, text.subspan(3));
    // A comment with no strings at all counts as one without a description.
    if (!parts.empty() && !parts[0].empty())
        return std::nullopt;
    hint = Latin1(text.first(3));
    return std::string("comment");
}

// Text of a new 2.2/2.3/2.4 frame in the version's encoding.
void PutText(std::vector<std::uint8_t> &out, int encoding, std::u16string_view s) {
    if (encoding == 3) {
        PutUtf8(out, s);
    } else if (encoding == 1) {
        // Each string gets its own byte order mark, followed by little-endian units.
        out.insert(out.end(), {0xFF, 0xFE});
        for (char16_t c : s)
            out.insert(out.end(),
                       {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
    } else {
        // Keeps just the low byte, so the caller must have checked that all characters are below
        // 0x100.
        for (char16_t c : s)
            out.push_back(static_cast<std::uint8_t>(c));
    }
}

bool PutFieldFrame(std::vector<std::uint8_t> &out, int major, const std::string &field,
                   std::u16string_view value, std::u16string_view hint) {
    const bool v22 = major == 2;
    const bool comment = field == "comment";
    const bool gain = field.rfind("replaygain_", 0) == 0;
    const std::u16string description =
        gain ? (hint.empty() ? std::u16string(field.begin(), field.end()) : std::u16string(hint))
             : std::u16string();
    auto latin1 = [](std::u16string_view s) {
        return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x100; });
    };
    // One encoding byte covers both description and value, so a single character above 0xFF in
    // either moves both to UTF-16. UTF-8 is used for 2.4 alone, as the older versions do not
    // define it.
    const int encoding = major == 4 ? 3 : latin1(value) && latin1(description) ? 0 : 1;
    std::vector<std::uint8_t> body{static_cast<std::uint8_t>(encoding)};
    auto terminate = [&] {
        body.push_back(0);
        if (encoding == 1)
            body.push_back(0);
    };
    const char *id = nullptr;
    if (comment) {
        id = v22 ? "COM" : "COMM";
        // "XXX" stands for an unknown language when no replaced comment supplied one.
        const std::u16string language = hint.size() == 3 ? std::u16string(hint) : u"XXX";
        for (char16_t c : language)
            body.push_back(static_cast<std::uint8_t>(c));
        terminate(); // no description
    } else if (gain) {
        id = v22 ? "TXX" : "TXXX";
        PutText(body, encoding, description);
        terminate();
    } else {
        // Preset for 2.4 because the table search would otherwise stop at the TYER row.
        id = major == 4 && field == "year" ? "TDRC" : nullptr;
        for (const FrameName &f : kFrames)
            if (!id && f.field == field)
                id = v22 ? f.v22 : f.v23;
        if (!id)
            return false;
    }
    PutText(body, encoding, value);
    const std::size_t n = body.size();
    // A 2.2 frame size has three bytes. For 2.3 the limit is that of the whole tag's sync-safe
    // size, though its frame field could hold more. Nothing has been appended to out yet, so a
    // refusal leaves it unchanged.
    if (n > (v22 ? 0xFFFFFFu : kMaxSyncSafe))
        return false;
    out.insert(out.end(), id, id + (v22 ? 3 : 4));
    if (major == 4) {
        PutSyncSafe(out, static_cast<std::uint32_t>(n));
    } else {
        for (int shift = v22 ? 16 : 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(n >> shift));
    }
    if (!v22)
        out.insert(out.end(), {0, 0});
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

} // namespace

std::span<const std::string_view> Id3FieldNames() {
    return kFields;
}

// Ignores ASCII case. canonical may be null and is left alone when nothing matches.
bool IsId3Field(std::string_view name, std::string *canonical) {
    for (std::string_view f : kFields) {
        if (EqualsNoCase(name, f)) {
            if (canonical)
                *canonical = std::string(f);
            return true;
        }
    }
    return false;
}

// Out-of-range numbers, such as the 255 that means no genre, give an empty view, which callers
// test for.
std::u16string_view Id3v1GenreName(int number) {
    if (number < 0 || number >= static_cast<int>(std::size(kGenres)))
        return {};
    return kGenres[number];
}

// Needs just the ten header bytes, so a caller can learn how much to read. The stated size leaves
// out header and footer: 257 gives 267, or 277 with a 2.4 footer.
std::optional<std::uint64_t> Id3v2TotalSize(std::span<const std::uint8_t> h) {
    if (h.size() < kId3v2HeaderSize || std::memcmp(h.data(), "ID3", 3) != 0)
        return std::nullopt;
    if (h[3] < 2 || h[3] > 4 || h[4] == 0xFF)
        return std::nullopt;
    // A set top bit cannot occur in a sync-safe size, so these bytes are not a real header.
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
        return std::nullopt;
    const bool footer = h[3] == 4 && (h[5] & 0x10);
    return std::uint64_t{SyncSafe(h.data() + 6)} + kId3v2HeaderSize + (footer ? 10 : 0);
}

// out is not cleared first; fields found here overwrite entries already in it, and the rest stay.
bool ParseId3v2(std::span<const std::uint8_t> tag, TagFields &out) {
    TagLayout t;
    if (!OpenTag(tag, t))
        return false;
    bool haveComment = false;
    std::vector<std::uint8_t> scratch;
    // A damaged frame ends the walk; what was read before it stays.
    (void)WalkFrames(t, [&](const RawFrame &f) {
        if (const auto data = FrameContent(t, f, scratch))
            ReadFrame(t.major, f.id, *data, out, haveComment);
    });
    return true;
}

std::optional<std::vector<std::uint8_t>> EditId3v2(std::span<const std::uint8_t> tag,
                                                   const TagFields &changes, std::size_t padding) {
    // No tag yet: a 2.4 one is built from the non-empty known fields. An empty result means there
    // is nothing to write, unlike nullopt, which means the edit was refused.
    if (tag.empty()) {
        TagFields set;
        for (const auto &[field, value] : changes)
            if (!value.empty() && IsId3Field(field))
                set[field] = value;
        if (set.empty())
            return std::vector<std::uint8_t>{};
        return BuildId3v2(set, padding);
    }
    TagLayout t;
    // Reading tolerates these states, but rewriting would drop the data that could not be seen.
    if (!OpenTag(tag, t) || !t.complete || t.opaque || t.damaged)
        return std::nullopt;
    std::vector<std::uint8_t> frames;
    std::map<std::string, std::u16string> hints;
    std::vector<std::uint8_t> scratch;
    const Walk walk = WalkFrames(t, [&](const RawFrame &f) {
        std::u16string hint;
        const auto field = CarriedField(t, f, scratch, hint);
        // The old frame goes even when the new value is empty, which is how a field is deleted.
        // Keys are compared exactly, so changes must use the lower-case names.
        if (field && changes.count(*field)) {
            // emplace keeps the hint of the first frame when several carry the same field.
            hints.emplace(*field, std::move(hint));
            return;
        }
        frames.insert(frames.end(), f.whole.begin(), f.whole.end());
    });
    // Frames behind the damage were never visited and would be lost in the output.
    if (walk == Walk::Damaged)
        return std::nullopt;
    for (const auto &[field, value] : changes) {
        if (value.empty() || !IsId3Field(field))
            continue;
        const auto hint = hints.find(field);
        if (!PutFieldFrame(frames, t.major, field, value,
                           hint == hints.end() ? std::u16string() : hint->second))
            return std::nullopt;
    }
    // Keep the old room where the frames still fit, so the tag keeps its size.
    const std::size_t pad = frames.size() < t.bodySize ? t.bodySize - frames.size() : padding;
    // With a 2000-byte body, 1500 bytes of frames get 500 of padding, while 2100 get the caller's
    // amount. The sum must fit the header's size field.
    if (frames.size() + pad > kMaxSyncSafe)
        return std::nullopt;
    // Neither an extended header nor a footer is written, so their flags must go. A 2.4
    // unsynchronisation flag stays because kept frames are copied as stored; new UTF-8 text has no
    // 0xFF byte and reads the same either way.
    std::uint8_t flags = t.flags & ~(kTagExtendedHeader | kTagFooter);
    if (t.major < 4)
        flags &= ~kTagUnsync; // the frames below are the resynchronised ones
    std::vector<std::uint8_t> out{'I', 'D', '3', static_cast<std::uint8_t>(t.major), tag[4], flags};
    PutSyncSafe(out, static_cast<std::uint32_t>(frames.size() + pad));
    out.insert(out.end(), frames.begin(), frames.end());
    out.resize(out.size() + pad, 0);
    return out;
}

bool ParseId3v1(std::span<const std::uint8_t> b, TagFields &out) {
    if (b.size() < kId3v1Size || std::memcmp(b.data(), "TAG", 3) != 0)
        return false;
    auto text = [&](std::size_t at, std::size_t n) {
        std::size_t len = 0;
        while (len < n && b[at + len] != 0)
            ++len;
        // Some writers pad with spaces instead of zeros, so both are trimmed from the end.
        while (len > 0 && b[at + len - 1] == ' ')
            --len;
        return Latin1(b.subspan(at, len));
    };
    auto add = [&](const char *field, std::u16string value) {
        // Existing entries win, so calling this after ParseId3v2 fills gaps without replacing
        // longer values by ones cut to 30 characters.
        if (!value.empty() && !out.count(field))
            out[field] = std::move(value);
    };
    add("title", text(3, 30));
    add("artist", text(33, 30));
    add("album", text(63, 30));
    add("year", text(93, 4));
    // Version 1.1 takes the comment's last two bytes for a zero and the track number. If byte 126
    // is zero too, there is no track and the comment has its full 30 bytes.
    const bool v11 = b[125] == 0 && b[126] != 0;
    add("comment", text(97, v11 ? 28 : 30));
    if (v11) {
        const std::string n = std::to_string(b[126]);
        add("track", std::u16string(n.begin(), n.end()));
    }
    add("genre", std::u16string(Id3v1GenreName(b[127])));
    return true;
}

std::vector<std::uint8_t> BuildId3v2(const TagFields &fields, std::size_t padding) {
    std::vector<std::uint8_t> frames;
    for (const auto &[field, value] : fields) {
        if (value.empty())
            continue;
        std::vector<std::uint8_t> body{3}; // UTF-8
        if (field == "comment") {
            // Unknown language, then an empty description; its terminator is one byte in UTF-8.
            body.insert(body.end(), {'X', 'X', 'X', 0});
            PutUtf8(body, value);
            PutFrame(frames, "COMM", body);
            continue;
        }
        if (field.rfind("replaygain_", 0) == 0) {
            body.insert(body.end(), field.begin(), field.end());
            body.push_back(0);
            PutUtf8(body, value);
            PutFrame(frames, "TXXX", body);
            continue;
        }
        const char *id = field == "year" ? "TDRC" : nullptr;
        for (const FrameName &f : kFrames)
            if (!id && f.field == field)
                id = f.v23;
        // A name without a frame is skipped, so it does not fail the whole tag.
        if (!id)
            continue;
        PutUtf8(body, value);
        PutFrame(frames, id, body);
    }
    std::vector<std::uint8_t> out{'I', 'D', '3', 4, 0, 0};
    // The size counts frames and padding but not the ten header bytes.
    PutSyncSafe(out, static_cast<std::uint32_t>(frames.size() + padding));
    out.insert(out.end(), frames.begin(), frames.end());
    out.resize(out.size() + padding, 0);
    return out;
}

std::vector<std::uint8_t> BuildId3v1(const TagFields &fields) {
    std::vector<std::uint8_t> b(kId3v1Size, 0);
    std::memcpy(b.data(), "TAG", 3);
    // Set before patching, because PatchId3v1 leaves the genre byte alone when fields has no
    // genre, and zero would mean "Blues".
    b[127] = 0xFF;
    PatchId3v1(b, fields);
    return b;
}

void PatchId3v1(std::span<std::uint8_t> b, const TagFields &changes) {
    if (b.size() < kId3v1Size)
        return;
    auto put = [&](const char *field, std::size_t at, std::size_t n) {
        const auto it = changes.find(field);
        if (it == changes.end())
            return;
        // The whole slot is cleared first, so a shorter value leaves no tail of the old one.
        std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), n, std::uint8_t{0});
        for (std::size_t i = 0; i < n && i < it->second.size(); ++i) {
            const char16_t c = it->second[i];
            b[at + i] = c < 0x100 ? static_cast<std::uint8_t>(c) : '?';
        }
    };
    put("title", 3, 30);
    put("artist", 33, 30);
    put("album", 63, 30);
    put("year", 93, 4);
    // The track first: whether it is there decides the comment's slot.
    if (const auto it = changes.find("track"); it != changes.end()) {
        int n = 0;
        for (char16_t c : it->second) {
            if (c < u'0' || c > u'9')
                break;
            // Parsing stops at the first non-digit, so "7/12" gives 7. The cap keeps long digit
            // strings from overflowing and still lies outside the range accepted below.
            n = std::min(n * 10 + (c - u'0'), 1000);
        }
        if (n > 0 && n < 256) {
            // Byte 125 must be zero for the track to be recognised; this cuts a 30-character
            // comment to 28.
            b[125] = 0;
            b[126] = static_cast<std::uint8_t>(n);
        } else if (b[125] == 0) {
            b[126] = 0; // a 1.0 comment's last bytes stay
        }
    }
    put("comment", 97, b[125] == 0 && b[126] != 0 ? 28 : 30);
    if (const auto it = changes.find("genre"); it != changes.end()) {
        // An empty or unlisted genre leaves 255, so the old number does not survive the change.
        b[127] = 0xFF;
        for (int g = 0; g < static_cast<int>(std::size(kGenres)); ++g)
            if (EqualsNoCase(it->second, kGenres[g]))
                b[127] = static_cast<std::uint8_t>(g);
    }
}

} // namespace velmor
