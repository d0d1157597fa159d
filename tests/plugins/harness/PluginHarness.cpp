// plugin_harness.exe: loads an input plug-in as the player does and plays one file to its end
// into a capture output (or a real output plug-in), or drives an output plug-in directly.
//   plugin_harness play IN.dll FILE CAPTURE.raw [--seek MS] [--output OUT.dll] [--ini INI]
//       [--volume 0..255] [--pan -127..127] [--pause AT_MS:FOR_MS] [--trace]
//       --volume/--pan go through the input module's setVolume/setPan before play; --pause
//       pauses the input module once its output time reaches AT_MS and resumes it FOR_MS later,
//       printing "paused output MS written MS captured BYTES" at the start and the end of the
//       pause; --trace prints "tick OUTPUT_MS WRITTEN_MS CAPTURED_BYTES" every 40 ms. BYTES is
//       the size of the sound device's capture file (VELMOR_PCM_CAPTURE), -1 without one.
//       After the end line: "times output MS written MS captured BYTES".
//   plugin_harness info IN.dll FILE FIELD          prints the extended-information value
//   plugin_harness tag IN.dll FILE FIELD VALUE [FIELD VALUE]...   stages the values, writes
//   plugin_harness read IN.dll FILE OUT.raw [BITS|float]   decodes through the extended-read
//       exports; prints the format and length, and the ms the decoding took
//   plugin_harness write OUT.dll RAW RATE CH BITS NAME INI [--kill]
//       --kill: the process is killed right after the last write, before close (a crash)
//   plugin_harness configure OUT.dll INI ok|cancel|invalid [DEVICE_INDEX BUFFER_TEXT]
//       runs the plug-in's settings dialog and drives its controls from a second thread
//   plugin_harness dsp DSP.dll INDEX IN.raw OUT.raw RATE CH BITS [--ini INI] [--block FRAMES]
//       loads a DSP plug-in's module as the player does, runs IN through modifySamples in
//       blocks (576 frames by default) and writes what each call returned it to keep to OUT;
//       prints "header VERSION", "block IN_FRAMES OUT_FRAMES" per call and "done FRAMES"
//   plugin_harness dspconfigure DSP.dll INDEX INI TITLE CHOICE ok|cancel
//       runs the module's configure box (titled TITLE) and, from a second thread, prints its
//       radio buttons ("choice N TEXT checked|-"), checks the CHOICE-th one and presses the button
//   plugin_harness vis VIS.dll INDEX FRAMES
//       loads a vis plug-in's module, fills its data with a pattern before each render and
//       prints what it wrote ("frame N s0=SUM peak0=BIN w0=SUM first0=V s1=... "), the
//       render results and the module's fields
// Exit codes: 0 done, 1 usage or load failure, 2 play failed, 3 no end-of-track within 60 s
// (configure: no dialog, or it did not close, within 10 s; 4: the dialog lacks its controls).
#include "velmor/Velmor.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace velmor;

constexpr UINT kEndOfTrack = VELMOR_END_OF_TRACK_MESSAGE;
constexpr UINT_PTR kTimeoutTimer = 1;
constexpr UINT_PTR kSeekTimer = 2;
constexpr UINT_PTR kPauseTimer = 3;
constexpr UINT_PTR kTraceTimer = 4;
constexpr DWORD kPauseSettleMs = 200; // in_wave applies a pause on its decoder thread

std::string g_iniAnsi;
std::wstring g_playPath;
HWND g_window = nullptr;
int g_result = 3;

// The capture output: keeps every byte written since open or the last flush.
std::vector<std::uint8_t> g_captured;
int g_bytesPerSecond = 1;
int g_flushBaseMs = 0;
CRITICAL_SECTION g_captureLock;
volatile bool g_seekHeld = false;

struct CaptureLock {
    CaptureLock() { EnterCriticalSection(&g_captureLock); }
    ~CaptureLock() { LeaveCriticalSection(&g_captureLock); }
};

int CaptureMs() {
    CaptureLock lock;
    return g_flushBaseMs + static_cast<int>(g_captured.size() * 1000ull / g_bytesPerSecond);
}

