// Times one start of the player with a long default list, from the launch: until its main
// window answers WM_USER code 0, the longest time the window then takes to answer while the
// list loads (code 124, the entry count, asked over and over), until the count reaches the
// expected number, the process's memory at that moment, and the time from WM_CLOSE until the
// process has ended. With MODE "change" one entry is added before the close, so the close
// writes the list files again ("keep" leaves the list as it was read). Prints one line of
// name=value figures. Run inside the Wine rig by bench/playlist_bench.sh.
//   ListLoadProbe.exe EXE CLASS EXPECTED_COUNT START_TIMEOUT_MS MODE [ARGUMENTS...]
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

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

constexpr LPARAM kCountCode = 124;
constexpr ULONG_PTR kAddFileWide = 1100;
// A ping that takes longer than this counts as a hang and ends the run.
constexpr UINT kPingTimeoutMs = 30000;

} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 6) {
        std::fputs("usage: ListLoadProbe.exe EXE CLASS EXPECTED_COUNT START_TIMEOUT_MS keep|change "
                   "[ARGS...]\n",
                   stderr);
        return 2;
    }
    const std::wstring exe = argv[1];
    const wchar_t *className = argv[2];
    const long expected = std::wcstol(argv[3], nullptr, 10);
    const double startTimeoutMs = std::wcstod(argv[4], nullptr);
    const bool change = std::wcscmp(argv[5], L"change") == 0;
    std::wstring commandLine = L"\"" + exe + L"\"";
    for (int i = 6; i < argc; ++i)
        commandLine += L" " + std::wstring(argv[i]);
    const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);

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
    const auto fail = [&](const char *why) {
        std::fprintf(stderr, "%s\n", why);
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        return 1;
    };

    // Answered: the window exists and its thread runs the message loop.
    Search search{className, process.dwProcessId, nullptr};
    double answeredMs = -1;
    while (clock.Ms() < startTimeoutMs) {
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
    if (answeredMs < 0)
        return fail("the player's window never answered");

    // While the list loads: every answer's delay is a stretch the UI thread was busy.
    double fullMs = -1;
    double maxBlockMs = 0;
    long pings = 0;
    long count = -1;
    while (clock.Ms() < startTimeoutMs) {
        const double before = clock.Ms();
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(search.found, WM_USER, 0, kCountCode, SMTO_NORMAL, kPingTimeoutMs,
                                &answer) == 0)
            return fail("the player stopped answering while the list loaded");
        const double after = clock.Ms();
        maxBlockMs = std::max(maxBlockMs, after - before);
        ++pings;
        count = static_cast<long>(answer);
        if (count >= expected) {
            fullMs = after;
            break;
        }
        Sleep(2);
    }
    if (fullMs < 0) {
        std::fprintf(stderr, "the count stayed at %ld of %ld\n", count, expected);
        return fail("the list did not load in time");
    }

    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(process.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&memory),
                         sizeof(memory));

    if (change) {
        static const wchar_t kAdded[] = L"D:\\Music\\one more.mp3";
        COPYDATASTRUCT data{kAddFileWide, sizeof kAdded, const_cast<wchar_t *>(kAdded)};
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(search.found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                SMTO_NORMAL, kPingTimeoutMs, &answer) == 0 ||
            answer != 1)
            return fail("the player took no further entry");
    }

    const double closeStart = clock.Ms();
    PostMessageW(search.found, WM_CLOSE, 0, 0);
    const bool ended =
        WaitForSingleObject(process.hProcess, static_cast<DWORD>(startTimeoutMs)) == WAIT_OBJECT_0;
    const double closeMs = clock.Ms() - closeStart;
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);

    std::printf("answered_ms=%.1f full_ms=%.1f max_block_ms=%.1f pings=%ld count=%ld "
                "peak_ws_kb=%lu ws_kb=%lu peak_private_kb=%lu private_kb=%lu close_ms=%.1f\n",
                answeredMs, fullMs, maxBlockMs, pings, count,
                static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024),
                static_cast<unsigned long>(memory.WorkingSetSize / 1024),
                static_cast<unsigned long>(memory.PeakPagefileUsage / 1024),
                static_cast<unsigned long>(memory.PrivateUsage / 1024), ended ? closeMs : -1.0);
    return ended ? 0 : 1;
}
