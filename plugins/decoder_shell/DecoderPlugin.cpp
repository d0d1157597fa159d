// The decoder plug-in shell: one playback at a time on a decoding thread, plus the information,
// tag-writing and extended-read exports over the codec's Decoder.
#include "DecoderPlugin.h"
#include "PlaybackThread.h"

#include "base/Text.h"
#include "media/ReplayGain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace velmor::decoder {

// The size is taken once, at construction, so a file that grows later keeps its first reported
// size. A failed query leaves size_ at its initial value.
File::File(HANDLE handle) : handle_(handle) {
    LARGE_INTEGER size{};
    if (handle_ && GetFileSizeEx(handle_.Get(), &size))
        size_ = static_cast<std::uint64_t>(size.QuadPart);
}

std::unique_ptr<File> File::Open(const wchar_t *path) {
    if (!path || !*path)
        return nullptr;
    // Sharing read, write and delete lets other programs write, rename or delete the file while it
    // is open here.
    HANDLE h =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so it is filtered out here
    // before a File can hold it.
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<File>(h);
}

std::size_t File::ReadAt(void *buffer, std::size_t count) {
    // The offset travels with the read, so a seek costs no call of its own.
    OVERLAPPED at{};
    // The 64-bit position is split into two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh
    // 1.
    at.Offset = static_cast<DWORD>(position_);
    at.OffsetHigh = static_cast<DWORD>(position_ >> 32);
    DWORD got = 0;
    // The cap of 1 GiB keeps the count within a DWORD. A larger request comes back short, and the
    // loop in Read asks for the rest.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    // A failed read and the end of the file both give 0 and leave position_ alone, so callers
    // cannot tell them apart.
    if (!ReadFile(handle_.Get(), buffer, want, &got, &at))
        return 0;
    position_ += got;
    return got;
}

// Loops until count bytes are delivered or ReadAt gives nothing more, so a short result means the
// end of the file or a read error. Bytes come from the buffer when it covers position_, otherwise
// straight from the file or through a refill.
std::size_t File::Read(void *buffer, std::size_t count) {
    auto *out = static_cast<std::uint8_t *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // The buffer covers bufferStart_ up to, but not including, bufferStart_ + bufferFill_.
        // With start 1000, fill 500 and position 1200, at is 200 and up to 300 bytes can be
        // copied. A seek that lands inside this range costs no file read.
        if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferFill_) {
            const std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
            const std::size_t n = std::min(count - done, bufferFill_ - at);
            std::memcpy(out + done, buffer_.get() + at, n);
            position_ += n;
            done += n;
            continue;
        }
        if (count - done >= kBufferBytes) { // a large read gains nothing from the buffer
            const std::size_t got = ReadAt(out + done, count - done);
            if (got == 0)
                break;
            done += got;
            continue;
        }
        if (!buffer_)
            buffer_ = std::make_unique<std::uint8_t[]>(kBufferBytes);
        // The start must be noted before ReadAt, which moves position_ past the bytes it read.
        // Setting position_ back afterwards makes the next pass find them in the buffer.
        bufferStart_ = position_;
        bufferFill_ = ReadAt(buffer_.get(), kBufferBytes);
        position_ = bufferStart_; // the bytes are handed out from the buffer above
        if (bufferFill_ == 0)
            break;
    }
    return done;
}

// Only the position moves; the buffer stays valid because Read checks its range each time. An
// offset beyond the end is accepted here and shows up as a read of 0 bytes.
bool File::Seek(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    position_ = offset;
    return true;
}

namespace {

// Converts interleaved integer samples between widths (see SampleKind::Integer); a wider
// output keeps the value left-justified, as WAVE files store it.
void Repack(const std::uint8_t *in, int inBits, std::uint8_t *out, int outBits, std::size_t count) {
    const int inBytes = inBits / 8;
    const int shift = outBits - inBits;
    for (std::size_t i = 0; i < count; ++i, in += inBytes) {
        std::int32_t v = 0;
        // 8-bit samples are unsigned around 128, while wider ones are signed little-endian. The
        // 24-bit case moves the value to the top of 32 bits and shifts it back to spread the sign:
        // FF FF FF becomes 0xFFFFFF00, then -1.
        if (inBytes == 1)
            v = std::int32_t{in[0]} - 128;
        else if (inBytes == 2)
            v = static_cast<std::int16_t>(in[0] | in[1] << 8);
        else
            v = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(in[0] | in[1] << 8 | in[2] << 16) << 8) >>
                8;
        // From 8 to 16 bits, the byte 0xC0 is 64 and becomes 16384. From 24 to 16 bits the low
        // byte is dropped without rounding, so 0x123456 becomes 0x1234. The left shift is done
        // unsigned so that negative values keep their bit pattern.
        v = shift >= 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift)
                       : v >> -shift;
        switch (outBits) {
        // The offset of 128 taken off on input is put back, so a zero sample is stored as 0x80.
        case 8:
            *out++ = static_cast<std::uint8_t>(v + 128);
            break;
        case 16:
            *out++ = static_cast<std::uint8_t>(v);
            *out++ = static_cast<std::uint8_t>(v >> 8);
            break;
        default:
            *out++ = static_cast<std::uint8_t>(v);
            *out++ = static_cast<std::uint8_t>(v >> 8);
            *out++ = static_cast<std::uint8_t>(v >> 16);
            break;
        }
    }
}

} // namespace

