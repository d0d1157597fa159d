// in_mpeg.dll: plays MPEG audio (MPEG 1/2/2.5, layers I-III) with libmpg123. A decoding
// thread passes each block through the player's DSP and vis callbacks and writes it to the
// bound output; end of track is posted once the output has played out. Also serves tags
// (read and write), "length"/"type"/"formatinformation", and the extended-read exports.
#include "velmor/Velmor.h"

#include "MpegFile.h"
#include "decoder_shell/PlaybackThread.h"
#include "base/Text.h"
#include "media/Id3.h"
#include "base/win32/ReplacementFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmor {
namespace {

using inmpeg::MpegFile;

constexpr wchar_t kLicence[] =
    L"Декодер: libmpg123 1.31.2, (c) 1995-2020 участники проекта mpg123,\n"
    L"распространяется на условиях GNU LGPL 2.1; исходный код — пакет mpg123 Debian 12.\n"
    L"Полный текст лицензии — в папке Licenses программы: libmpg123.txt.";

HANDLE OpenForReading(const wchar_t *path) {
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

std::wstring FromAnsi(const char *text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(n, 1)), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(std::wcslen(out.c_str()));
    return out;
}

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

std::u16string ToU16(const std::wstring &w) {
    return std::u16string(w.begin(), w.end());
}

InputModule g_module{};
std::string g_description;
std::string g_extensions;

// The one current playback. Created by play and destroyed by stop, both on the UI thread.
class Playback final : public decoder::PlaybackThread {
public:
    Playback(std::wstring path, std::unique_ptr<MpegFile> file)
        : PlaybackThread(g_module, {file->Channels(), 16, file->Rate()}), path_(std::move(path)),
          file_(std::move(file)), lengthMs_(file_->LengthMs()) {}
    ~Playback() { Stop(); }

    const std::wstring &Path() const { return path_; }
    const MpegFile &File() const { return *file_; }
    std::int32_t LengthMs() const { return lengthMs_; }

private:
    bool SeekTo(int ms) override {
        return file_->SeekSample(std::uint64_t(ms) * std::uint64_t(file_->Rate()) / 1000) >= 0;
    }
    // A read that fails is the end, or a stream damaged beyond resync: the track stops there.
    int ReadBlock(std::uint8_t *pcm) override {
        const int frameBytes = file_->Channels() * 2;
        const long got = file_->Read(pcm, kBlockFrames * static_cast<std::size_t>(frameBytes));
        return got > 0 ? static_cast<int>(got / frameBytes) : 0;
    }

