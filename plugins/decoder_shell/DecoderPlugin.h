// The input plug-in shell shared by every decoder we ship: the module record, the decoding
// thread (DSP, vis, output, pause, seek, end of track), the extended-information, tag-writing and
// extended-read exports. A codec supplies only a Decoder, its texts and how it keeps its tags.
#pragma once

#include "media/VorbisComment.h"
#include "base/win32/Handles.h"
#include "velmor/Velmor.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmor::decoder {

// An open file, read sequentially or at any offset; owns the handle. Small reads are served
// from a buffer, so a parser's many little reads cost one system call, and the position is
// kept here rather than asked of the system.
class File {
public:
    explicit File(HANDLE handle);
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // Opens for reading with every sharing mode, so a playing file can still be retagged.
    static std::unique_ptr<File> Open(const wchar_t *path);
    // Gives the handle to a reader of its own (positions are its business from then on).
    [[nodiscard]] HANDLE ReleaseHandle() { return handle_.Release(); }

    // Bytes read (fewer than count only at the end), 0 at the end or on failure.
    std::size_t Read(void *buffer, std::size_t count);
    // Moves the read position; any offset that fits in a signed 64-bit value is accepted.
    bool Seek(std::uint64_t offset);
    std::uint64_t Tell() const { return position_; }
    // The size at open: a retag replaces the file by a new one and leaves this one as it was.
    std::uint64_t Size() const { return size_; }

private:
    // Reads straight from the file at position_, advancing it.
    std::size_t ReadAt(void *buffer, std::size_t count);

    static constexpr std::size_t kBufferBytes = 1 << 16;
    FileHandle handle_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint64_t bufferStart_ = 0; // file offset of buffer_[0]
    std::size_t bufferFill_ = 0;    // valid bytes in buffer_
};

enum class SampleKind : std::uint8_t {
    Integer, // little-endian, StreamInfo::bits wide; 8-bit samples are unsigned
    Float,   // 32-bit float, full scale +-1.0
};

struct StreamInfo {
    std::uint32_t sampleRate = 0; // Hz
    int channels = 0;
    int bits = 0;             // integer output: 8, 16 or 24
    std::uint64_t frames = 0; // exact length in sample frames; 0 when not known
    int bitrateKbps = 0;      // average over the file
    std::u16string format;    // short description for "formatinformation" and the info box
};

// One open stream. Used by one thread at a time.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual const StreamInfo &Info() const = 0;
    // The file's Vorbis comments; none for codecs whose tags are of another kind (they answer
    // Tag and Description themselves).
    virtual const VorbisComments &Comments() const;
    // The tag behind an extended-information field ("title", "artist", ...); nullopt when the
    // file has none. By default from Comments().
    [[nodiscard]] virtual std::optional<std::u16string> Tag(std::string_view field) const;
    // The information box's text. By default: the format, the length and every comment.
    [[nodiscard]] virtual std::u16string Description() const;
    // Decodes up to maxFrames (> 0) whole frames, interleaved, into out, in `kind` at the
    // stream's own width (StreamInfo::bits for integers). Returns the frames delivered: 0 at
    // the end of the stream, -1 on a decoding error.
    [[nodiscard]] virtual int Read(void *out, int maxFrames, SampleKind kind) = 0;
    // Positions at an exact frame (the next Read starts there); false on failure.
    [[nodiscard]] virtual bool Seek(std::uint64_t frame) = 0;
};

// Tag values staged for one file, by the key the codec stores them under.
using TagEdits = std::map<std::string, std::u16string>;

struct Codec {
    const char16_t *name;        // short format name, for captions ("FLAC")
    const char16_t *description; // the module's display name
    const char *extensions;      // extension group, ';'-separated, no dots ("FLAC;FLA")
    const char16_t *filterName;  // description of the extension group
    const char16_t *about;       // About box text, with the licences of the libraries used
    // Opens a stream; null when the file is not a playable stream of this format.
    std::unique_ptr<Decoder> (*open)(std::unique_ptr<File> file);
    // Writes Vorbis comments into the file (null: read-only, or tags of another kind). Must
    // leave the file untouched on any failure.
    bool (*writeComments)(const std::wstring &path, const VorbisComments &comments);

    // ---- codecs that decode to one sample kind from the start, or keep other tags ----
    // Opens for the kind the caller will read; wins over open when set.
    std::unique_ptr<Decoder> (*openAs)(std::unique_ptr<File> file, SampleKind kind) = nullptr;
    // The tag-field map: the key a field is written under; nullopt when it cannot be written.
    std::optional<std::string> (*tagKey)(std::string_view field) = nullptr;
    // The write hook for the staged values; leaves the file untouched on any failure.
    bool (*writeTags)(const std::wstring &path, const TagEdits &edits) = nullptr;
    // The information box's text for a file that does not open; null: a plain sentence.
    std::u16string (*whyUnreadable)(const std::wstring &path) = nullptr;
};

// Defined by each codec plug-in: its one codec, usable from the library's load on (the
// information and extended-read exports may be called before the module record is asked for).
const Codec &PluginCodec();

// The module record for the plug-in's codec (kept for the life of the library).
InputModule *ModuleRecord() noexcept;

// Extended information: tag fields, "length" (ms), "type" (0), "bitrate", "formatinformation".
std::int32_t GetExtendedInfoA(const char *path, const char *field, char *buffer,
                              std::int32_t length) noexcept;