namespace {

// This excludes the terminator, so the title buffer given to GetFileInfo must hold 2048 UTF-16
// units.
constexpr std::size_t kTitleChars = 2047;

// Fetched once during static initialisation and used without a null check from then on; the codec
// object must stay alive as long as the library.
const Codec *const g_codec = &PluginCodec();
InputModule g_module{};
// These two strings own the text that g_module points to. Changing them after ModuleRecord has
// returned can leave the host with dangling pointers.
std::string g_description;
std::string g_extensions;

// The first call measures and the second converts. Characters that the ANSI code page lacks are
// replaced, so the result may not convert back to the same text. Empty text or a failed
// measurement gives an empty string.
std::string ToAnsi(std::u16string_view text) {
    const auto *w = reinterpret_cast<const wchar_t *>(text.data());
    const int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(text.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

std::wstring FromAnsi(const char *text) {
    if (!text)
        return {};
    // A length of -1 makes the count include the terminator: "abc" measures 4. The resize below
    // trims the string back to 3.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(n, 1)), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(std::wcslen(out.c_str()));
    return out;
}

// Widens byte by byte, which is right for ASCII only; other text needs a real conversion.
std::u16string Ascii(const char *text) {
    return std::u16string(text, text + std::strlen(text));
}

// A codec with openAs learns the wanted sample kind at opening. For a codec with only open, kind
// is dropped here and reaches the decoder through Read.
std::unique_ptr<Decoder> OpenDecoder(const wchar_t *path, SampleKind kind = SampleKind::Integer) {
    auto file = File::Open(path);
    if (!file)
        return nullptr;
    return g_codec->openAs ? g_codec->openAs(std::move(file), kind)
                           : g_codec->open(std::move(file));
}

std::int32_t LengthMs(const StreamInfo &info) {
    // Either value being 0 means the length is unknown, reported as -1; the rate test also
    // prevents a division by zero. Multiplying before dividing keeps the milliseconds: 441500
    // frames at 44100 Hz give 10011. Lengths beyond INT32_MAX are capped.
    if (info.sampleRate == 0 || info.frames == 0)
        return -1;
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(info.frames * 1000 / info.sampleRate, INT32_MAX));
}

} // namespace

const VorbisComments &Decoder::Comments() const {
    // One shared empty set, static so that the returned reference outlives the call. Tag then
    // finds nothing and Description adds no comment lines.
    static const VorbisComments none;
    return none;
}

std::optional<std::u16string> Decoder::Tag(std::string_view field) const {
    if (const auto v = FieldComment(Comments(), field))
        return Utf8ToUtf16(*v);
    return std::nullopt;
}

// Builds the text for InfoBox: the format, a duration line when the length is known, then one line
// per comment in stored order.
std::u16string Decoder::Description() const {
    std::u16string text = Info().format;
    if (const std::int32_t ms = LengthMs(Info()); ms >= 0) {
        const std::string digits = std::to_string(ms);
        text += u"\nДлительность: " + std::u16string(digits.begin(), digits.end()) + u" мс";
    }
    for (const VorbisCommentEntry &e : Comments().entries)
        text += u"\n" + Utf8ToUtf16(e.key) + u": " + Utf8ToUtf16(e.value);
    return text;
}

namespace {

// A field's value: a tag (UTF-8) or one of the stream's own properties.
std::optional<std::u16string> FieldValue(const Decoder &d, std::string_view field) {
    // The stream's own properties are matched before the tags, so a tag named "length" or
    // "bitrate" cannot hide the real value. Anything else is looked up as a tag.
    const StreamInfo &info = d.Info();
    char text[64];
    if (EqualsNoCase(field, "type"))
        return u"0";
    if (EqualsNoCase(field, "length")) {
        const std::int32_t ms = LengthMs(info);
        if (ms < 0)
            return std::nullopt;
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(ms));
        return Ascii(text);
    }
    if (EqualsNoCase(field, "bitrate")) {
        std::snprintf(text, sizeof text, "%d", info.bitrateKbps);
        return Ascii(text);
    }
    if (EqualsNoCase(field, "formatinformation"))
        return info.format;
    return d.Tag(field);
}

// Gives "artist - title" when both are present and not empty, or the title alone. An artist
// without a title is not enough: that case, like a null decoder, falls back to the file name.
std::u16string Title(const std::wstring &path, const Decoder *d) {
    if (d) {
        const auto title = d->Tag("title");
        const auto artist = d->Tag("artist");
        if (title && artist && !title->empty() && !artist->empty())
            return *artist + u" - " + *title;
        if (title && !title->empty())
            return *title;
    }
    // Without a separator, find_last_of gives npos and adding 1 wraps to 0, so the whole path is
    // taken as the name. Only the last extension goes: "a.b.flac" becomes "a.b", while ".flac"
    // stays whole because its dot is at index 0.
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return std::u16string(name.begin(), name.end());
}

// The message code that answers the player's service registry.
constexpr LPARAM kServiceRegistryCode = 3025;
// Answers below this are no object (a host that does not know the code answers 0 or 1).
constexpr LRESULT kLowestObject = 0x10000;

// The playback group's ReplayGain items, read through the player's configuration service at
// the start of each playback (UI thread). None when the host offers no registry or no group:
// then nothing is applied.
std::optional<ReplayGainSettings> PlayerReplayGainSettings(VelmorWindow main) {
    if (!main)
        return std::nullopt;
    // SendMessageW waits for the window to answer, so the result is ready to use on the next line.
    const LRESULT answer = SendMessageW(static_cast<HWND>(main), WM_USER, 0, kServiceRegistryCode);
    if (answer < kLowestObject)
        return std::nullopt;
    auto *registry = reinterpret_cast<Dispatchable *>(answer);
    // The settings are reached step by step: the registry gives the factory, the factory the
    // configuration service, that service the playback group, and the group its items by name.
    Dispatchable *factory =
        DispatchValue<Dispatchable *>(registry, VELMOR_SM_BY_GUID, nullptr, VELMOR_GUID_CONFIG_API);
    Dispatchable *api = DispatchValue<Dispatchable *>(factory, VELMOR_FACTORY_GET_INTERFACE, nullptr,
                                                      std::int32_t{0});
    Dispatchable *group = DispatchValue<Dispatchable *>(api, VELMOR_CONFIG_GROUP_BY_GUID, nullptr,
                                                        VELMOR_GUID_CONFIG_PLAYBACK);
    const auto item = [&](const wchar_t *name) {
        return DispatchValue<Dispatchable *>(group, VELMOR_GROUP_ITEM_BY_NAME, nullptr,
                                             reinterpret_cast<const VelmorWideChar *>(name));
    };
    std::optional<ReplayGainSettings> settings;
    // The presence of this item decides whether any settings are returned. The others have
    // defaults for when they give no value: mode 1, source 0, not preferred-only, and -6 dB for
    // files without ReplayGain tags.
    if (Dispatchable *enabled = item(L"replaygain")) {
        settings = MakeReplayGainSettings(
            DispatchValue<std::int32_t>(enabled, VELMOR_ITEM_GET_BOOL, 0) != 0,
            DispatchValue<std::int32_t>(item(L"replaygain_mode"), VELMOR_ITEM_GET_INT, 1),
            DispatchValue<std::int32_t>(item(L"replaygain_source"), VELMOR_ITEM_GET_INT, 0),
            DispatchValue<std::int32_t>(item(L"replaygain_preferred_only"), VELMOR_ITEM_GET_BOOL,
                                        0) != 0,
            DispatchValue<double>(item(L"non_replaygain"), VELMOR_ITEM_GET_FLOAT, -6.0));
    }
    // Pairs with the GET_INTERFACE request above. It comes last because the group and its items
    // were obtained through this service.
    if (api)
        (void)DispatchSend(factory, VELMOR_FACTORY_RELEASE_INTERFACE, api);
    return settings;
}

// The file's ReplayGain values as its tags give them.
ReplayGainTags TagGains(const Decoder &d) {
    // A missing tag is passed on as empty text, so the parser always receives all four values.
    const auto text = [&](std::string_view field) {
        const std::optional<std::u16string> v = d.Tag(field);
        return v ? Utf16ToUtf8(*v) : std::string();
    };
    return ParseReplayGainTags(text("replaygain_track_gain"), text("replaygain_track_peak"),
                               text("replaygain_album_gain"), text("replaygain_album_peak"));
}

// The one current playback. Created by play and destroyed by stop, both on the UI thread;
// the decoder belongs to the decoding thread while it runs. gain scales every block (1: none).
class Playback final : public PlaybackThread {
public:
    // The base class is initialised first, so it reads the format from the parameter before that
    // is moved into decoder_. info_ then has to read from the member, as the parameter is empty by
    // that time.
    Playback(std::wstring path, std::unique_ptr<Decoder> decoder, double gain)
        : PlaybackThread(g_module, {decoder->Info().channels, decoder->Info().bits,
                                    static_cast<int>(decoder->Info().sampleRate)}),
          path_(std::move(path)), decoder_(std::move(decoder)), info_(decoder_->Info()),
          gain_(gain) {}
    // The thread calls SeekTo and ReadBlock, which use this class's members. It must be stopped
    // here, because by the time the base destructor runs, the decoder and these overrides are
    // gone.
    ~Playback() { Stop(); }

