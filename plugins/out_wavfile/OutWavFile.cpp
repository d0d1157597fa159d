// out_wavfile.dll: writes what it is given to "<folder>\<playing file's name>.wav", as fast as
// it comes. The header is reserved at open, brought up to date every second of sound (or of
// time) while recording, and rewritten at close; past 4 GiB it becomes RF64.
// The folder is the user's Music folder unless set in section [out_wavfile] key "folder" of the
// player's ini file.
#include "base/win32/Handles.h"
#include "velmor/Velmor.h"

#include "media/WaveHeaderWriter.h"
#include "base/DeviceNames.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace velmor {
namespace {

constexpr std::uintptr_t kIniPathCode = 334;
constexpr std::uintptr_t kListPositionCode = 125;
constexpr std::uintptr_t kEntryFileNameCode = 214;
constexpr wchar_t kSection[] = L"out_wavfile";
constexpr std::int32_t kRoom = 1 << 20; // we never make the decoder wait

OutputModule g_module{};
std::mutex g_lock; // open/close on one thread, write on another: keep them apart

// Asks the player without blocking on a busy UI thread.
LRESULT AskPlayer(std::uintptr_t code, WPARAM arg) {
    DWORD_PTR answer = 0;
    if (!g_module.mainWindow || !SendMessageTimeoutW(static_cast<HWND>(g_module.mainWindow),
                                                     WM_USER, arg, static_cast<LPARAM>(code),
                                                     SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000, &answer))
        return 0;
    return static_cast<LRESULT>(answer);
}

std::wstring IniPath() {
    const auto *ansi = reinterpret_cast<const char *>(AskPlayer(kIniPathCode, 0));
    if (!ansi || !*ansi)
        return {};
    wchar_t wide[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, MAX_PATH * 2);
    return wide;
}

std::wstring DefaultFolder() {
    PWSTR music = nullptr;
    std::wstring folder;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_Music, 0, nullptr, &music);
    const CoTaskMemory<wchar_t> owned(music); // freed even when the call failed
    if (SUCCEEDED(found))
        folder = owned.get();
    return folder;
}

std::wstring ConfiguredFolder() {
    const std::wstring ini = IniPath();
    wchar_t folder[MAX_PATH] = {};
    if (!ini.empty())
        GetPrivateProfileStringW(kSection, L"folder", L"", folder, MAX_PATH, ini.c_str());
    return *folder ? std::wstring(folder) : DefaultFolder();
}

// The playing entry's name without folder and extension, with characters a file name cannot
// hold replaced. A name Windows would open as a device ("CON", "NUL", "COM1") is refused.
std::wstring StreamName() {
    const LRESULT index = AskPlayer(kListPositionCode, 0);
    const auto *path = reinterpret_cast<const wchar_t *>(AskPlayer(kEntryFileNameCode, index));
    std::wstring name = path && *path ? path : L"Velmor";
    name = name.substr(name.find_last_of(L"\\/") + 1);
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    for (wchar_t &c : name)
        if (c < 32 || wcschr(L"<>:\"/\\|?*", c))
            c = L'_';
    const std::u16string_view asUtf16(reinterpret_cast<const char16_t *>(name.data()),
                                      name.size());
    return name.empty() || IsReservedDeviceName(asUtf16) ? L"Velmor" : name;
}

// One WAVE file being written.
class WaveWriter {
public:
    [[nodiscard]] bool Open(const std::wstring &folder, const std::wstring &name,
                            const PcmFormat &format) {
        format_ = format;
        for (int n = 1; n < 1000 && !file_; ++n) {
            path_ =
                folder + L"\\" + name + (n > 1 ? L" (" + std::to_wstring(n) + L")" : L"") + L".wav";
            // CREATE_NEW: never overwrite an earlier recording.
            file_.Reset(CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file_ && GetLastError() != ERROR_FILE_EXISTS)
                return false;
        }
        if (!file_)
            return false;
        dataBytes_ = 0;
        headerBytes_ = 0;
        headerTick_ = GetTickCount64();
        blockAlign_ = std::max<std::uint32_t>(1, format_.channels * format_.bitsPerSample / 8);
        bytesPerSecond_ = format_.sampleRate * blockAlign_;
        failed_ = !WriteAll(BuildWaveHeader(format_, 0).data(), WaveHeaderSize(format_));
        return !failed_;
    }
    bool IsOpen() const { return file_.Valid(); }