    std::wstring path_;
    std::unique_ptr<MpegFile> file_;
    std::int32_t lengthMs_;
};

std::unique_ptr<Playback> g_playback;

std::u16string Title(const std::wstring &path, const TagFields *tags) {
    if (tags) {
        const auto title = tags->find("title");
        const auto artist = tags->find("artist");
        if (title != tags->end() && !title->second.empty()) {
            if (artist != tags->end() && !artist->second.empty())
                return artist->second + u" - " + title->second;
            return title->second;
        }
    }
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return ToU16(name);
}

void ShowMessage(VelmorWindow parent, const wchar_t *text, const wchar_t *caption) {
    MessageBoxW(static_cast<HWND>(parent), text, caption, MB_OK | MB_ICONINFORMATION);
}

void VELMOR_CDECL Configure(VelmorWindow parent) noexcept {
    ShowMessage(parent, L"У модуля MPEG нет настроек.", L"Модуль MPEG");
}
void VELMOR_CDECL About(VelmorWindow parent) noexcept {
    std::wstring text = L"Модуль чтения MPEG-аудио для Velmor\n"
                        L"MPEG 1, 2 и 2.5, уровни I–III; воспроизведение без пауз.\n\n";
    text += kLicence;
    ShowMessage(parent, text.c_str(), L"О модуле MPEG");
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
            title = Title(g_playback->Path(), &g_playback->File().Probe().tags);
            length = g_playback->LengthMs();
        } else {
            const auto *wide = static_cast<const wchar_t *>(path);
            const auto file = MpegFile::Open(OpenForReading(wide));
            title = Title(wide, file ? &file->Probe().tags : nullptr);
            if (file)
                length = file->LengthMs();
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

std::u16string LengthText(std::int32_t ms) {
    const std::string s = std::to_string(ms / 60000) + ":" +
                          std::string(ms / 1000 % 60 < 10 ? "0" : "") +
                          std::to_string(ms / 1000 % 60);
    return std::u16string(s.begin(), s.end());
}

std::int32_t VELMOR_CDECL InfoBox(const void *path, VelmorWindow parent) noexcept {
    try {
        const auto file = MpegFile::Open(OpenForReading(static_cast<const wchar_t *>(path)));
        std::u16string text;
        if (!file) {
            text = u"Файл не удаётся воспроизвести: это не MPEG-аудио или файл повреждён.";
        } else {
            text = inmpeg::FormatInformation(*file);
            text += u"\nДлительность: " + LengthText(file->LengthMs());
            for (const auto &[field, value] : file->Probe().tags)
                text += u"\n" + std::u16string(field.begin(), field.end()) + u": " + value;
        }
        ShowMessage(parent, reinterpret_cast<const wchar_t *>(text.c_str()), L"Файл MPEG");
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
        auto file = MpegFile::Open(OpenForReading(wide));
        if (!file)
            return 1;
        const int rate = file->Rate();
        const int channels = file->Channels();
        const int kbps = file->BitrateKbps();
        const int latency = out->open(rate, channels, 16, -1, -1);
        if (latency < 0)
            return 1;
        auto playback = std::make_unique<Playback>(wide, std::move(file));
        g_module.seekable = 1;
        if (g_module.visOpen)
            g_module.visOpen(latency, rate);
        if (g_module.setInfo)
            g_module.setInfo(kbps, rate / 1000, channels, 1);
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
    return g_playback ? g_playback->LengthMs() : -1;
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

void FillTexts() {
    g_description = ToAnsi(u"Модуль MPEG-аудио Velmor 1.0");
    g_extensions = "MP3;MP2;MP1;MPA";
    g_extensions.push_back('\0');
    g_extensions += ToAnsi(u"Файлы MPEG-аудио (*.MP3;*.MP2;*.MP1;*.MPA)");
    g_extensions.push_back('\0');
    g_extensions.push_back('\0');
}

// ---- extended file information ----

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

std::optional<std::u16string> FieldValue(const MpegFile &f, std::string_view field) {
    if (EqualsNoCase(field, "length")) {
        const std::string s = std::to_string(f.LengthMs());
        return std::u16string(s.begin(), s.end());
    }
    if (EqualsNoCase(field, "formatinformation"))
        return inmpeg::FormatInformation(f);
    if (EqualsNoCase(field, "bitrate")) {
        const std::string s = std::to_string(f.BitrateKbps());
        return std::u16string(s.begin(), s.end());
    }
    std::string name;
    if (!IsId3Field(field, &name))
        return std::nullopt;
    const auto it = f.Probe().tags.find(name);
    if (it == f.Probe().tags.end())
        return std::nullopt;
    return it->second;
}

template <typename Char>
std::int32_t ExtendedInfo(HANDLE file, const char *field, Char *buffer, std::int32_t length) {
    if (buffer && length > 0)
        buffer[0] = Char{};
    if (!field) {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return 0;
    }
    if (EqualsNoCase(std::string_view(field), "type")) {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return CopyOut(u"0", buffer, length);
    }
    const auto f = MpegFile::Open(file);
    if (!f)
        return 0;
    const auto value = FieldValue(*f, field);
    return value ? CopyOut(*value, buffer, length) : 0;
}

// ---- tag writing: staged per path, written by rewriting the file ----

std::mutex g_stageLock;
std::wstring g_stagePath;
std::map<std::string, std::u16string> g_staged;

std::int32_t Stage(const std::wstring &path, const char *field, std::u16string value) {
    std::string name;
    if (!field || !IsId3Field(field, &name))
        return 0;
    std::lock_guard lock(g_stageLock);
    if (path != g_stagePath) {
        g_staged.clear();
        g_stagePath = path;
    }
    g_staged[name] = std::move(value);
    return 1;
}

bool ReadExact(HANDLE file, std::uint64_t at, void *buffer, std::size_t bytes) {
    auto *out = static_cast<std::uint8_t *>(buffer);
    for (std::size_t done = 0; done < bytes;) {
        OVERLAPPED where{};
        const std::uint64_t pos = at + done;
        where.Offset = static_cast<DWORD>(pos);
        where.OffsetHigh = static_cast<DWORD>(pos >> 32);
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes - done, 1 << 20));
        if (!ReadFile(file, out + done, want, &got, &where) || got == 0)
            return false;
        done += got;
    }
    return true;
}

// Tags larger than this (pictures in the hundreds of megabytes) are refused, not truncated.
constexpr std::uint64_t kMaxEditedTag = 64u << 20;

struct EditedFile {
    std::vector<std::uint8_t> tag; // the new leading ID3v2 tag (may be empty)
    std::uint64_t copyFrom = 0;    // everything from here to copyTo is copied unchanged:
    std::uint64_t copyTo = 0;      // stacked tags, junk, the audio frames, trailing tags
    std::vector<std::uint8_t> v1;  // the patched ID3v1 block, if the file had one
};

// Plans the edit from the file as it is: only the first ID3v2 tag and the ID3v1 block change.
std::optional<EditedFile> PlanEdit(HANDLE in, const TagFields &changes) {
    const auto probe = inmpeg::ProbeMpegFile(in);
    if (!probe)
        return std::nullopt; // not our file, or unreadable: never rewritten
    EditedFile e;
    std::uint8_t head[kId3v2HeaderSize] = {};
    std::uint64_t tagSize = 0;
    if (probe->fileSize >= sizeof head && ReadExact(in, 0, head, sizeof head))
        tagSize = Id3v2TotalSize(head).value_or(0);
    if (tagSize > kMaxEditedTag || tagSize > probe->audioStart)
        return std::nullopt;
    std::vector<std::uint8_t> old(static_cast<std::size_t>(tagSize));
    if (!ReadExact(in, 0, old.data(), old.size()))
        return std::nullopt;
    auto tag = EditId3v2(old, changes);
    if (!tag)
        return std::nullopt; // a damaged tag: rewriting it would lose what we cannot read
    e.tag = std::move(*tag);
    e.copyFrom = tagSize;
    e.copyTo = probe->audioEnd;
    if (probe->audioEnd < probe->fileSize) {
        e.v1.resize(kId3v1Size);
        if (!ReadExact(in, probe->audioEnd, e.v1.data(), e.v1.size()))
            return std::nullopt;
        PatchId3v1(e.v1, changes);
    }
    return e;
}

// A new file next to the old one (the edited tags around the untouched rest), then an atomic
// replace: a failure at any step leaves the original as it was.
bool RewriteTags(const std::wstring &path, const TagFields &changes) {
    struct Handle {
        HANDLE h;
        ~Handle() {
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
    };
    // A read-only file is the user's "do not change"; not every file system refuses the
    // replace by itself.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    Handle in{OpenForReading(path.c_str())};
    if (in.h == INVALID_HANDLE_VALUE)
        return false;
    const auto plan = PlanEdit(in.h, changes);
    if (!plan)
        return false;
    ReplacementFile out(path);
    if (!out.Valid())
        return false;
    bool written = out.Write(plan->tag.data(), plan->tag.size());
    std::vector<std::uint8_t> chunk(1 << 20);
    for (std::uint64_t at = plan->copyFrom; written && at < plan->copyTo;) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), plan->copyTo - at));
        written = ReadExact(in.h, at, chunk.data(), n) && out.Write(chunk.data(), n);
        at += n;
    }
    written = written && out.Write(plan->v1.data(), plan->v1.size());
    CloseHandle(in.h);
    in.h = INVALID_HANDLE_VALUE;
    return written && out.Commit();
}