    const StreamInfo &Info() const { return info_; }
    const std::wstring &Path() const { return path_; }
    std::u16string TitleText() const { return Title(path_, decoder_.get()); }

private:
    bool SeekTo(int ms) override {
        // Widening to 64 bits first avoids overflow: 1500 ms at 48000 Hz is frame 72000. The
        // target is limited to the stream's length only when that is known.
        std::uint64_t frame = std::uint64_t(ms) * info_.sampleRate / 1000;
        if (info_.frames)
            frame = std::min(frame, info_.frames);
        // A successful seek clears ended_, so reading can resume after the end of the stream was
        // reached. A failed one makes ReadBlock deliver nothing more.
        ended_ = !decoder_->Seek(frame);
        return !ended_;
    }

    // Fills up to one block; fewer frames only at the end of the stream.
    int ReadBlock(std::uint8_t *pcm) override {
        // Bytes for one sample in every channel: 16-bit stereo gives 4. The decoder may return
        // fewer frames than asked, so the loop goes on from where the last read stopped.
        const int frameBytes = info_.channels * info_.bits / 8;
        int frames = 0;
        while (frames < kBlockFrames && !ended_) {
            const int got = decoder_->Read(pcm + frames * frameBytes, kBlockFrames - frames,
                                           SampleKind::Integer);
            if (got <= 0)
                ended_ = true; // a decoding error ends the track where it broke
            else
                frames += got;
        }
        // Before vis, DSP and output: what is shown and processed is what is heard.
        if (gain_ != 1.0)
            ApplyReplayGain(pcm, static_cast<std::size_t>(frames) * info_.channels, info_.bits,
                            gain_);
        return frames;
    }