    // A failed write (disk full) keeps what was written; the rest of the stream is dropped.
    void Append(const void *data, std::size_t bytes) {
        if (failed_ || !IsOpen())
            return;
        if (!WriteAll(data, bytes)) {
            failed_ = true;
            return;
        }
        dataBytes_ += bytes;
        if (dataBytes_ - headerBytes_ >= bytesPerSecond_ ||
            GetTickCount64() - headerTick_ >= kHeaderRefreshMs)
            RefreshHeader();
    }

    void Close() {
        if (!IsOpen())
            return;
        if (dataBytes_ & 1) {
            const std::uint8_t pad = 0;
            WriteAll(&pad, 1);
        }
        const auto header = BuildWaveHeader(format_, dataBytes_);
        LARGE_INTEGER zero{};
        if (SetFilePointerEx(file_.Get(), zero, nullptr, FILE_BEGIN))
            WriteAll(header.data(), header.size());
        file_.Reset();
    }

private:
    static constexpr ULONGLONG kHeaderRefreshMs = 1000;

    // The header on disk claims the whole frames written so far, an even byte count (the pad
    // byte of an odd count comes only at close), so that a recording cut short by a killed
    // player or a crash reads back as all but its last moments instead of as empty.
    void RefreshHeader() {
        headerBytes_ = dataBytes_;
        headerTick_ = GetTickCount64();
        std::uint64_t claimed = dataBytes_ - dataBytes_ % blockAlign_;
        if (claimed & 1)
            claimed -= blockAlign_;
        const auto header = BuildWaveHeader(format_, claimed);
        LARGE_INTEGER zero{}, end{};
        if (!SetFilePointerEx(file_.Get(), zero, &end, FILE_CURRENT) ||
            !SetFilePointerEx(file_.Get(), zero, nullptr, FILE_BEGIN))
            return;
        if (!WriteAll(header.data(), header.size()))
            failed_ = true;
        if (!SetFilePointerEx(file_.Get(), end, nullptr, FILE_BEGIN))
            failed_ = true;
    }

    bool WriteAll(const void *data, std::size_t bytes) {
        DWORD written = 0;
        return WriteFile(file_.Get(), data, static_cast<DWORD>(bytes), &written, nullptr) &&
               written == bytes;
    }

    FileHandle file_;
    std::wstring path_;
    PcmFormat format_;
    std::uint64_t dataBytes_ = 0;
    std::uint64_t headerBytes_ = 0; // dataBytes_ at the last header refresh
    ULONGLONG headerTick_ = 0;
    std::uint32_t blockAlign_ = 1;
    std::uint32_t bytesPerSecond_ = 1;
    bool failed_ = false;
};

WaveWriter g_writer;
std::uint64_t g_bytesSinceFlush = 0;
std::int32_t g_flushBaseMs = 0;
std::uint32_t g_bytesPerSecond = 0;

std::int32_t WrittenMs() {
    if (g_bytesPerSecond == 0)
        return g_flushBaseMs;
    return g_flushBaseMs + static_cast<std::int32_t>(g_bytesSinceFlush * 1000 / g_bytesPerSecond);
}

int CALLBACK BrowseInit(HWND window, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED)
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

void VELMOR_CDECL Configure(VelmorWindow parent) noexcept {
    const std::wstring ini = IniPath();
    const std::wstring current = ConfiguredFolder();
    BROWSEINFOW info{};
    info.hwndOwner = static_cast<HWND>(parent);
    info.lpszTitle = L"Папка для записи файлов WAVE";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseInit;
    info.lParam = reinterpret_cast<LPARAM>(current.c_str());
    const CoTaskMemory<ITEMIDLIST> chosen(SHBrowseForFolderW(&info));
    if (!chosen)
        return;
    wchar_t folder[MAX_PATH] = {};
    if (SHGetPathFromIDListW(chosen.get(), folder) && !ini.empty())
        WritePrivateProfileStringW(kSection, L"folder", folder, ini.c_str());
}