OutputModule MakeCapture() {
    OutputModule m{};
    m.version = VELMOR_OUTPUT_VERSION;
    m.description = "capture";
    m.open = [](std::int32_t rate, std::int32_t ch, std::int32_t bits, std::int32_t,
                std::int32_t) -> std::int32_t {
        CaptureLock lock;
        g_bytesPerSecond = rate * ch * bits / 8;
        std::printf("open %d %d %d\n", rate, ch, bits);
        return 0;
    };
    m.close = [] {};
    m.write = [](const void *data, std::int32_t n) -> std::int32_t {
        CaptureLock lock;
        const auto *b = static_cast<const std::uint8_t *>(data);
        g_captured.insert(g_captured.end(), b, b + n);
        return 0;
    };
    // While a seek is pending, hold the decoder after 500 ms so the seek lands mid-stream.
    m.canWrite = []() -> std::int32_t { return g_seekHeld && CaptureMs() >= 500 ? 0 : 65536; };
    m.isPlaying = []() -> std::int32_t { return 0; };
    m.pause = [](std::int32_t) -> std::int32_t { return 0; };
    m.setVolume = [](std::int32_t) {};
    m.setPan = [](std::int32_t) {};
    m.flush = [](std::int32_t ms) {
        CaptureLock lock;
        g_captured.clear();
        g_flushBaseMs = ms;
        std::printf("flush %d\n", ms);
    };
    m.getOutputTime = []() -> std::int32_t { return CaptureMs(); };
    m.getWrittenTime = []() -> std::int32_t { return CaptureMs(); };
    return m;
}

InputModule *g_input = nullptr;
OutputModule *g_output = nullptr;
int g_seekMs = -1;

// --pause: the steps of one pause, driven by kPauseTimer.
struct PauseScript {
    int atMs = -1;
    DWORD forMs = 0;
    enum Step { kWaiting, kSettling, kPaused, kDone } step = kWaiting;
    DWORD due = 0;
};
PauseScript g_pause;