    std::wstring path_;
    std::unique_ptr<Decoder> decoder_;
    // Must be declared after decoder_, since members are initialised in declaration order and this
    // one is read from it.
    StreamInfo info_;
    double gain_;
    bool ended_ = false; // decoding thread only
};

// Null means nothing is playing, and the playback callbacks test for that. Resetting it stops and
// joins the decoding thread.
std::unique_ptr<Playback> g_playback;

void ShowMessage(VelmorWindow parent, const std::u16string &text, const std::u16string &caption) {
    MessageBoxW(static_cast<HWND>(parent), reinterpret_cast<const wchar_t *>(text.c_str()),
                reinterpret_cast<const wchar_t *>(caption.c_str()), MB_OK | MB_ICONINFORMATION);
}

void VELMOR_CDECL Configure(VelmorWindow parent) noexcept {
    // The callbacks are noexcept, so an exception that got out would end the whole player. Here a
    // failure just means that no message appears.
    try {
        ShowMessage(parent, u"У модуля " + std::u16string(g_codec->name) + u" нет настроек.",
                    u"Модуль " + std::u16string(g_codec->name));
    } catch (...) {
    }
}
void VELMOR_CDECL About(VelmorWindow parent) noexcept {
    try {
        ShowMessage(parent, g_codec->about, u"О модуле " + std::u16string(g_codec->name));
    } catch (...) {
    }
}
void VELMOR_CDECL Init() noexcept {}
void VELMOR_CDECL Quit() noexcept {
    // The thread runs code from this library, so it has to be gone before the library can be
    // unloaded.
    g_playback.reset();
}

void VELMOR_CDECL GetFileInfo(const void *path, void *titleOut, std::int32_t *lengthOut) noexcept {
    try {
        std::u16string title;
        std::int32_t length = -1;
        // A null path asks about the current playback. If there is none, both outputs are left
        // untouched.
        if (!path) {
            if (!g_playback)
                return;
            title = g_playback->TitleText();
            length = LengthMs(g_playback->Info());
        } else {
            const auto *wide = static_cast<const wchar_t *>(path);
            // An unreadable file is still answered: Title falls back to the file name and the
            // length stays -1.
            const auto d = OpenDecoder(wide);
            title = Title(wide, d.get());
            if (d)
                length = LengthMs(d->Info());
        }
        if (lengthOut)
            *lengthOut = length;
        if (titleOut) {
            auto *out = static_cast<char16_t *>(titleOut);
            // The cut leaves at most 2047 units, so the terminator lands at index 2047 at the
            // latest.
            const std::u16string_view cut = CutUtf16(title, kTitleChars);
            std::copy(cut.begin(), cut.end(), out);
            out[cut.size()] = u'\0';
        }
    } catch (...) {
    }
}

std::int32_t VELMOR_CDECL InfoBox(const void *path, VelmorWindow parent) noexcept {
    try {
        const auto *wide = static_cast<const wchar_t *>(path);
        // Opens a decoder of its own, so showing the information does not move the position of a
        // file that is playing.
        const auto d = OpenDecoder(wide);
        std::u16string text;
        // A file that does not open gets the codec's own explanation when it offers one, otherwise
        // a general message naming the codec.
        if (d)
            text = d->Description();
        else if (g_codec->whyUnreadable)
            text = g_codec->whyUnreadable(wide ? wide : L"");
        else
            text = u"Файл не читается как " + std::u16string(g_codec->name) + u".";
        ShowMessage(parent, text, u"Файл " + std::u16string(g_codec->name));
    } catch (...) {
    }
    return 1; // nothing was edited
}

std::int32_t VELMOR_CDECL ClaimsFile(const void *) noexcept {
    return 0;
}

// Answers 0 once the thread is running and 1 for each failure. The decoder is opened before the
// output, so an unreadable file never opens the device.
std::int32_t VELMOR_CDECL Play(const void *path) noexcept {
    try {
        // The former thread must be finished first, because it works with the same output module
        // that is about to be opened again.
        g_playback.reset();
        OutputModule *out = g_module.output;
        if (!path || !out)
            return 1;
        const auto *wide = static_cast<const wchar_t *>(path);
        auto d = OpenDecoder(wide);
        if (!d)
            return 1;
        // Copied, not referenced, because the decoder moves into the Playback below while these
        // values are still needed.
        const StreamInfo info = d->Info();
        // With ReplayGain on the gain is ours (from the tags, or the non-tagged gain), and the
        // host applies none of its own.
        const std::optional<ReplayGainSettings> rg = PlayerReplayGainSettings(g_module.mainWindow);
        // When the gain is not ours the factor is exactly 1.0, which ReadBlock takes as a sign to
        // leave the samples alone.
        const bool ownGain = rg && rg->enabled;
        const double gain = ownGain ? ReplayGainFactor(TagGains(*d), *rg) : 1.0;
        // A negative answer means the output did not open. Otherwise the value is the latency,
        // handed to the visualization so that it can match what is heard.
        const int latency =
            out->open(static_cast<int>(info.sampleRate), info.channels, info.bits, -1, -1);
        if (latency < 0)
            return 1;
        // The flag survives from one playback to the next, so it is set or cleared explicitly each
        // time.
        if (ownGain)
            g_module.flags |= VELMOR_INPUT_OWN_GAIN;
        else
            g_module.flags &= ~VELMOR_INPUT_OWN_GAIN;
        auto playback = std::make_unique<Playback>(wide, std::move(d), gain);
        g_module.seekable = 1;
        if (g_module.visOpen)
            g_module.visOpen(latency, static_cast<int>(info.sampleRate));
        if (g_module.visSetInfo)
            g_module.visSetInfo(static_cast<int>(info.sampleRate), info.channels);
        // The rate is shown in whole kHz, so 44100 is passed as 44.
        if (g_module.setInfo)
            g_module.setInfo(info.bitrateKbps, static_cast<int>(info.sampleRate / 1000),
                             info.channels, 1);
        // If the thread does not start, the visualization and the output opened above are closed
        // again.
        if (!playback->Start()) {
            if (g_module.visClose)
                g_module.visClose();
            out->close();
            return 1;
        }
        // Published only after a successful start, so the other callbacks never see a playback
        // without its thread.
        g_playback = std::move(playback);
        return 0;
    } catch (...) {
        return 1;
    }
}

void VELMOR_CDECL Pause() noexcept {
    if (g_playback)
        g_playback->SetPaused(true);
}
void VELMOR_CDECL Unpause() noexcept {
    if (g_playback)
        g_playback->SetPaused(false);
}
std::int32_t VELMOR_CDECL IsPaused() noexcept {
    return g_playback && g_playback->Paused();
}
void VELMOR_CDECL Stop() noexcept {
    // With nothing playing there is nothing open to close, so a second Stop does not touch the
    // output or the visualization.
    if (!g_playback)
        return;
    g_playback.reset(); // joins the decoding thread before the output is closed
    g_module.flags &= ~VELMOR_INPUT_OWN_GAIN;
    if (g_module.output)
        g_module.output->close();
    if (g_module.visClose)
        g_module.visClose();
}
std::int32_t VELMOR_CDECL GetLength() noexcept {
    return g_playback ? LengthMs(g_playback->Info()) : -1;
}
std::int32_t VELMOR_CDECL GetOutputTime() noexcept {
    if (!g_playback || !g_module.output)
        return 0;
    // Until the decoding thread has carried out a seek, the output still reports the old place.
    // Answering with the requested time keeps the displayed position from jumping back.
    if (const int seek = g_playback->PendingSeek(); seek >= 0)
        return seek;
    return g_module.output->getOutputTime();
}
void VELMOR_CDECL SetOutputTime(std::int32_t ms) noexcept {
    if (!g_playback)
        return;
    // A known length limits the target: 250000 ms in a track of 200000 ms becomes 200000. An
    // unknown length is -1 and must not be used as a limit, so ms then passes unchanged.
    const std::int32_t length = GetLength();
    g_playback->Seek(length >= 0 ? std::min(ms, length) : ms);
}
void VELMOR_CDECL SetVolume(std::int32_t volume) noexcept {
    if (g_module.output)
        g_module.output->setVolume(volume);
}
void VELMOR_CDECL SetPan(std::int32_t pan) noexcept {
    if (g_module.output)
        g_module.output->setPan(pan);
}

template <typename Char>
std::int32_t CopyOut(const std::u16string &value, Char *buffer, std::int32_t length) {
    // length counts the terminator, so without at least one unit there is no room even for an
    // empty string.
    if (!buffer || length <= 0)
        return 0;
    std::basic_string<Char> text;
    if constexpr (sizeof(Char) == 1)
        text = ToAnsi(value);
    else
        text.assign(value.begin(), value.end());
    // Text that is too long is cut and still answered with 1: with length 4, "title" arrives as
    // "tit" and a terminator. For the ANSI version the limit applies to the converted bytes.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(length - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = Char{};
    return 1;
}

template <typename Char>
std::int32_t ExtendedInfo(const wchar_t *path, const char *field, Char *buffer,
                          std::int32_t length) {
    // Emptied first, so a caller that ignores a result of 0 finds an empty string instead of old
    // contents.
    if (buffer && length > 0)
        buffer[0] = Char{};
    if (!field)
        return 0;
    // Answered before the file is opened, so it works for unreadable files too. Other fields open
    // the file anew on each call.
    if (EqualsNoCase(std::string_view(field), "type"))
        return CopyOut(u"0", buffer, length);
    const auto d = OpenDecoder(path);
    if (!d)
        return 0;
    const auto value = FieldValue(*d, field);
    return value ? CopyOut(*value, buffer, length) : 0;
}

// Staged tag edits: one file at a time, as the player edits one file's tags and then writes.
// Comment codecs stage into the file's comments as read; the others by the keys of their map.
struct StagedTags {
    // Guards the three members below; Stage and WriteExtendedInfo both hold it for all of their
    // work on them.
    std::mutex lock;
    std::wstring path;
    // Filled only for codecs with writeComments, while edits serves those with writeTags. An empty
    // optional means that no file's comments are loaded.
    std::optional<VorbisComments> comments;
    TagEdits edits;
};
StagedTags g_staged;

std::int32_t Stage(const std::wstring &path, const char *field, const std::u16string &value) {
    if (path.empty() || !field)
        return 0;
    std::lock_guard guard(g_staged.lock);
    if (g_codec->writeComments) {
        // A field with no matching comment key is refused before the file is opened or staged
        // edits are disturbed.
        if (CommentKeysForField(field).empty())
            return 0;
        // Moving to another file drops edits not yet written for the former one, but only once the
        // new file has opened. The file's whole comment block is loaded, so entries that are not
        // edited are still there when it is written back.
        if (!g_staged.comments || g_staged.path != path) {
            const auto d = OpenDecoder(path.c_str());
            if (!d)
                return 0;
            g_staged.path = path;
            g_staged.comments = d->Comments();
        }
        return SetFieldComment(*g_staged.comments, field, Utf16ToUtf8(value)) ? 1 : 0;
    }
    const std::optional<std::string> key = g_codec->tagKey ? g_codec->tagKey(field) : std::nullopt;
    if (!key || !g_codec->writeTags)
        return 0;
    // Edits belong to a single path, so those for another file are discarded before this one is
    // recorded.
    if (g_staged.path != path) {
        g_staged.edits.clear();
        g_staged.path = path;
    }
    // Staging the same key again replaces the earlier value, and only the last one is written.
    g_staged.edits[*key] = value;
    return 1;
}

// An extended-read handle: the decoder and the delivered format.
struct Reader {
    std::unique_ptr<Decoder> decoder;
    SampleKind kind;
    // The width delivered to the caller. When it differs from the stream's own, ReadData decodes
    // into scratch and converts with Repack.
    int bits;
    std::vector<std::uint8_t> scratch; // the stream's own width, when another one is wanted
};

} // namespace

