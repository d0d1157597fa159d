// The in-process test general plug-in: subclasses the main window and logs every message-
// interface code it sees (WM_USER with wParam, WM_COPYDATA data codes), answers codes as the
// control file says ("answer.<code>=<value>", e.g. answer.3010=0 vetoes a close), and runs
// checks inside the player's process on kProbeCode ("probe=<name>[:<argument>]"; the result is
// logged and returned; "formattitle" and "formattitlew" send the title requests 297/298,
// "swallowtitle" sends 297 and answers it itself).
// "drop:<path>|<path>" drops files on the main window as the shell does.
// "subclass=0" leaves the window alone, "subclass_first=1" subclasses before init can fail,
// "keep_subclass=1" stays subclassed after quit. Every WM_COMMAND is logged ("command <id>
// <code>", and the player's own numbers in WM_SYSCOMMAND "syscommand <id>"); "swallow_commands=1"
// keeps them from the player.
// Variants: VELMOR_TEST_BAD_VERSION, VELMOR_TEST_NULL_RECORD, VELMOR_TEST_NO_EXPORT.
#include "TestPlugin.h"
#include "velmor/Velmor.h"

#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

using namespace velmor;
using namespace velmor::testplugin;

namespace {

// The WM_USER code on which the probe named by the control file runs; the player has no
// code of this number.
constexpr LPARAM kProbeCode = 0x7E57;

GeneralModule gModule;
WNDPROC gPrevious = nullptr;
HWND gSubclassed = nullptr;

LRESULT CALLBACK Subclass(HWND, UINT, WPARAM, LPARAM);

// ---- probes: each answers one question about the player's process ----
struct Probe {
    const char *name;
    LRESULT (*run)(const std::string &argument);
};

LRESULT ProbePing(const std::string &) {
    return 1;
}
// 1 while a library of that file name is loaded in the player.
LRESULT ProbeLoaded(const std::string &name) {
    return GetModuleHandleA(name.c_str()) ? 1 : 0;
}
// 1 while this plug-in's procedure is the main window's.
LRESULT ProbeSubclassing(const std::string &) {
    return gSubclassed &&
           GetWindowLongPtrW(gSubclassed, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Subclass);
}

// 1 while the player's UI thread sees the virtual key (a decimal number) held.
LRESULT ProbeKeyState(const std::string &key) {
    return (GetKeyState(std::atoi(key.c_str())) & 0x8000) != 0 ? 1 : 0;
}

// Code 1100 with a record {wide path, wide title, length} of this process, sent from the
// player's UI thread (where plug-ins call from) or from a thread of our own; the answer.
struct WideEntryRecord {
    const wchar_t *file;
    const wchar_t *title;
    int32_t length;
};
LRESULT SendEntryRecord(const std::string &path) {
    static std::wstring file, title = L"Probe title";
    file.assign(path.begin(), path.end());
    static WideEntryRecord record;
    record = {file.c_str(), title.c_str(), 42};
    return SendMessageW(gSubclassed, WM_USER, reinterpret_cast<WPARAM>(&record), 1100);
}
LRESULT ProbeAddRecord(const std::string &path) {
    return SendEntryRecord(path);
}
struct RecordJob {
    std::string path;
    LRESULT answer = -1;
};
DWORD WINAPI SendRecordThread(void *p) {
    auto *job = static_cast<RecordJob *>(p);
    job->answer = SendEntryRecord(job->path);
    return 0;
}
LRESULT ProbeAddRecordFromThread(const std::string &path) {
    RecordJob job{path};
    HANDLE thread = CreateThread(nullptr, 0, &SendRecordThread, &job, 0, nullptr);
    if (!thread)
        return -1;
    // The send needs this thread's window procedure: let sent messages in until it is done.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 5000, QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    CloseHandle(thread);
    return job.answer;
}

// Codes 297 and 298 with a request of this process, sent from the player's UI thread; the
// argument is "<format>|<file>" (an empty format asks for the player's own). The output is
// logged ("formatted <UTF-8 text>") and its length returned. The wide form also hands in a
// value function that knows only "album".
struct TitleArgument {
    std::string format, file;
};
TitleArgument SplitTitleArgument(const std::string &argument) {
    const std::size_t bar = argument.find('|');
    if (bar == std::string::npos)
        return {argument, ""};
    return {argument.substr(0, bar), argument.substr(bar + 1)};
}
std::wstring Widen(const std::string &utf8) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}
std::string Utf8(const wchar_t *text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}
LRESULT ProbeFormatTitle(const std::string &argument) {
    const TitleArgument parts = SplitTitleArgument(argument);
    static char output[512];
    std::memset(output, 'x', sizeof output);
    VelmorTitleRequestA request{};
    request.format = parts.format.empty() ? nullptr : parts.format.c_str();
    request.fileOrUser = parts.file.c_str();
    request.output = output;
    request.outputSize = sizeof output;
    SendMessageW(gSubclassed, WM_USER, reinterpret_cast<WPARAM>(&request), 297);
    output[sizeof output - 1] = 0;
    Log("formatted %s", output);
    return static_cast<LRESULT>(std::strlen(output));
}
// "swallowtitle:<format>|<file>": code 297 sent as formattitle does, but this plug-in's own
// procedure answers it without passing it on, as a plug-in may. Returns the request's address,
// so that a test can post a copy of the message. "titleoutput" answers 1 once anything has been
// written to that request's output.
bool gSwallowNext = false;
char gSwallowedOutput[512];
VelmorTitleRequestA gSwallowedRequest;
LRESULT ProbeSwallowTitle(const std::string &argument) {
    static TitleArgument parts;
    parts = SplitTitleArgument(argument);
    std::memset(gSwallowedOutput, 'x', sizeof gSwallowedOutput);
    gSwallowedRequest = {};
    gSwallowedRequest.format = parts.format.empty() ? nullptr : parts.format.c_str();
    gSwallowedRequest.fileOrUser = parts.file.c_str();
    gSwallowedRequest.output = gSwallowedOutput;
    gSwallowedRequest.outputSize = sizeof gSwallowedOutput;
    gSwallowNext = true;
    SendMessageW(gSubclassed, WM_USER, reinterpret_cast<WPARAM>(&gSwallowedRequest), 297);
    return reinterpret_cast<LRESULT>(&gSwallowedRequest);
}
LRESULT ProbeTitleOutput(const std::string &) {
    return gSwallowedOutput[0] != 'x' ? 1 : 0;
}