std::int32_t GetExtendedInfoW(const wchar_t *path, const char *field, wchar_t *buffer,
                              std::int32_t length) noexcept;
// Tag edits are staged per file and written by WriteExtendedInfo (a new file, then replace).
std::int32_t SetExtendedInfoA(const char *path, const char *field, const char *value) noexcept;
std::int32_t SetExtendedInfoW(const wchar_t *path, const char *field,
                              const wchar_t *value) noexcept;
std::int32_t WriteExtendedInfo() noexcept;

// Extended reading: a decoder handle (0 on failure). bits/channels/rate are in-out: the wanted
// integer width (8, 16, 24; other values give the stream's own) in, the delivered format out;
// lengthOut is the decoded length in bytes (-1 when not known).
std::intptr_t ReadOpen(const wchar_t *path, std::int32_t *lengthOut, std::int32_t *bits,
                       std::int32_t *channels, std::int32_t *rate, SampleKind kind) noexcept;
std::intptr_t ReadOpenA(const char *path, std::int32_t *lengthOut, std::int32_t *bits,
                        std::int32_t *channels, std::int32_t *rate, SampleKind kind) noexcept;
// Bytes delivered (whole frames), 0 at the end, -1 on error; stops early when *stop turns
// non-zero.
std::int32_t ReadData(std::intptr_t handle, char *buffer, std::int32_t length,
                      std::int32_t *stop) noexcept;
std::int32_t ReadSetTime(std::intptr_t handle, std::int32_t ms) noexcept;
void ReadClose(std::intptr_t handle) noexcept;

} // namespace velmor::decoder

// Every codec plug-in's exports, forwarding to the shell; `codec` names its Codec object.
#define VELMOR_DECODER_PLUGIN_EXPORTS(codec)                                                       \
    const velmor::decoder::Codec &velmor::decoder::PluginCodec() {                                 \
        return codec;                                                                              \
    }                                                                                              \
    extern "C" {                                                                                   \
    VELMOR_EXPORT_DECL InputModule *VELMOR_CDECL velmorGetInModule2() noexcept {                   \
        return velmor::decoder::ModuleRecord();                                                    \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL                                                   \
    velmorGetExtendedFileInfo(const char *p, const char *f, char *b, std::int32_t n) noexcept {    \
        return velmor::decoder::GetExtendedInfoA(p, f, b, n);                                      \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL velmorGetExtendedFileInfoW(                       \
        const wchar_t *p, const char *f, wchar_t *b, std::int32_t n) noexcept {                    \
        return velmor::decoder::GetExtendedInfoW(p, f, b, n);                                      \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL                                                   \
    velmorSetExtendedFileInfo(const char *p, const char *f, const char *v) noexcept {              \
        return velmor::decoder::SetExtendedInfoA(p, f, v);                                         \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL                                                   \
    velmorSetExtendedFileInfoW(const wchar_t *p, const char *f, const wchar_t *v) noexcept {       \
        return velmor::decoder::SetExtendedInfoW(p, f, v);                                         \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL velmorWriteExtendedFileInfo() noexcept {          \
        return velmor::decoder::WriteExtendedInfo();                                               \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::intptr_t VELMOR_CDECL                                                  \
    velmorGetExtendedRead_open(const char *p, std::int32_t *l, std::int32_t *b, std::int32_t *c,   \
                               std::int32_t *r) noexcept {                                         \
        return velmor::decoder::ReadOpenA(p, l, b, c, r, velmor::decoder::SampleKind::Integer);    \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::intptr_t VELMOR_CDECL                                                  \
    velmorGetExtendedRead_openW(const wchar_t *p, std::int32_t *l, std::int32_t *b,                \
                                std::int32_t *c, std::int32_t *r) noexcept {                       \
        return velmor::decoder::ReadOpen(p, l, b, c, r, velmor::decoder::SampleKind::Integer);     \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::intptr_t VELMOR_CDECL                                                  \
    velmorGetExtendedRead_open_float(const char *p, std::int32_t *l, std::int32_t *b,              \
                                     std::int32_t *c, std::int32_t *r) noexcept {                  \
        return velmor::decoder::ReadOpenA(p, l, b, c, r, velmor::decoder::SampleKind::Float);      \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::intptr_t VELMOR_CDECL                                                  \
    velmorGetExtendedRead_openW_float(const wchar_t *p, std::int32_t *l, std::int32_t *b,          \
                                      std::int32_t *c, std::int32_t *r) noexcept {                 \
        return velmor::decoder::ReadOpen(p, l, b, c, r, velmor::decoder::SampleKind::Float);       \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL velmorGetExtendedRead_getData(                    \
        std::intptr_t h, char *b, std::int32_t n, std::int32_t *s) noexcept {                      \
        return velmor::decoder::ReadData(h, b, n, s);                                              \
    }                                                                                              \
    VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL                                                   \
    velmorGetExtendedRead_setTime(std::intptr_t h, std::int32_t ms) noexcept {                     \
        return velmor::decoder::ReadSetTime(h, ms);                                                \
    }                                                                                              \
    VELMOR_EXPORT_DECL void VELMOR_CDECL velmorGetExtendedRead_close(std::intptr_t h) noexcept {   \
        velmor::decoder::ReadClose(h);                                                             \
    }                                                                                              \
    }
