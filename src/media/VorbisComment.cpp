// Vorbis comment parsing and writing, bounded against hostile lengths.
#include "media/VorbisComment.h"

#include "base/Text.h"

#include <algorithm>

namespace velmor {
namespace {

// Turns a block of length-prefixed KEY=value entries into a VorbisComments value and back, and
// maps player field names to the keys that carry them. ParseVorbisComment pulls lengths and texts
// through Reader and gives up on the first short read or bad entry, with no partial result. Field
// access goes through the static kFields table: CommentKeysForField picks a row, and FieldComment
// and SetFieldComment work from its key list. The values handed out are views into the caller's
// comments, so they last only while those entries stay unchanged.
struct FieldKeys {
    std::string_view field;
    std::span<const std::string_view> keys;
};

constexpr std::string_view kTitle[] = {"TITLE"};
constexpr std::string_view kArtist[] = {"ARTIST"};
constexpr std::string_view kAlbum[] = {"ALBUM"};
constexpr std::string_view kAlbumArtist[] = {"ALBUMARTIST", "ALBUM ARTIST", "ENSEMBLE"};
// Order matters in these lists: reading tries the keys left to right and writing uses the first. A
// file with both YEAR and DATE therefore reports DATE, whichever entry comes first.
constexpr std::string_view kYear[] = {"DATE", "YEAR"};
constexpr std::string_view kGenre[] = {"GENRE"};
constexpr std::string_view kComment[] = {"COMMENT", "DESCRIPTION"};
constexpr std::string_view kTrack[] = {"TRACKNUMBER"};
constexpr std::string_view kDisc[] = {"DISCNUMBER"};
constexpr std::string_view kComposer[] = {"COMPOSER"};
constexpr std::string_view kPublisher[] = {"ORGANIZATION", "PUBLISHER", "LABEL"};
constexpr std::string_view kConductor[] = {"CONDUCTOR"};
constexpr std::string_view kBpm[] = {"BPM"};
constexpr std::string_view kTool[] = {"ENCODER", "ENCODED-BY"};
constexpr std::string_view kTrackGain[] = {"REPLAYGAIN_TRACK_GAIN"};
constexpr std::string_view kTrackPeak[] = {"REPLAYGAIN_TRACK_PEAK"};
constexpr std::string_view kAlbumGain[] = {"REPLAYGAIN_ALBUM_GAIN"};
constexpr std::string_view kAlbumPeak[] = {"REPLAYGAIN_ALBUM_PEAK"};

constexpr FieldKeys kFields[] = {
    {"title", kTitle},
    {"artist", kArtist},
    {"album", kAlbum},
    {"albumartist", kAlbumArtist},
    {"year", kYear},
    {"genre", kGenre},
    {"comment", kComment},
    {"track", kTrack},
    {"disc", kDisc},
    {"composer", kComposer},
    {"publisher", kPublisher},
    {"conductor", kConductor},
    {"bpm", kBpm},
    {"tool", kTool},
    {"replaygain_track_gain", kTrackGain},
    {"replaygain_track_peak", kTrackPeak},
    {"replaygain_album_gain", kAlbumGain},
    {"replaygain_album_peak", kAlbumPeak},
};

// Cursor over the block. at_ moves only after a successful read and never passes the end, so size
// minus at_ cannot wrap; comparing that remainder with the wanted length avoids adding a length
// from the file to at_.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool U32(std::uint32_t &out) {
        if (bytes_.size() - at_ < 4)
            return false;
        out = std::uint32_t{bytes_[at_]} | std::uint32_t{bytes_[at_ + 1]} << 8 |
              std::uint32_t{bytes_[at_ + 2]} << 16 | std::uint32_t{bytes_[at_ + 3]} << 24;
        at_ += 4;
        return true;
    }
    bool Text(std::uint32_t length, std::string &out) {
        if (bytes_.size() - at_ < length)
            return false;
        out.assign(reinterpret_cast<const char *>(bytes_.data() + at_), length);
        at_ += length;
        return true;
    }
    std::size_t Left() const { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where it is
// unsigned they fail the second.
bool ValidKey(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(),
                                       [](char c) { return c >= 0x20 && c <= 0x7D && c != '='; });
}

// Writes the low 32 bits, least significant byte first: 300 becomes 2C 01 00 00.
void PutU32(std::vector<std::uint8_t> &out, std::size_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

} // namespace

std::optional<VorbisComments> ParseVorbisComment(std::span<const std::uint8_t> block) {
    Reader r(block);
    VorbisComments c;
    std::uint32_t length = 0, count = 0;
    if (!r.U32(length) || !r.Text(length, c.vendor) || !r.U32(count))
        return std::nullopt;
    // Each entry needs at least its 4-byte length, so a count beyond that is a lie.
    if (count > kMaxVorbisCommentEntries || count > r.Left() / 4)
        return std::nullopt;
    c.entries.reserve(count);
    std::string entry;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!r.U32(length) || !r.Text(length, entry))
            return std::nullopt;
        // The split is at the first '=', so a value may hold more of them: "A=b=c" gives key A and
        // value "b=c". An entry that starts with '=' has an empty key and fails ValidKey.
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos || !ValidKey(std::string_view(entry).substr(0, eq)))
            return std::nullopt;
        c.entries.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
    }
    return c;
}

std::vector<std::uint8_t> SerializeVorbisComment(const VorbisComments &comments) {
    std::vector<std::uint8_t> out;
    PutU32(out, comments.vendor.size());
    out.insert(out.end(), comments.vendor.begin(), comments.vendor.end());
    PutU32(out, comments.entries.size());
    for (const VorbisCommentEntry &e : comments.entries) {
        PutU32(out, e.key.size() + 1 + e.value.size());
        out.insert(out.end(), e.key.begin(), e.key.end());
        out.push_back('=');
        out.insert(out.end(), e.value.begin(), e.value.end());
    }
    return out;
}

std::optional<std::string_view> FindComment(const VorbisComments &comments, std::string_view key) {
    for (const VorbisCommentEntry &e : comments.entries)
        if (EqualsNoCase(std::string_view(e.key), key))
            return std::string_view(e.value);
    return std::nullopt;
}

std::span<const std::string_view> CommentKeysForField(std::string_view field) {
    for (const FieldKeys &row : kFields)
        if (EqualsNoCase(row.field, field))
            return row.keys;
    return {};
}

std::optional<std::string_view> FieldComment(const VorbisComments &comments,
                                             std::string_view field) {
    // A key that is present with an empty value still ends the search, so an empty DATE hides a
    // filled YEAR.
    for (const std::string_view key : CommentKeysForField(field))
        if (const auto value = FindComment(comments, key))
            return value;
    return std::nullopt;
}

// value must not be a view into comments, since entries are erased before it is copied.
bool SetFieldComment(VorbisComments &comments, std::string_view field, std::string_view value) {
    const auto keys = CommentKeysForField(field);
    if (keys.empty())
        return false;
    // Clears all of the field's keys, not just the preferred one, so that no old alias is left for
    // FieldComment to find. Setting year to 1999 removes the DATE and YEAR entries and appends
    // DATE=1999 at the end.
    std::erase_if(comments.entries, [&](const VorbisCommentEntry &e) {
        return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) {
            return EqualsNoCase(std::string_view(e.key), k);
        });
    });
    if (!value.empty())
        comments.entries.push_back({std::string(keys.front()), std::string(value)});
    return true;
}

} // namespace velmor