void VELMOR_CDECL About(VelmorWindow parent) noexcept {
    MessageBoxW(static_cast<HWND>(parent),
                L"Запись в файл WAVE для Velmor\nФайлы больше 4 ГБ записываются в формате RF64.",
                L"О модуле записи WAVE", MB_OK | MB_ICONINFORMATION);
}

void VELMOR_CDECL Init() noexcept {}

void VELMOR_CDECL Close() noexcept {
    std::lock_guard guard(g_lock);
    g_writer.Close();
}
void VELMOR_CDECL Quit() noexcept {
    Close();
}

std::int32_t VELMOR_CDECL Open(std::int32_t rate, std::int32_t channels, std::int32_t bits,
                               std::int32_t, std::int32_t) noexcept {
    try {
        if (rate <= 0 || channels <= 0 || channels > 8 ||
            (bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return -1;
        const std::wstring folder = ConfiguredFolder();
        const std::wstring name = StreamName();
        std::lock_guard guard(g_lock);
        g_writer.Close();
        const PcmFormat format{static_cast<std::uint32_t>(rate),
                               static_cast<std::uint16_t>(channels),
                               static_cast<std::uint16_t>(bits)};
        if (folder.empty() || !g_writer.Open(folder, name, format)) {
            g_writer.Close();
            return -1;
        }
        g_bytesPerSecond = static_cast<std::uint32_t>(rate * channels * bits / 8);
        g_bytesSinceFlush = 0;
        g_flushBaseMs = 0;
        return 0;
    } catch (...) {
        return -1;
    }
}

std::int32_t VELMOR_CDECL Write(const void *buffer, std::int32_t bytes) noexcept {
    if (!buffer || bytes < 0)
        return 1;
    std::lock_guard guard(g_lock);
    g_writer.Append(buffer, static_cast<std::size_t>(bytes));
    g_bytesSinceFlush += static_cast<std::uint64_t>(bytes);
    return 0;
}

std::int32_t VELMOR_CDECL CanWrite() noexcept {
    return kRoom;
}
std::int32_t VELMOR_CDECL IsPlaying() noexcept {
    return 0;
}
std::int32_t VELMOR_CDECL Pause(std::int32_t) noexcept {
    return 0;
}
void VELMOR_CDECL SetVolume(std::int32_t) noexcept {}
void VELMOR_CDECL SetPan(std::int32_t) noexcept {}
void VELMOR_CDECL Flush(std::int32_t ms) noexcept {
    std::lock_guard guard(g_lock);
    g_flushBaseMs = ms;
    g_bytesSinceFlush = 0;
}
std::int32_t VELMOR_CDECL OutputTime() noexcept {
    std::lock_guard guard(g_lock);
    return WrittenMs();
}

} // namespace
} // namespace velmor

using namespace velmor;

extern "C" VELMOR_EXPORT_DECL OutputModule *VELMOR_CDECL velmorGetOutModule() noexcept {
    static char description[] = "Velmor WAVE file writer 1.0";
    g_module.version = VELMOR_OUTPUT_VERSION;
    g_module.description = description;
    g_module.identity.number = 33;
    g_module.configure = Configure;
    g_module.about = About;
    g_module.init = Init;
    g_module.quit = Quit;
    g_module.open = Open;
    g_module.close = velmor::Close;
    g_module.write = Write;
    g_module.canWrite = CanWrite;
    g_module.isPlaying = IsPlaying;
    g_module.pause = Pause;
    g_module.setVolume = SetVolume;
    g_module.setPan = SetPan;
    g_module.flush = Flush;
    g_module.getOutputTime = OutputTime;
    g_module.getWrittenTime = OutputTime;
    return &g_module;
}