// The sound device's capture file as this process sees it (the rig names it by a Unix path).
std::wstring CaptureFilePath() {
    wchar_t unix[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"VELMOR_PCM_CAPTURE", unix, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::wstring path = unix[0] == L'/' ? std::wstring(L"Z:") + unix : std::wstring(unix);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

long long CapturedBytes() {
    static const std::wstring path = CaptureFilePath();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

void PrintTimes(const char *label) {
    std::printf("%s output %d written %d captured %lld\n", label, g_input->getOutputTime(),
                g_output->getWrittenTime(), CapturedBytes());
    std::fflush(stdout);
}

void StepPause(HWND window) {
    const DWORD now = GetTickCount();
    switch (g_pause.step) {
    case PauseScript::kWaiting:
        if (g_input->getOutputTime() < g_pause.atMs)
            return;
        g_input->pause();
        g_pause.step = PauseScript::kSettling;
        g_pause.due = now + kPauseSettleMs;
        return;
    case PauseScript::kSettling:
        if (static_cast<int>(now - g_pause.due) < 0)
            return;
        PrintTimes("paused");
        g_pause.step = PauseScript::kPaused;
        g_pause.due = now + g_pause.forMs;
        return;
    case PauseScript::kPaused:
        if (static_cast<int>(now - g_pause.due) < 0)
            return;
        PrintTimes("paused");
        g_input->unpause();
        std::printf("resumed\n");
        g_pause.step = PauseScript::kDone;
        KillTimer(window, kPauseTimer);
        return;
    case PauseScript::kDone:
        return;
    }
}

LRESULT CALLBACK HarnessProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kEndOfTrack:
        g_result = 0;
        PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        if (wParam == kTimeoutTimer) {
            PostQuitMessage(0);
        } else if (wParam == kSeekTimer && g_input && g_input->getOutputTime() >= 300) {
            KillTimer(window, kSeekTimer);
            std::printf("seek %d from %d\n", g_seekMs, g_input->getOutputTime());
            g_input->setOutputTime(g_seekMs);
            g_seekHeld = false;
        } else if (wParam == kPauseTimer && g_input) {
            StepPause(window);
        } else if (wParam == kTraceTimer && g_input) {
            std::printf("tick %d %d %lld\n", g_input->getOutputTime(), g_output->getWrittenTime(),
                        CapturedBytes());
        }
        return 0;
    case WM_USER:
        if (lParam == 334)
            return reinterpret_cast<LRESULT>(g_iniAnsi.c_str());
        if (lParam == 125)
            return 0;
        if (lParam == 214)
            return reinterpret_cast<LRESULT>(g_playPath.c_str());
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND MakeWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HarnessProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmorPluginHarness";
    RegisterClassW(&wc);
    return CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

void Pump() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::string ToAnsi(const std::wstring &w) {
    char buffer[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

// Host callbacks: DSP passes blocks through unchanged, vis calls are counted only.
int g_visBlocks = 0;
void FillHost(InputModule &m, HMODULE library) {
    m.mainWindow = g_window;
    m.moduleHandle = library;
    m.visOpen = [](std::int32_t, std::int32_t) {};
    m.visClose = [] {};
    m.analyzerAddPcm = [](const void *, std::int32_t, std::int32_t, std::int32_t) {};
    m.analyzerMode = []() -> std::int32_t { return 0; };
    m.analyzerAdd = [](const std::uint8_t *, std::int32_t, std::int32_t) -> std::int32_t {
        return 1;
    };
    m.visAddPcm = [](const void *, std::int32_t, std::int32_t, std::int32_t) { ++g_visBlocks; };
    m.visMode = [](std::int32_t *a, std::int32_t *b) -> std::int32_t {
        *a = *b = 0;
        return 0;
    };
    m.visAdd = [](const std::uint8_t *, std::int32_t) -> std::int32_t { return 1; };
    m.visSetInfo = [](std::int32_t, std::int32_t) {};
    m.dspActive = []() -> std::int32_t { return 1; };
    m.dspProcess = [](void *, std::int32_t n, std::int32_t, std::int32_t,
                      std::int32_t) -> std::int32_t { return n; };
    m.setInfo = nullptr;
    m.flags &= ~(2 | 4 | 8);
}

void VELMOR_CDECL RecordInfo(std::int32_t kbps, std::int32_t khz, std::int32_t ch, std::int32_t s) {
    std::printf("setInfo %d %d %d %d\n", kbps, khz, ch, s);
}

InputModule *LoadInput(const wchar_t *path) {
    HMODULE lib = LoadLibraryW(path);
    auto get = lib ? reinterpret_cast<VelmorGetInModule2Function>(
                         GetProcAddress(lib, VELMOR_INPUT_EXPORT_NAME))
                   : nullptr;
    InputModule *m = get ? get() : nullptr;
    if (!m || (m->version & ~VELMOR_INPUT_WIDE_PATHS) != VELMOR_INPUT_VERSION ||
        !(m->version & VELMOR_INPUT_WIDE_PATHS)) {
        std::fprintf(stderr, "cannot load input plug-in\n");
        return nullptr;
    }
    FillHost(*m, lib);
    m->init();
    m->setInfo = RecordInfo;
    return m;
}

OutputModule *LoadOutput(const wchar_t *path) {
    HMODULE lib = LoadLibraryW(path);
    auto get = lib ? reinterpret_cast<VelmorGetOutModuleFunction>(
                         GetProcAddress(lib, VELMOR_OUTPUT_EXPORT_NAME))
                   : nullptr;
    OutputModule *m = get ? get() : nullptr;
    if (!m || m->version != VELMOR_OUTPUT_VERSION) {
        std::fprintf(stderr, "cannot load output plug-in\n");
        return nullptr;
    }
    m->mainWindow = g_window;
    m->moduleHandle = lib;
    m->init();
    return m;
}

int Play(int argc, wchar_t **argv) {
    if (argc < 5)
        return 1;
    const wchar_t *capturePath = argv[4];
    OutputModule capture = MakeCapture();
    OutputModule *output = &capture;
    g_playPath = argv[3];
    int volume = 255, pan = 0;
    bool trace = false;
    for (int i = 5; i < argc; i += 2) {
        if (!wcscmp(argv[i], L"--trace")) {
            trace = true;
            --i; // takes no value
            continue;
        }
        if (i + 1 >= argc)
            return 1;
        if (!wcscmp(argv[i], L"--seek"))
            g_seekMs = _wtoi(argv[i + 1]);
        else if (!wcscmp(argv[i], L"--ini"))
            g_iniAnsi = ToAnsi(argv[i + 1]);
        else if (!wcscmp(argv[i], L"--volume"))
            volume = _wtoi(argv[i + 1]);
        else if (!wcscmp(argv[i], L"--pan"))
            pan = _wtoi(argv[i + 1]);
        else if (!wcscmp(argv[i], L"--pause") &&
                 swscanf(argv[i + 1], L"%d:%lu", &g_pause.atMs, &g_pause.forMs) != 2)
            return 1;
        else if (!wcscmp(argv[i], L"--output") && !(output = LoadOutput(argv[i + 1])))
            return 1;
    }
    g_input = LoadInput(argv[2]);
    if (!g_input)
        return 1;
    g_output = output;
    g_input->output = output;
    // As the player does: through the input module, which hands them to its output.
    g_input->setVolume(volume);
    g_input->setPan(pan);
    if (g_input->play(g_playPath.c_str()) != 0) {
        std::printf("play failed\n");
        return 2;
    }
    std::printf("length %d\n", g_input->getLength());
    SetTimer(g_window, kTimeoutTimer, 60000, nullptr);
    if (g_seekMs >= 0)
        g_seekHeld = true;
    if (g_seekMs >= 0)
        SetTimer(g_window, kSeekTimer, 20, nullptr);
    if (g_pause.atMs >= 0)
        SetTimer(g_window, kPauseTimer, 10, nullptr);
    if (trace)
        SetTimer(g_window, kTraceTimer, 40, nullptr);
    Pump();
    std::printf("end %d position %d vis %d\n", g_result, g_input->getOutputTime(), g_visBlocks);
    PrintTimes("times");
    g_input->stop();
    g_input->quit();
    // As the player at its end: the output's quit (the capture output has none).
    if (output != &capture && output->quit)
        output->quit();
    CaptureLock lock;
    std::ofstream out(capturePath, std::ios::binary);
    out.write(reinterpret_cast<const char *>(g_captured.data()),
              static_cast<std::streamsize>(g_captured.size()));
    return out ? g_result : 1;
}

int Info(int argc, wchar_t **argv) {
    if (argc < 5)
        return 1;
    HMODULE lib = LoadLibraryW(argv[2]);
    using GetW =
        std::int32_t(VELMOR_CDECL *)(const wchar_t *, const char *, wchar_t *, std::int32_t);
    auto get =
        lib ? reinterpret_cast<GetW>(GetProcAddress(lib, "velmorGetExtendedFileInfoW")) : nullptr;
    if (!get)
        return 1;
    wchar_t value[1024] = {};
    if (!get(argv[3], ToAnsi(argv[4]).c_str(), value, 1024))
        return 2;
    char utf8[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s\n", utf8);
    return 0;
}

int Tag(int argc, wchar_t **argv) {
    if (argc < 6 || (argc - 4) % 2 != 0)
        return 1;
    HMODULE lib = LoadLibraryW(argv[2]);
    using SetW = std::int32_t(VELMOR_CDECL *)(const wchar_t *, const char *, const wchar_t *);
    using WriteInfo = std::int32_t(VELMOR_CDECL *)();
    auto set =
        lib ? reinterpret_cast<SetW>(GetProcAddress(lib, "velmorSetExtendedFileInfoW")) : nullptr;
    auto write =
        lib ? reinterpret_cast<WriteInfo>(GetProcAddress(lib, "velmorWriteExtendedFileInfo"))
            : nullptr;
    if (!set || !write)
        return 1;
    for (int i = 4; i + 1 < argc; i += 2)
        if (!set(argv[3], ToAnsi(argv[i]).c_str(), argv[i + 1]))
            return 2;
    return write() ? 0 : 2;
}

int Read(int argc, wchar_t **argv) {
    if (argc < 5)
        return 1;
    HMODULE lib = LoadLibraryW(argv[2]);
    const bool asFloat = argc > 5 && !wcscmp(argv[5], L"float");
    using Open = std::intptr_t(VELMOR_CDECL *)(const wchar_t *, std::int32_t *, std::int32_t *,
                                               std::int32_t *, std::int32_t *);
    using GetData =
        std::int32_t(VELMOR_CDECL *)(std::intptr_t, char *, std::int32_t, std::int32_t *);
    using Close = void(VELMOR_CDECL *)(std::intptr_t);
    auto open = lib ? reinterpret_cast<Open>(
                          GetProcAddress(lib, asFloat ? "velmorGetExtendedRead_openW_float"
                                                      : "velmorGetExtendedRead_openW"))
                    : nullptr;
    auto get = lib ? reinterpret_cast<GetData>(GetProcAddress(lib, "velmorGetExtendedRead_getData"))
                   : nullptr;
    auto close =
        lib ? reinterpret_cast<Close>(GetProcAddress(lib, "velmorGetExtendedRead_close")) : nullptr;
    if (!open || !get || !close)
        return 1;
    std::int32_t length = 0, bits = argc > 5 && !asFloat ? _wtoi(argv[5]) : 0, ch = 0, rate = 0;
    const DWORD start = GetTickCount();
    const std::intptr_t h = open(argv[3], &length, &bits, &ch, &rate);
    if (!h) {
        std::printf("open failed\n");
        return 2;
    }
    std::vector<char> all, buffer(65536);
    std::int32_t stop = 0;
    int n = 0;
    while ((n = get(h, buffer.data(), static_cast<std::int32_t>(buffer.size()), &stop)) > 0)
        all.insert(all.end(), buffer.data(), buffer.data() + n);
    close(h);
    std::printf("format %d %d %d length %d got %u end %d ms %lu\n", rate, ch, bits, length,
                static_cast<unsigned>(all.size()), n, GetTickCount() - start);
    std::ofstream out(argv[4], std::ios::binary);
    out.write(all.data(), static_cast<std::streamsize>(all.size()));
    return out && n == 0 ? 0 : 2;
}

int Write(int argc, wchar_t **argv) {
    if (argc < 9)
        return 1;
    g_playPath = argv[7];
    g_iniAnsi = ToAnsi(argv[8]);
    OutputModule *out = LoadOutput(argv[2]);
    if (!out)
        return 1;
    std::ifstream in(argv[3], std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (out->open(_wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]), -1, -1) < 0) {
        std::printf("open failed\n");
        return 2;
    }
    for (std::size_t at = 0; at < data.size();) {
        const int n = static_cast<int>(std::min<std::size_t>(
            {data.size() - at, static_cast<std::size_t>(out->canWrite()), std::size_t{4099}}));
        if (out->write(data.data() + at, n) != 0)
            return 2;
        at += n;
    }
    if (argc > 9 && !wcscmp(argv[9], L"--kill")) {
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 9);
    }
    out->close();
    out->quit();
    return 0;
}

// The configure driver: every click is posted, so a message box the click opens on the dialog's
// thread never blocks this one.
struct ConfigureScript {
    std::wstring action;
    int deviceIndex = -1; // -1 leaves the selection alone
    std::wstring bufferText;
    bool hasBuffer = false;
};
ConfigureScript g_script;
constexpr wchar_t kMixerTitle[] = L"Вывод на звуковое устройство";

void Print(const char *label, const wchar_t *text) {
    char utf8[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s%s\n", label, utf8);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const char *why, int code) {
    std::printf("%s\n", why);
    std::fflush(stdout);
    ExitProcess(code);
}

template <class Found> HWND WaitFor(Found found) {
    for (int i = 0; i < 200; ++i, Sleep(50))
        if (HWND w = found())
            return w;
    return nullptr;
}

HWND OwnedPopup(HWND owner) {
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"#32770", nullptr));)
        if (GetWindow(w, GW_OWNER) == owner && IsWindowVisible(w))
            return w;
    return nullptr;
}

void Click(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

DWORD WINAPI DriveConfigure(void *) noexcept {
    HWND dialog = WaitFor([] {
        HWND w = FindWindowW(L"#32770", kMixerTitle);
        return w && IsWindowVisible(w) ? w : nullptr;
    });
    if (!dialog)
        Fail("no dialog", 3);
    std::printf("dialog owner %s\n", GetWindow(dialog, GW_OWNER) == g_window ? "parent" : "other");
    HWND combo = FindWindowExW(dialog, nullptr, L"ComboBox", nullptr);
    HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
    if (!combo || !edit || !GetDlgItem(dialog, IDOK) || !GetDlgItem(dialog, IDCANCEL))
        Fail("dialog lacks its controls", 4);
    wchar_t text[256];
    GetWindowTextW(GetDlgItem(dialog, IDOK), text, 256);
    Print("button ok ", text);
    GetWindowTextW(GetDlgItem(dialog, IDCANCEL), text, 256);
    Print("button cancel ", text);
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    std::printf("devices %d of %u\n", count, waveOutGetNumDevs());
    for (int i = 0; i < count && SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 255; ++i) {
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        const std::string label = "item " + std::to_string(i) + " ";
        Print(label.c_str(), text);
    }
    GetWindowTextW(edit, text, 256);
    std::printf("selected %d\n", static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
    Print("buffer ", text);
    if (g_script.deviceIndex >= 0)
        SendMessageW(combo, CB_SETCURSEL, g_script.deviceIndex, 0);
    if (g_script.hasBuffer)
        SetWindowTextW(edit, g_script.bufferText.c_str());
    if (g_script.action == L"cancel") {
        Click(dialog, IDCANCEL);
    } else {
        Click(dialog, IDOK);
        if (g_script.action == L"invalid") {
            // The dialog must refuse the value with a message and stay open.
            HWND box = WaitFor([dialog] { return OwnedPopup(dialog); });
            if (!box)
                Fail("no error message", 3);
            std::printf("error shown\n");
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            if (!WaitFor([box] { return IsWindow(box) ? nullptr : GetDesktopWindow(); }))
                Fail("error message stuck", 3);
            Sleep(200);
            std::printf("dialog %s\n", IsWindow(dialog) ? "still open" : "closed");
            Click(dialog, IDCANCEL);
        }
    }
    if (!WaitFor([dialog] { return IsWindow(dialog) ? nullptr : GetDesktopWindow(); }))
        Fail("dialog did not close", 3);
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}

int Configure(int argc, wchar_t **argv) {
    if (argc < 5)
        return 1;
    g_iniAnsi = ToAnsi(argv[3]);
    g_script.action = argv[4];
    if (argc >= 7) {
        g_script.deviceIndex = _wtoi(argv[5]);
        g_script.bufferText = argv[6];
        g_script.hasBuffer = true;
    }
    OutputModule *out = LoadOutput(argv[2]);
    if (!out || !out->configure)
        return 1;
    HANDLE driver = CreateThread(nullptr, 0, DriveConfigure, nullptr, 0, nullptr);
    if (!driver)
        return 1;
    // The player calls configure on its UI thread with the main window as parent.
    out->configure(g_window);
    const bool done = WaitForSingleObject(driver, 10000) == WAIT_OBJECT_0;
    CloseHandle(driver);
    out->quit();
    return done ? 0 : 3;
}

int Dsp(int argc, wchar_t **argv) {
    if (argc < 9)
        return 1;
    int blockFrames = 576;
    for (int i = 9; i + 1 < argc; i += 2) {
        if (!wcscmp(argv[i], L"--ini"))
            g_iniAnsi = ToAnsi(argv[i + 1]);
        else if (!wcscmp(argv[i], L"--block"))
            blockFrames = std::max(1, _wtoi(argv[i + 1]));
    }
    HMODULE lib = LoadLibraryW(argv[2]);
    auto get = lib ? reinterpret_cast<VelmorDspGetHeader2Function>(
                         GetProcAddress(lib, VELMOR_DSP_EXPORT_NAME))
                   : nullptr;
    DspHeader *header = get ? get() : nullptr;
    if (!header) {
        std::printf("no header\n");
        return 1;
    }
    std::printf("header %#x %s\n", static_cast<unsigned>(header->version), header->description);
    if (header->version < VELMOR_DSP_VERSION_MIN || header->version > VELMOR_DSP_VERSION_MAX)
        return 2;
    DspModule *module = header->getModule(_wtoi(argv[3]));
    if (!module) {
        std::printf("no module\n");
        return 2;
    }
    module->parentWindow = g_window;
    module->moduleHandle = lib;
    module->init(module);
    const int rate = _wtoi(argv[6]), channels = _wtoi(argv[7]), bits = _wtoi(argv[8]);
    const int frameBytes = channels * std::max(bits / 8, 1);
    std::ifstream in(argv[4], std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(argv[5], std::ios::binary);
    // Twice the block: a module may hand back more frames than it got.
    std::vector<char> block(static_cast<std::size_t>(2 * blockFrames) * frameBytes);
    long long total = 0;
    for (std::size_t at = 0; at + frameBytes <= data.size();) {
        const int frames =
            static_cast<int>(std::min<std::size_t>(blockFrames, (data.size() - at) / frameBytes));
        std::memcpy(block.data(), data.data() + at, static_cast<std::size_t>(frames) * frameBytes);
        const int kept = std::clamp(static_cast<int>(module->modifySamples(
                                        module, block.data(), frames, bits, channels, rate)),
                                    0, 2 * blockFrames);
        std::printf("block %d %d\n", frames, kept);
        out.write(block.data(), static_cast<std::streamsize>(kept) * frameBytes);
        total += kept;
        at += static_cast<std::size_t>(frames) * frameBytes;
    }
    module->quit(module);
    std::printf("done %lld\n", total);
    return out ? 0 : 1;
}

struct DspConfigureScript {
    std::wstring title;
    int choice = 0;
    bool ok = true;
};
DspConfigureScript g_dspScript;

DWORD WINAPI DriveDspConfigure(void *) noexcept {
    HWND dialog = WaitFor([] {
        HWND w = FindWindowW(L"#32770", g_dspScript.title.c_str());
        return w && IsWindowVisible(w) ? w : nullptr;
    });
    if (!dialog)
        Fail("no dialog", 3);
    std::printf("dialog owner %s\n", GetWindow(dialog, GW_OWNER) == g_window ? "parent" : "other");
    std::vector<HWND> radios;
    for (HWND w = nullptr; (w = FindWindowExW(dialog, w, L"Button", nullptr));)
        if ((GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            radios.push_back(w);
    for (std::size_t i = 0; i < radios.size(); ++i) {
        wchar_t text[256] = {};
        GetWindowTextW(radios[i], text, 256);
        const bool checked = SendMessageW(radios[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
        const std::string label = "choice " + std::to_string(i) + " ";
        Print(label.c_str(), (std::wstring(text) + (checked ? L" checked" : L" -")).c_str());
    }
    if (g_dspScript.choice >= 0 && g_dspScript.choice < static_cast<int>(radios.size())) {
        HWND radio = radios[g_dspScript.choice];
        PostMessageW(radio, BM_CLICK, 0, 0);
        if (!WaitFor([radio] {
                return SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED ? radio : nullptr;
            }))
            Fail("the choice did not take", 3);
    }
    Click(dialog, g_dspScript.ok ? IDOK : IDCANCEL);
    if (!WaitFor([dialog] { return IsWindow(dialog) ? nullptr : GetDesktopWindow(); }))
        Fail("dialog did not close", 3);
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}

int DspConfigure(int argc, wchar_t **argv) {
    if (argc < 8)
        return 1;
    g_iniAnsi = ToAnsi(argv[4]);
    g_dspScript = {argv[5], _wtoi(argv[6]), !wcscmp(argv[7], L"ok")};
    HMODULE lib = LoadLibraryW(argv[2]);
    auto get = lib ? reinterpret_cast<VelmorDspGetHeader2Function>(
                         GetProcAddress(lib, VELMOR_DSP_EXPORT_NAME))
                   : nullptr;
    DspHeader *header = get ? get() : nullptr;
    DspModule *module = header ? header->getModule(_wtoi(argv[3])) : nullptr;
    if (!module || !module->configure)
        return 1;
    module->parentWindow = g_window;
    module->moduleHandle = lib;
    HANDLE driver = CreateThread(nullptr, 0, DriveDspConfigure, nullptr, 0, nullptr);
    if (!driver)
        return 1;
    // The player calls configure on its UI thread, the library loaded on its own.
    module->configure(module);
    const bool done = WaitForSingleObject(driver, 10000) == WAIT_OBJECT_0;
    CloseHandle(driver);
    return done ? 0 : 3;
}

int Vis(int argc, wchar_t **argv) {
    if (argc < 5)
        return 1;
    HMODULE lib = LoadLibraryW(argv[2]);
    auto get = lib ? reinterpret_cast<VelmorVisGetHeaderFunction>(
                         GetProcAddress(lib, VELMOR_VIS_EXPORT_NAME))
                   : nullptr;
    VisHeader *header = get ? get(g_window) : nullptr;
    VisModule *module = header ? header->getModule(_wtoi(argv[3])) : nullptr;
    if (!module) {
        std::printf("no module\n");
        return 2;
    }
    module->sampleRate = 44100;
    module->channels = 2;
    module->parentWindow = g_window;
    module->moduleHandle = lib;
    std::printf("fields latency %d delay %d spectrum %d waveform %d\n", module->latencyMs,
                module->delayMs, module->spectrumChannels, module->waveformChannels);
    const int init = module->init(module);
    std::printf("init %d\n", init);
    if (init != 0)
        return 0;
    const int frames = _wtoi(argv[4]);
    for (int n = 1; n <= frames; ++n) {
        std::printf("frame %d", n);
        for (int c = 0; c < 2; ++c) {
            unsigned sum = 0, waveSum = 0;
            const int peak = (n * 7 + c * 50) % 256; // one loud bin per frame and channel
            for (int i = 0; i < VELMOR_VIS_POINTS; ++i) {
                const auto s = static_cast<std::uint8_t>((i / 2 == peak) ? 250 : (i + n) % 100);
                const auto w = static_cast<std::int8_t>((i * 3 + n + c) % 256 - 128);
                module->spectrumData[c][i] = s;
                module->waveformData[c][i] = w;
                sum += s;
                waveSum += static_cast<std::uint8_t>(w);
            }
            std::printf(" s%d=%u peak%d=%d w%d=%u first%d=%d", c, sum, c, peak, c, waveSum, c,
                        module->waveformData[c][0]);
        }
        std::printf("\n");
        const int result = module->render(module);
        std::printf("render %d\n", result);
        if (result != 0)
            break;
    }
    module->quit(module);
    std::printf("quit\n");
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    InitializeCriticalSection(&g_captureLock);
    g_window = MakeWindow();
    if (argc < 2 || !g_window)
        return 1;
    if (!wcscmp(argv[1], L"play"))
        return Play(argc, argv);
    if (!wcscmp(argv[1], L"info"))
        return Info(argc, argv);
    if (!wcscmp(argv[1], L"write"))
        return Write(argc, argv);
    if (!wcscmp(argv[1], L"tag"))
        return Tag(argc, argv);
    if (!wcscmp(argv[1], L"read"))
        return Read(argc, argv);
    if (!wcscmp(argv[1], L"configure"))
        return Configure(argc, argv);
    if (!wcscmp(argv[1], L"dsp"))
        return Dsp(argc, argv);
    if (!wcscmp(argv[1], L"vis"))
        return Vis(argc, argv);
    if (!wcscmp(argv[1], L"dspconfigure"))
        return DspConfigure(argc, argv);
    return 1;
}
