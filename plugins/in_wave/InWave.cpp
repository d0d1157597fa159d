// in_wave.dll: plays WAVE files. The file is parsed by media/WaveParser; a decoding thread
// converts blocks, passes them through the player's DSP and vis callbacks and writes them to
// the bound output module, then posts the end-of-track message once the output has played out.
#include "velmor/Velmor.h"

#include "WaveTags.h"
#include "decoder_shell/PlaybackThread.h"
#include "base/Text.h"
#include "media/SampleConverter.h"
#include "media/WaveParser.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmor {
namespace {

constexpr std::size_t kBlockFrames = decoder::PlaybackThread::kBlockFrames;

// Random-access reads from an open file handle; owns the handle.
class FileSource final : public ByteSource {
public:
    explicit FileSource(HANDLE file) : file_(file) {}
    ~FileSource() override { CloseHandle(file_); }
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    std::uint64_t Size() override {
        LARGE_INTEGER size{};
        return GetFileSizeEx(file_, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    }
    std::size_t ReadAt(std::uint64_t offset, void *buffer, std::size_t count) override {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(file_, buffer, static_cast<DWORD>(count), &got, &at))
            return 0;
        return got;
    }

private:
    HANDLE file_;
};

struct OpenedWave {
    std::unique_ptr<FileSource> source;
    WaveInfo info;
    WaveError error = WaveError::None;
};

OpenedWave OpenWave(HANDLE file) {
    OpenedWave w;
    if (file == INVALID_HANDLE_VALUE) {
        w.error = WaveError::NotWave;
        return w;
    }
    w.source = std::make_unique<FileSource>(file);
    WaveParseResult r = ParseWave(*w.source);
    w.error = r.error;
    w.info = std::move(r.info);
    if (w.error != WaveError::None)
        w.source.reset();
    return w;
}

HANDLE OpenForReading(const wchar_t *path) {
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

InputModule g_module{};
std::string g_description;
std::string g_extensions;

// The one current playback. Created by play and destroyed by stop, both on the UI thread.
class Playback final : public decoder::PlaybackThread {
public:
    Playback(std::wstring path, OpenedWave wave)
        : PlaybackThread(g_module, {wave.info.format.channels, OutputBitsFor(wave.info.format),
                                    static_cast<int>(wave.info.format.sampleRate)}),
          path_(std::move(path)), source_(std::move(wave.source)), info_(std::move(wave.info)),
          frameCount_(info_.frameCount), raw_(kBlockFrames * info_.format.blockAlign) {}
    ~Playback() { Stop(); }

    const WaveInfo &Info() const { return info_; }
    const std::wstring &Path() const { return path_; }

private:
    bool SeekTo(int ms) override {
        position_ = std::min<std::uint64_t>(frameCount_,
                                            std::uint64_t(ms) * info_.format.sampleRate / 1000);
        return position_ < frameCount_;
    }
    int ReadBlock(std::uint8_t *pcm) override {
        const WaveFormat &f = info_.format;
        if (position_ >= frameCount_)
            return 0;
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlockFrames, frameCount_ - position_));
        const std::size_t got = source_->ReadAt(info_.dataOffset + position_ * f.blockAlign,
                                                raw_.data(), want * f.blockAlign);
        const std::size_t frames = got / f.blockAlign;
        if (frames == 0) {
            frameCount_ = position_; // the file shrank or failed under us: end here
            return 0;
        }
        ConvertFrames(f, raw_.data(), frames, pcm);
        position_ += frames;
        return static_cast<int>(frames);
    }

    std::wstring path_;
    std::unique_ptr<FileSource> source_;
    WaveInfo info_;
    std::uint64_t frameCount_;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> raw_;
};

std::unique_ptr<Playback> g_playback;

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

std::u16string Title(const std::wstring &path, const WaveInfo *info) {
    if (info) {
        const auto title = inwave::FieldValue(*info, "title");
        const auto artist = inwave::FieldValue(*info, "artist");
        if (title && artist)
            return *artist + u" - " + *title;
        if (title)
            return *title;
    }
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return std::u16string(name.begin(), name.end());
}

std::int32_t LengthMs(const WaveInfo &info) {
    if (info.format.sampleRate == 0)
        return -1;
    const std::uint64_t ms = info.frameCount * 1000 / info.format.sampleRate;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(ms, INT32_MAX));
}

void ShowMessage(VelmorWindow parent, const wchar_t *text, const wchar_t *caption) {
    MessageBoxW(static_cast<HWND>(parent), text, caption, MB_OK | MB_ICONINFORMATION);
}