InputModule *ModuleRecord() noexcept {
    try {
        const Codec &codec = *g_codec;
        // The text is built before any field is set, so an exception leaves g_module unchanged and
        // the answer is null.
        g_description = ToAnsi(codec.description);
        g_extensions = codec.extensions;
        // The list is a run of NUL-terminated strings closed by an empty one: extensions "abc"
        // with filter name "Name" become abc\0Name\0\0. The NULs have to be appended as
        // characters, since text appended as a C string would stop at them.
        g_extensions.push_back('\0');
        g_extensions += ToAnsi(codec.filterName);
        g_extensions.push_back('\0');
        g_extensions.push_back('\0');
    } catch (...) {
        return nullptr;
    }
    g_module.version = VELMOR_INPUT_VERSION | VELMOR_INPUT_WIDE_PATHS;
    g_module.description = g_description.c_str();
    g_module.extensionList = g_extensions.c_str();
    g_module.seekable = 1;
    g_module.flags = VELMOR_INPUT_USES_OUTPUT;
    g_module.configure = Configure;
    g_module.about = About;
    g_module.init = Init;
    g_module.quit = Quit;
    g_module.getFileInfo = GetFileInfo;
    g_module.infoBox = InfoBox;
    g_module.claimsFile = ClaimsFile;
    g_module.play = Play;
    g_module.pause = Pause;
    g_module.unpause = Unpause;
    g_module.isPaused = IsPaused;
    g_module.stop = decoder::Stop;
    g_module.getLength = GetLength;
    g_module.getOutputTime = GetOutputTime;
    g_module.setOutputTime = SetOutputTime;
    g_module.setVolume = SetVolume;
    g_module.setPan = SetPan;
    return &g_module;
}