int gReleased = 0;
VelmorWideChar *VELMOR_CDECL AlbumOnly(const VelmorWideChar *field, void *) {
    static wchar_t album[] = L"Probe album";
    return std::wcscmp(reinterpret_cast<const wchar_t *>(field), L"album") == 0
               ? reinterpret_cast<VelmorWideChar *>(album)
               : nullptr;
}
void VELMOR_CDECL CountRelease(VelmorWideChar *, void *) {
    ++gReleased;
}
LRESULT ProbeFormatTitleWide(const std::string &argument) {
    const TitleArgument parts = SplitTitleArgument(argument);
    const std::wstring format = Widen(parts.format), file = Widen(parts.file);
    static wchar_t output[512];
    std::wmemset(output, L'x', std::size(output));
    VelmorTitleRequestW request{};
    request.file = reinterpret_cast<const VelmorWideChar *>(file.c_str());
    request.useExtendedInfo = 1;
    request.format =
        format.empty() ? nullptr : reinterpret_cast<const VelmorWideChar *>(format.c_str());
    request.output = reinterpret_cast<VelmorWideChar *>(output);
    request.outputSize = static_cast<int32_t>(std::size(output));
    request.value = AlbumOnly;
    request.release = CountRelease;
    gReleased = 0;
    SendMessageW(gSubclassed, WM_USER, reinterpret_cast<WPARAM>(&request), 298);
    output[std::size(output) - 1] = 0;
    Log("formatted %s (released %d)", Utf8(output).c_str(), gReleased);
    return static_cast<LRESULT>(std::wcslen(output));
}

// Codes 800 and 801: the export routines, called here in the player's process. With the
// argument 1 the export mode is switched on first (both halves of every frame). Logs
// "visexport peak=<band> max=<value> scope=<sum of |points|> level=<l0>,<l1> same=<0|1>
// others=<answers of 800/3 and 801/1>" and returns the largest band value.
LRESULT ProbeVisExport(const std::string &argument) {
    const auto data = reinterpret_cast<VelmorVisDataFunction>(
        SendMessageW(gSubclassed, WM_USER, 0, 800));
    const auto mode = reinterpret_cast<VelmorVisExportFunction>(
        SendMessageW(gSubclassed, WM_USER, 1, 800));
    const auto fill = reinterpret_cast<VelmorVisFillFunction>(
        SendMessageW(gSubclassed, WM_USER, 2, 800));
    const auto level = reinterpret_cast<VelmorLevelFunction>(
        SendMessageW(gSubclassed, WM_USER, 0, 801));
    const LRESULT others =
        SendMessageW(gSubclassed, WM_USER, 3, 800) | SendMessageW(gSubclassed, WM_USER, 1, 801);
    if (!data || !mode || !fill || !level)
        return -1;
    if (argument == "1")
        mode(1);
    const uint8_t *frame = data();
    int peak = 0, max = 0, scope = 0;
    for (int i = 0; i < 75; ++i) {
        if (frame[i] > max) {
            max = frame[i];
            peak = i;
        }
        scope += std::abs(static_cast<int8_t>(frame[75 + i]));
    }
    uint8_t copy[VELMOR_VIS_FRAME_BYTES];
    fill(copy);
    // Two calls a moment apart give the same frame unless a new one was stored in between.
    const bool same = std::memcmp(copy, frame, 75) == 0;
    Log("visexport peak=%d max=%d scope=%d level=%d,%d same=%d others=%ld", peak, max, scope,
        level(0), level(1), same ? 1 : 0, static_cast<long>(others));
    return max;
}

