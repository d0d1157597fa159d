// Times one start of a window program from the launch: until its main window answers WM_USER
// code 0, until that window is shown with nothing left to paint, and how long it takes to end
// after WM_CLOSE. Prints "answered_ms=A painted_ms=P close_ms=C" (P is "none" when the window
// was not shown within the paint time-out). Run inside the Wine rig by bench/startup_bench.sh.
//   StartupProbe.exe EXE CLASS [PAINT_TIMEOUT_MS [ARGUMENTS...]]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD kStartTimeoutMs = 30000;

class Clock {
public:
    Clock() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    [[nodiscard]] double Ms() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start_.QuadPart) * 1000.0 /
               static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_{};
    LARGE_INTEGER start_{};
};

struct Search {
    const wchar_t *className;
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindOwnWindow(HWND window, LPARAM parameter) noexcept {
    auto *search = reinterpret_cast<Search *>(parameter);
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid && std::wcscmp(name, search->className) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring Quoted(const std::wstring &text) { return L"\"" + text + L"\""; }

} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 3) {
        std::fputs("usage: StartupProbe.exe EXE CLASS [PAINT_TIMEOUT_MS [ARGUMENTS...]]\n", stderr);
        return 2;
    }
    const std::wstring exe = argv[1];
    const wchar_t *className = argv[2];
    const DWORD paintTimeoutMs = argc > 3 ? static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10))
                                          : 2000;
    std::wstring commandLine = Quoted(exe);
    for (int i = 4; i < argc; ++i)
        commandLine += L" " + std::wstring(argv[i]);
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const Clock clock;
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        std::fprintf(stderr, "cannot start the program (%lu)\n", GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);

    // Answered: the window exists and its thread runs the message loop.
    Search search{className, process.dwProcessId, nullptr};
    double answeredMs = -1;
    while (clock.Ms() < kStartTimeoutMs) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
            break;
        search.found = nullptr;
        EnumWindows(FindOwnWindow, reinterpret_cast<LPARAM>(&search));
        DWORD_PTR answer = 0;
        if (search.found != nullptr &&
            SendMessageTimeoutW(search.found, WM_USER, 0, 0, SMTO_NORMAL, 1000, &answer) != 0) {
            answeredMs = clock.Ms();
            break;
        }
        Sleep(1);
    }
    if (answeredMs < 0) {
        std::fputs("the program's window never answered\n", stderr);
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        return 1;
    }

    // Painted: shown, and no update region left.
    double paintedMs = -1;
    const double paintDeadline = answeredMs + paintTimeoutMs;
    while (clock.Ms() < paintDeadline) {
        if (IsWindowVisible(search.found) && !GetUpdateRect(search.found, nullptr, FALSE)) {
            paintedMs = clock.Ms();
            break;
        }
        Sleep(1);
    }

    const double closeStart = clock.Ms();
    PostMessageW(search.found, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process.hProcess, kStartTimeoutMs) == WAIT_OBJECT_0;
    const double closeMs = clock.Ms() - closeStart;
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);

    char painted[32] = "none";
    if (paintedMs >= 0)
        std::snprintf(painted, sizeof(painted), "%.1f", paintedMs);
    std::printf("answered_ms=%.1f painted_ms=%s close_ms=%.1f\n", answeredMs, painted,
                ended ? closeMs : -1.0);
    return ended ? 0 : 1;
}