void VELMOR_CDECL Configure(VelmorWindow parent) noexcept {
    ShowMessage(parent, L"У модуля WAVE нет настроек.", L"Модуль WAVE");
}
void VELMOR_CDECL About(VelmorWindow parent) noexcept {
    ShowMessage(parent,
                L"Модуль чтения WAVE для Velmor\n"
                L"PCM 8, 16, 24 и 32 бит, 32-бит float, WAVE_FORMAT_EXTENSIBLE, до 8 каналов.",
                L"О модуле WAVE");
}
void VELMOR_CDECL Init() noexcept {}
void VELMOR_CDECL Quit() noexcept {
    g_playback.reset();
}

void VELMOR_CDECL GetFileInfo(const void *path, void *titleOut, std::int32_t *lengthOut) noexcept {
    try {
        std::u16string title;
        std::int32_t length = -1;
        if (!path) {
            if (!g_playback)
                return;
            title = Title(g_playback->Path(), &g_playback->Info());
            length = LengthMs(g_playback->Info());
        } else {
            const auto *wide = static_cast<const wchar_t *>(path);
            OpenedWave w = OpenWave(OpenForReading(wide));
            const bool ok = w.error == WaveError::None;
            title = Title(wide, ok ? &w.info : nullptr);
            if (ok)
                length = LengthMs(w.info);
        }
        if (lengthOut)
            *lengthOut = length;
        if (titleOut) {
            auto *out = static_cast<char16_t *>(titleOut);
            const std::size_t n = std::min<std::size_t>(title.size(), 2047);
            std::copy_n(title.begin(), n, out);
            out[n] = u'\0';
        }
    } catch (...) {
    }
}

std::int32_t VELMOR_CDECL InfoBox(const void *path, VelmorWindow parent) noexcept {
    try {
        OpenedWave w = OpenWave(OpenForReading(static_cast<const wchar_t *>(path)));
        std::u16string text;
        if (w.error != WaveError::None) {
            text = DescribeWaveError(w.error);
        } else {
            text = *inwave::FieldValue(w.info, "formatinformation");
            text += u"\n" + *inwave::FieldValue(w.info, "length") + u" мс";
            for (const char *field : {"title", "artist", "album", "comment"})
                if (const auto v = inwave::FieldValue(w.info, field))
                    text += u"\n" + std::u16string(field, field + std::strlen(field)) + u": " + *v;
        }
        ShowMessage(parent, reinterpret_cast<const wchar_t *>(text.c_str()), L"Файл WAVE");
    } catch (...) {
    }
    return 1; // nothing was edited
}

std::int32_t VELMOR_CDECL ClaimsFile(const void *) noexcept {
    return 0;
}

