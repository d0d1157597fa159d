// Times one start of a window program from the launch: until its main window answers WM_USER
// code 0, until that window is shown with nothing left to paint (its own paint done), until a
// pixel of it is on the screen (differs from what the screen showed there before the launch),
// and how long it takes to end after WM_CLOSE. Prints
// "answered_ms=A painted_ms=P shown_ms=S close_ms=C" (P and S are "none" when they did not
// happen within the paint time-out). Run inside the Wine rig by bench/startup_bench.sh.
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

std::wstring Quoted(const std::wstring &text) {
    return L"\"" + text + L"\"";
}

// A 32-bit copy of a rectangle of the screen, read through one blit.
class ScreenCopy {
public:
    ScreenCopy(HDC screen, const RECT &area)
        : left_(area.left), top_(area.top), width_(area.right - area.left),
          height_(area.bottom - area.top) {
        if (width_ <= 0 || height_ <= 0)
            return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits_),
                                   nullptr, 0);
        if (dc_ == nullptr || bitmap_ == nullptr)
            return;
        old_ = SelectObject(dc_, bitmap_);
        valid_ = BitBlt(dc_, 0, 0, width_, height_, screen, left_, top_, SRCCOPY) != 0;
        GdiFlush();
    }
    ~ScreenCopy() {
        if (old_ != nullptr)
            SelectObject(dc_, old_);
        if (bitmap_ != nullptr)
            DeleteObject(bitmap_);
        if (dc_ != nullptr)
            DeleteDC(dc_);
    }
    ScreenCopy(const ScreenCopy &) = delete;
    ScreenCopy &operator=(const ScreenCopy &) = delete;

    // True when some pixel of this copy inside `area` differs from `before` there.
    [[nodiscard]] bool DiffersFrom(const ScreenCopy &before) const {
        if (!valid_ || !before.valid_)
            return false;
        for (int y = top_; y < top_ + height_; ++y) {
            if (y < before.top_ || y >= before.top_ + before.height_)
                continue;
            for (int x = left_; x < left_ + width_; ++x) {
                if (x < before.left_ || x >= before.left_ + before.width_)
                    continue;
                if ((Pixel(x, y) & 0xFFFFFF) != (before.Pixel(x, y) & 0xFFFFFF))
                    return true;
            }
        }
        return false;
    }

private:
    [[nodiscard]] DWORD Pixel(int x, int y) const {
        return bits_[static_cast<size_t>(y - top_) * static_cast<size_t>(width_) +
                     static_cast<size_t>(x - left_)];
    }

    int left_, top_, width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    DWORD *bits_ = nullptr;
    bool valid_ = false;
};

} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 3) {
        std::fputs("usage: StartupProbe.exe EXE CLASS [PAINT_TIMEOUT_MS [ARGUMENTS...]]\n", stderr);
        return 2;
    }
    const std::wstring exe = argv[1];
    const wchar_t *className = argv[2];
    const DWORD paintTimeoutMs =
        argc > 3 ? static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) : 2000;
    std::wstring commandLine = Quoted(exe);
    for (int i = 4; i < argc; ++i)
        commandLine += L" " + std::wstring(argv[i]);
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);

    // The screen before the launch, to tell when the window's pixels reach it.
    HDC screen = GetDC(nullptr);
    const RECT desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                       GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    const ScreenCopy before(screen, desktop);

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

    // Painted: shown, and no update region left. Shown: painted, and a pixel of the window on
    // the screen differs from the screen before the launch.
    double paintedMs = -1;
    double shownMs = -1;
    const double paintDeadline = answeredMs + paintTimeoutMs;
    while (clock.Ms() < paintDeadline) {
        if (IsWindowVisible(search.found) && !GetUpdateRect(search.found, nullptr, FALSE)) {
            if (paintedMs < 0)
                paintedMs = clock.Ms();
            RECT area{};
            if (GetWindowRect(search.found, &area) &&
                ScreenCopy(screen, area).DiffersFrom(before)) {
                shownMs = clock.Ms();
                break;
            }
        }
        Sleep(1);
    }
    ReleaseDC(nullptr, screen);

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
    char shown[32] = "none";
    if (shownMs >= 0)
        std::snprintf(shown, sizeof(shown), "%.1f", shownMs);
    std::printf("answered_ms=%.1f painted_ms=%s shown_ms=%s close_ms=%.1f\n", answeredMs, painted,
                shown, ended ? closeMs : -1.0);
    return ended ? 0 : 1;
}