// WM_DROPFILES with the '|'-separated paths (UTF-8), as the shell drops files: a DROPFILES
// block the receiver frees with DragFinish.
LRESULT ProbeDrop(const std::string &argument) {
    std::wstring list = Widen(argument);
    for (wchar_t &c : list)
        if (c == L'|')
            c = L'\0';
    list.append(2, L'\0');
    const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    if (!memory)
        return -1;
    auto *drop = static_cast<DROPFILES *>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(drop + 1, list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return SendMessageW(gSubclassed, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

constexpr Probe kProbes[] = {
    {"ping", ProbePing},
    {"loaded", ProbeLoaded},
    {"subclassing", ProbeSubclassing},
    {"keystate", ProbeKeyState},
    {"addrecord", ProbeAddRecord},
    {"addrecord_thread", ProbeAddRecordFromThread},
    {"formattitle", ProbeFormatTitle},
    {"formattitlew", ProbeFormatTitleWide},
    {"swallowtitle", ProbeSwallowTitle},
    {"titleoutput", ProbeTitleOutput},
    {"visexport", ProbeVisExport},
    {"drop", ProbeDrop},
};

LRESULT RunProbe() {
    const std::string text = Control("probe");
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const std::string argument = colon == std::string::npos ? "" : text.substr(colon + 1);
    for (const Probe &probe : kProbes) {
        if (name == probe.name) {
            const LRESULT result = probe.run(argument);
            Log("probe %s -> %ld", text.c_str(), static_cast<long>(result));
            return result;
        }
    }
    Log("probe %s -> unknown", text.c_str());
    return -1;
}

LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        Log("ipc %ld %ld", static_cast<long>(lParam), static_cast<long>(wParam));
        if (lParam == kProbeCode)
            return RunProbe();
        if (gSwallowNext) {
            gSwallowNext = false;
            Log("swallowed %ld", static_cast<long>(lParam));
            return 0;
        }
        const std::string key = "answer." + std::to_string(static_cast<long>(lParam));
        const std::string answer = Control(key.c_str());
        if (!answer.empty()) {
            Log("answered %ld %s", static_cast<long>(lParam), answer.c_str());
            return std::atol(answer.c_str());
        }
    } else if (message == WM_COMMAND) {
        Log("command %u %u", static_cast<unsigned>(LOWORD(wParam)),
            static_cast<unsigned>(HIWORD(wParam)));
        // Tests of the key bindings see the commands without their effects.
        if (ControlInt("swallow_commands", 0) != 0)
            return 0;
    } else if (message == WM_SYSCOMMAND && wParam < 0xF000) {
        // An accelerator whose command is also an item of the window menu arrives this way.
        Log("syscommand %u", static_cast<unsigned>(LOWORD(wParam)));
        if (ControlInt("swallow_commands", 0) != 0)
            return 0;
    } else if (message == WM_COPYDATA) {
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
        if (data)
            Log("copydata %lu %lu", static_cast<unsigned long>(data->dwData),
                static_cast<unsigned long>(data->cbData));
    }
    return CallWindowProcW(gPrevious, window, message, wParam, lParam);
}

void SubclassMainWindow() {
    if (gSubclassed || !gModule.mainWindow)
        return;
    gSubclassed = static_cast<HWND>(gModule.mainWindow);
    gPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(gSubclassed, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
    Log("subclassed");
}

// "subclass_first=1" subclasses before the fault and refusal checks, as a careless plug-in
// would: the host must then keep the library even though init failed.
int32_t VELMOR_CDECL Init() {
    Log("init main=%d module=%d", gModule.mainWindow != nullptr,
        gModule.moduleHandle == OwnModule());
    if (ControlInt("subclass_first", 0) != 0)
        SubclassMainWindow();
    MaybeFault("init");
    const int result = ControlInt("init_result", 0);
    if (result != 0) {
        Log("init refusing %d", result);
        return result;
    }
    if (ControlInt("subclass", 1) != 0)
        SubclassMainWindow();
    return 0;
}

void VELMOR_CDECL Configure() {
    Log("configure");
    MaybeFault("configure");
}

void VELMOR_CDECL Quit() {
    Log("quit");
    MaybeFault("quit");
    if (gSubclassed && ControlInt("keep_subclass", 0) == 0 && IsWindow(gSubclassed))
        SetWindowLongPtrW(gSubclassed, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gPrevious));
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void *) {
    if (reason == DLL_PROCESS_DETACH)
        Log("detach");
    return TRUE;
}

#ifdef VELMOR_TEST_NO_EXPORT
#define VELMOR_TEST_EXPORT velmorGetGeneralPurposePluginMissing
#else
#define VELMOR_TEST_EXPORT velmorGetGeneralPurposePlugin
#endif

extern "C" GeneralModule *VELMOR_CDECL VELMOR_TEST_EXPORT() {
    Log("get");
#ifdef VELMOR_TEST_BAD_VERSION
    gModule.version = VELMOR_GENERAL_VERSION + 1;
#else
    gModule.version = VELMOR_GENERAL_VERSION;
#endif
    gModule.description = "Test general plug-in";
    gModule.init = Init;
    gModule.configure = Configure;
    gModule.quit = Quit;
#ifdef VELMOR_TEST_NULL_RECORD
    return nullptr;
#else
    return &gModule;
#endif
}