// ---- extended read ----

struct ReadHandle {
    std::unique_ptr<MpegFile> file;
};

std::intptr_t OpenRead(HANDLE h, bool float32, std::int32_t *length, std::int32_t *bits,
                       std::int32_t *channels, std::int32_t *rate) {
    auto file = MpegFile::Open(h, float32);
    if (!file)
        return 0;
    if (length) {
        const std::uint64_t bytes = file->LengthSamples() * std::uint64_t(file->BytesPerFrame());
        *length = static_cast<std::int32_t>(std::min<std::uint64_t>(bytes, INT32_MAX));
    }
    if (bits)
        *bits = file->BitsPerSample();
    if (channels)
        *channels = file->Channels();
    if (rate)
        *rate = file->Rate();
    return reinterpret_cast<std::intptr_t>(new ReadHandle{std::move(file)});
}

HANDLE OpenAnsi(const char *path) {
    return path && *path ? OpenForReading(FromAnsi(path).c_str()) : INVALID_HANDLE_VALUE;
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
        return ExtendedInfo(OpenAnsi(path), field, buffer, length);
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

VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL velmorSetExtendedFileInfo(const char *path,
                                                                       const char *field,
                                                                       const char *value) noexcept {
    try {
        if (!path || !value)
            return 0;
        return Stage(FromAnsi(path), field, ToU16(FromAnsi(value)));
    } catch (...) {
        return 0;
    }
}

VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL
velmorSetExtendedFileInfoW(const wchar_t *path, const char *field, const wchar_t *value) noexcept {
    try {
        if (!path || !value)
            return 0;
        return Stage(path, field, ToU16(value));
    } catch (...) {
        return 0;
    }
}

VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL velmorWriteExtendedFileInfo() noexcept {
    try {
        std::lock_guard lock(g_stageLock);
        if (g_stagePath.empty() || g_staged.empty())
            return 0;
        const bool ok = RewriteTags(g_stagePath, g_staged);
        g_staged.clear();
        g_stagePath.clear();
        return ok ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VELMOR_EXPORT_DECL std::intptr_t VELMOR_CDECL
velmorGetExtendedRead_open(const char *path, std::int32_t *length, std::int32_t *bits,
                           std::int32_t *channels, std::int32_t *rate) noexcept {
    try {
        return OpenRead(OpenAnsi(path), false, length, bits, channels, rate);
    } catch (...) {
        return 0;
    }
}
VELMOR_EXPORT_DECL std::intptr_t VELMOR_CDECL
velmorGetExtendedRead_openW(const wchar_t *path, std::int32_t *length, std::int32_t *bits,
                            std::int32_t *channels, std::int32_t *rate) noexcept {
    try {
        return OpenRead(path ? OpenForReading(path) : INVALID_HANDLE_VALUE, false, length, bits,
                        channels, rate);
    } catch (...) {
        return 0;
    }
}
VELMOR_EXPORT_DECL std::intptr_t VELMOR_CDECL
velmorGetExtendedRead_open_float(const char *path, std::int32_t *length, std::int32_t *bits,
                                 std::int32_t *channels, std::int32_t *rate) noexcept {
    try {
        return OpenRead(OpenAnsi(path), true, length, bits, channels, rate);
    } catch (...) {
        return 0;
    }
}
VELMOR_EXPORT_DECL std::intptr_t VELMOR_CDECL
velmorGetExtendedRead_openW_float(const wchar_t *path, std::int32_t *length, std::int32_t *bits,
                                  std::int32_t *channels, std::int32_t *rate) noexcept {
    try {
        return OpenRead(path ? OpenForReading(path) : INVALID_HANDLE_VALUE, true, length, bits,
                        channels, rate);
    } catch (...) {
        return 0;
    }
}
VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL velmorGetExtendedRead_getData(
    std::intptr_t handle, char *buffer, std::int32_t length, const std::int32_t *stop) noexcept {
    auto *r = reinterpret_cast<ReadHandle *>(handle);
    if (!r || !buffer || length <= 0)
        return r ? 0 : -1;
    if (stop && *stop)
        return 0;
    return static_cast<std::int32_t>(r->file->Read(buffer, static_cast<std::size_t>(length)));
}
VELMOR_EXPORT_DECL std::int32_t VELMOR_CDECL
velmorGetExtendedRead_setTime(std::intptr_t handle, std::int32_t ms) noexcept {
    auto *r = reinterpret_cast<ReadHandle *>(handle);
    if (!r)
        return 0;
    const std::uint64_t sample =
        std::uint64_t(std::max(ms, 0)) * std::uint64_t(r->file->Rate()) / 1000;
    return r->file->SeekSample(sample) >= 0 ? 1 : 0;
}
VELMOR_EXPORT_DECL void VELMOR_CDECL velmorGetExtendedRead_close(std::intptr_t handle) noexcept {
    delete reinterpret_cast<ReadHandle *>(handle);
}

} // extern "C"