std::int32_t GetExtendedInfoA(const char *path, const char *field, char *buffer,
                              std::int32_t length) noexcept {
    try {
        // The temporary wide string lives until the whole expression ends, so the pointer from
        // c_str() stays valid throughout the call.
        return ExtendedInfo(FromAnsi(path).c_str(), field, buffer, length);
    } catch (...) {
        return 0;
    }
}

std::int32_t GetExtendedInfoW(const wchar_t *path, const char *field, wchar_t *buffer,
                              std::int32_t length) noexcept {
    try {
        return ExtendedInfo(path, field, buffer, length);
    } catch (...) {
        return 0;
    }
}

std::int32_t SetExtendedInfoA(const char *path, const char *field, const char *value) noexcept {
    try {
        if (!path)
            return 0;
        const std::wstring wide = FromAnsi(value); // a null value clears the field
        // wchar_t and char16_t are both 16 bits wide on Windows, so the units are copied one by
        // one without conversion.
        return Stage(FromAnsi(path), field, std::u16string(wide.begin(), wide.end()));
    } catch (...) {
        return 0;
    }
}

std::int32_t SetExtendedInfoW(const wchar_t *path, const char *field,
                              const wchar_t *value) noexcept {
    try {
        if (!path)
            return 0;
        const std::wstring wide = value ? value : L""; // a null value clears the field
        return Stage(path, field, std::u16string(wide.begin(), wide.end()));
    } catch (...) {
        return 0;
    }
}