std::int32_t VELMOR_CDECL Play(const void *path) noexcept {
    try {
        g_playback.reset();
        OutputModule *out = g_module.output;
        if (!path || !out)
            return 1;
        const auto *wide = static_cast<const wchar_t *>(path);
        OpenedWave w = OpenWave(OpenForReading(wide));
        if (w.error != WaveError::None)
            return 1;
        const WaveFormat f = w.info.format;
        const int bits = OutputBitsFor(f);
        const int latency = out->open(static_cast<int>(f.sampleRate), f.channels, bits, -1, -1);
        if (latency < 0)
            return 1;
        auto playback = std::make_unique<Playback>(wide, std::move(w));
        g_module.seekable = 1;
        if (g_module.visOpen)
            g_module.visOpen(latency, static_cast<int>(f.sampleRate));
        if (g_module.setInfo)
            g_module.setInfo(
                static_cast<int>(std::uint64_t{f.sampleRate} * f.blockAlign * 8 / 1000),
                static_cast<int>(f.sampleRate / 1000), f.channels, 1);
        if (!playback->Start()) {
            if (g_module.visClose)
                g_module.visClose();
            out->close();
            return 1;
        }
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
    if (!g_playback)
        return;
    g_playback.reset(); // joins the decoding thread before the output is closed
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
    if (const int seek = g_playback->PendingSeek(); seek >= 0)
        return seek;
    return g_module.output->getOutputTime();
}
void VELMOR_CDECL SetOutputTime(std::int32_t ms) noexcept {
    if (g_playback)
        g_playback->Seek(std::min(ms, GetLength()));
}
void VELMOR_CDECL SetVolume(std::int32_t volume) noexcept {
    if (g_module.output)
        g_module.output->setVolume(volume);
}
void VELMOR_CDECL SetPan(std::int32_t pan) noexcept {
    if (g_module.output)
        g_module.output->setPan(pan);
}

// ANSI strings for the record, from UTF-16 literals, in the system code page.
void FillTexts() {
    g_description = ToAnsi(u"Модуль WAVE Velmor 1.0");
    g_extensions = "WAV;WAVE";
    g_extensions.push_back('\0');
    g_extensions += ToAnsi(u"Звуковые файлы WAVE (*.WAV)");
    g_extensions.push_back('\0');
    g_extensions.push_back('\0');
}

template <typename Char>
std::int32_t CopyOut(const std::u16string &value, Char *buffer, std::int32_t length) {
    if (!buffer || length <= 0)
        return 0;
    std::basic_string<Char> text;
    if constexpr (sizeof(Char) == 1)
        text = ToAnsi(value);
    else
        text.assign(value.begin(), value.end());
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(length - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = Char{};
    return 1;
}

template <typename Char>
std::int32_t ExtendedInfo(HANDLE file, const char *field, Char *buffer, std::int32_t length) {
    if (buffer && length > 0)
        buffer[0] = Char{};
    if (!field)
        return 0;
    if (EqualsNoCase(std::string_view(field), "type")) {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return CopyOut(u"0", buffer, length);
    }
    OpenedWave w = OpenWave(file);
    if (w.error != WaveError::None)
        return 0;
    const auto value = inwave::FieldValue(w.info, field);
    return value ? CopyOut(*value, buffer, length) : 0;
}

// ---- extended reading: the file's samples for the player's decode service ----

// One open reader; any thread, one at a time per handle.
struct ExtendedReader {
    std::unique_ptr<FileSource> source;
    WaveInfo info;
    std::uint64_t position = 0; // frames
    bool asFloat = false;
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> pcm;
};

int ReaderBits(const ExtendedReader &r) {
    return r.asFloat ? 32 : OutputBitsFor(r.info.format);
}

float ToFloat(const std::uint8_t *p, int bits) {
    switch (bits) {
    case 8:
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<std::int16_t>(p[0] | p[1] << 8) / 32768.0f;
    default: {
        const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                         static_cast<std::uint32_t>(p[1]) << 16 |
                                                         static_cast<std::uint32_t>(p[2]) << 24);
        return static_cast<float>(v / 256) / 8388608.0f;
    }
    }
}

intptr_t OpenReader(HANDLE file, std::int32_t *length, std::int32_t *bits, std::int32_t *channels,
                    std::int32_t *rate, bool asFloat) {
    OpenedWave w = OpenWave(file);
    if (w.error != WaveError::None)
        return 0;
    auto reader = std::make_unique<ExtendedReader>();
    reader->source = std::move(w.source);
    reader->info = std::move(w.info);
    reader->asFloat = asFloat;
    const WaveFormat &f = reader->info.format;
    const int outBits = ReaderBits(*reader);
    const std::uint64_t bytes = reader->info.frameCount * f.channels * (outBits / 8);
    if (length)
        *length = static_cast<std::int32_t>(std::min<std::uint64_t>(bytes, INT32_MAX));
    if (bits)
        *bits = outBits;
    if (channels)
        *channels = f.channels;
    if (rate)
        *rate = static_cast<std::int32_t>(f.sampleRate);
    return reinterpret_cast<intptr_t>(reader.release());
}

// Whole frames into buffer; 0 at the end.
std::int32_t ReadFrames(ExtendedReader &r, char *buffer, std::int32_t length) {
    const WaveFormat &f = r.info.format;
    const int outBits = ReaderBits(r);
    const std::size_t outFrame = std::size_t{f.channels} * (outBits / 8);
    const int pcmBits = OutputBitsFor(f);
    const std::size_t pcmFrame = std::size_t{f.channels} * (pcmBits / 8);
    std::size_t done = 0;
    while (length > 0 && done + outFrame <= static_cast<std::size_t>(length) &&
           r.position < r.info.frameCount) {
        const std::size_t room = (static_cast<std::size_t>(length) - done) / outFrame;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
            {std::uint64_t{kBlockFrames}, r.info.frameCount - r.position, room}));
        r.raw.resize(want * f.blockAlign);
        r.pcm.resize(want * pcmFrame);
        const std::size_t got = r.source->ReadAt(r.info.dataOffset + r.position * f.blockAlign,
                                                 r.raw.data(), want * f.blockAlign);
        const std::size_t frames = got / f.blockAlign;
        if (frames == 0) {
            r.info.frameCount = r.position; // the file shrank under us: end here
            break;
        }
        ConvertFrames(f, r.raw.data(), frames, r.pcm.data());
        if (r.asFloat) {
            auto *out = reinterpret_cast<float *>(buffer + done);
            for (std::size_t i = 0; i < frames * f.channels; ++i) {
                const float v = ToFloat(r.pcm.data() + i * (pcmBits / 8), pcmBits);
                std::memcpy(out + i, &v, sizeof v);
            }
        } else {
            std::memcpy(buffer + done, r.pcm.data(), frames * pcmFrame);
        }
        done += frames * outFrame;
        r.position += frames;
    }
    return static_cast<std::int32_t>(done);
}

} // namespace
} // namespace velmor

