// The start-up benchmark's baseline: the least a Win32 window program does before it answers
// and shows a painted window (register a class, create, show, paint, run the loop). Answers
// WM_USER code 0 as the player does, closes on WM_CLOSE. With --hidden the window is never
// shown, like a player whose windows are hidden.
//   BareWindow.exe [--hidden] [CLASS]
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

constexpr LRESULT kVersionAnswer = 0x5050;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
    case WM_USER:
        return lParam == 0 ? kVersionAnswer : 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    std::wstring arguments = commandLine != nullptr ? commandLine : L"";
    constexpr std::wstring_view kHidden = L"--hidden";
    const bool hidden = arguments.rfind(kHidden, 0) == 0;
    if (hidden)
        arguments.erase(0, arguments.find_first_not_of(L' ', kHidden.size()));
    const std::wstring className = arguments.empty() ? L"VelmorBare" : arguments;
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = className.c_str();
    if (RegisterClassW(&wc) == 0)
        return 1;
    // The player's main window size, at the player's default place.
    HWND window = CreateWindowExW(0, className.c_str(), L"Velmor", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX,
                                  16, 16, 275, 116, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    if (!hidden)
        ShowWindow(window, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