std::int32_t WriteExtendedInfo() noexcept {
    try {
        // Held during the file write too, so a Stage call from another thread waits and cannot
        // change the tags halfway.
        std::lock_guard guard(g_staged.lock);
        // Stays false when nothing was staged, so a write without edits is answered with 0.
        bool ok = false;
        if (g_staged.comments && g_codec->writeComments)
            ok = g_codec->writeComments(g_staged.path, *g_staged.comments);
        else if (!g_staged.edits.empty() && g_codec->writeTags)
            ok = g_codec->writeTags(g_staged.path, g_staged.edits);
        // The staged tags are dropped even when the codec reports failure, so a retry has to stage
        // its edits again.
        g_staged.comments.reset();
        g_staged.edits.clear();
        g_staged.path.clear();
        return ok ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

std::intptr_t ReadOpen(const wchar_t *path, std::int32_t *lengthOut, std::int32_t *bits,
                       std::int32_t *channels, std::int32_t *rate, SampleKind kind) noexcept {
    try {
        auto d = OpenDecoder(path, kind);
        if (!d)
            return 0;
        const StreamInfo &info = d->Info();
        // bits is both request and answer. For a 16-bit stream, a request for 24 gives 24, while
        // 12 is not supported and gives the stream's 16. Float output is always 32, whatever was
        // asked.
        int outBits = info.bits;
        if (kind == SampleKind::Float)
            outBits = 32;
        else if (bits && (*bits == 8 || *bits == 16 || *bits == 24))
            outBits = *bits;
        if (bits)
            *bits = outBits;
        if (channels)
            *channels = info.channels;
        if (rate)
            *rate = static_cast<std::int32_t>(info.sampleRate);
        if (lengthOut) {
            // The length is in delivered bytes, not stream bytes: 441000 stereo frames at 16 bits
            // give 1764000. An unknown length, or one that does not fit in 32 bits, is reported as
            // -1.
            const std::uint64_t bytes = info.frames * info.channels * (outBits / 8);
            *lengthOut = info.frames && bytes <= INT32_MAX ? static_cast<std::int32_t>(bytes) : -1;
        }
        // Ownership passes to the caller as an opaque number; the reader lives until that number
        // is given to ReadClose. 0 is kept for failure.
        auto *r = new Reader{std::move(d), kind, outBits, {}};
        return reinterpret_cast<std::intptr_t>(r);
    } catch (...) {
        return 0;
    }
}

std::intptr_t ReadOpenA(const char *path, std::int32_t *lengthOut, std::int32_t *bits,
                        std::int32_t *channels, std::int32_t *rate, SampleKind kind) noexcept {
    try {
        return ReadOpen(FromAnsi(path).c_str(), lengthOut, bits, channels, rate, kind);
    } catch (...) {
        return 0;
    }
}

// Returns the bytes delivered, 0 at the end of the stream, or -1 for an error or unusable
// arguments. Only whole frames are delivered, so the result may be less than length.
std::int32_t ReadData(std::intptr_t handle, char *buffer, std::int32_t length,
                      std::int32_t *stop) noexcept {
    try {
        auto *r = reinterpret_cast<Reader *>(handle);
        if (!r || !buffer || length <= 0)
            return -1;
        const StreamInfo &info = r->decoder->Info();
        const bool asDecoded = r->kind == SampleKind::Float || r->bits == info.bits;
        // Two frame sizes are needed when the width changes. For 16-bit stereo delivered as 24-bit
        // they are 4 and 6, so a 600-byte buffer takes 100 frames and scratch needs 400 bytes.
        const int frameBytes = info.channels * (r->kind == SampleKind::Float ? 32 : info.bits) / 8;
        const int outFrameBytes = info.channels * r->bits / 8;
        const int wantFrames = length / outFrameBytes;
        // A buffer smaller than one frame is an error; answering 0 would look like the end of the
        // stream.
        if (wantFrames == 0)
            return -1;
        // The decoder writes straight into the caller's buffer unless the width changes.
        std::uint8_t *into = reinterpret_cast<std::uint8_t *>(buffer);
        if (!asDecoded) {
            r->scratch.resize(static_cast<std::size_t>(wantFrames) * frameBytes);
            into = r->scratch.data();
        }
        int frames = 0;
        bool failed = false;
        // The stop flag is checked between decoder reads, so a read already under way finishes
        // first. Frames decoded up to then are still delivered.
        while (frames < wantFrames && !(stop && *stop)) {
            const int got = r->decoder->Read(into + std::size_t(frames) * frameBytes,
                                             wantFrames - frames, r->kind);
            if (got < 0)
                failed = true;
            if (got <= 0)
                break;
            frames += got;
        }
        // Frames decoded before an error are returned first. The error is reported only by a call
        // that has no frames to give.
        if (failed && frames == 0)
            return -1;
        if (!asDecoded)
            Repack(into, info.bits, reinterpret_cast<std::uint8_t *>(buffer), r->bits,
                   static_cast<std::size_t>(frames) * info.channels);
        return frames * outFrameBytes;
    } catch (...) {
        return -1;
    }
}

std::int32_t ReadSetTime(std::intptr_t handle, std::int32_t ms) noexcept {
    try {
        auto *r = reinterpret_cast<Reader *>(handle);
        // A negative time is refused before the cast to unsigned, which would turn it into an
        // enormous frame number.
        if (!r || ms < 0)
            return 0;
        // 2500 ms at 44100 Hz is frame 110250. Unlike SeekTo, nothing is limited to the stream's
        // length here; a target past the end is left to the decoder.
        const std::uint64_t frame = std::uint64_t(ms) * r->decoder->Info().sampleRate / 1000;
        return r->decoder->Seek(frame) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void ReadClose(std::intptr_t handle) noexcept {
    // Deleting the reader also frees its decoder and scratch buffer. A handle of 0, the answer of
    // a failed open, does nothing, but any other handle must be closed only once.
    delete reinterpret_cast<Reader *>(handle);
}

} // namespace velmor::decoder