using namespace velmor;

extern "C" {

VELMOR_EXPORT_DECL InputModule *VELMOR_CDECL velmorGetInModule2() noexcept {
    try {
        FillTexts();
    } catch (...) {
        return nullptr;
    }
    g_module.version = VELMOR_INPUT_VERSION | 0x01000000; // wide paths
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
    g_module.stop = velmor::Stop;
    g_module.getLength = GetLength;
    g_module.getOutputTime = GetOutputTime;
    g_module.setOutputTime = SetOutputTime;
    g_module.setVolume = SetVolume;
    g_module.setPan = SetPan;
    return &g_module;
}

VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL velmorGetExtendedFileInfo(
    const char *path, const char *field, char *buffer, std::int32_t length) noexcept {
    try {
        HANDLE file = path && *path
                          ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
        return ExtendedInfo(file, field, buffer, length);
    } catch (...) {
        return 0;
    }
}

VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL velmorGetExtendedFileInfoW(
    const wchar_t *path, const char *field, wchar_t *buffer, std::int32_t length) noexcept {
    try {
        HANDLE file = path && *path ? OpenForReading(path) : INVALID_HANDLE_VALUE;
        return ExtendedInfo(file, field, buffer, length);
    } catch (...) {
        return 0;
    }
}

VELMOR_EXPORT_DECL intptr_t VELMOR_CDECL velmorGetExtendedRead_open(const char *path,
                                                                    std::int32_t *length,
                                                                    std::int32_t *bits,
                                                                    std::int32_t *channels,
                                                                    std::int32_t *rate) noexcept {
    try {
        if (!path)
            return 0;
        HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        return OpenReader(file, length, bits, channels, rate, false);
    } catch (...) {
        return 0;
    }
}

VELMOR_EXPORT_DECL intptr_t VELMOR_CDECL velmorGetExtendedRead_openW(const wchar_t *path,
                                                                     std::int32_t *length,
                                                                     std::int32_t *bits,
                                                                     std::int32_t *channels,
                                                                     std::int32_t *rate) noexcept {
    try {
        return path ? OpenReader(OpenForReading(path), length, bits, channels, rate, false) : 0;
    } catch (...) {
        return 0;
    }
}

VELMOR_EXPORT_DECL intptr_t VELMOR_CDECL
velmorGetExtendedRead_openW_float(const wchar_t *path, std::int32_t *length, std::int32_t *bits,
                                  std::int32_t *channels, std::int32_t *rate) noexcept {
    try {
        return path ? OpenReader(OpenForReading(path), length, bits, channels, rate, true) : 0;
    } catch (...) {
        return 0;
    }
}

VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL velmorGetExtendedRead_getData(
    intptr_t handle, char *buffer, std::int32_t length, std::int32_t *stop) noexcept {
    try {
        if (!handle || !buffer || (stop && *stop))
            return 0;
        return ReadFrames(*reinterpret_cast<ExtendedReader *>(handle), buffer, length);
    } catch (...) {
        return -1;
    }
}

VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL
velmorGetExtendedRead_setTime(intptr_t handle, std::int32_t ms) noexcept {
    if (!handle)
        return 0;
    auto &r = *reinterpret_cast<ExtendedReader *>(handle);
    const std::uint64_t frame = std::uint64_t(std::max(ms, 0)) * r.info.format.sampleRate / 1000;
    r.position = std::min(frame, r.info.frameCount);
    return 1;
}

VELMOR_EXPORT_DECL void VELMOR_CDECL velmorGetExtendedRead_close(intptr_t handle) noexcept {
    delete reinterpret_cast<ExtendedReader *>(handle);
}

} // extern "C"
