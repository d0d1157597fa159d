// A stand-in for a player that has hung: it owns the instance event and a main window of the
// class given on its command line, but its window never answers a WM_USER query.
// Usage: velmor_frozen_player.exe CLASSNAME
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

LRESULT CALLBACK FrozenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Longer than any test runs; the test terminates this process when it is done.
    if (message == WM_USER)
        Sleep(10 * 60 * 1000);
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main() {
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2)
        return 2;
    const std::wstring className = argv[1];
    LocalFree(argv);

    // The same name a first instance creates, so a new start sees a player as running.
    const std::wstring eventName = className + L"_5050_CLASS";
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    if (event == nullptr)
        return 3;

    WNDCLASSW wc{};
    wc.lpfnWndProc = FrozenProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className.c_str();
    if (RegisterClassW(&wc) == 0)
        return 4;
    HWND window = CreateWindowExW(0, className.c_str(), L"Velmor", WS_CAPTION | WS_SYSMENU, 0, 0, 0,
                                  0, nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr)
        return 5;

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    CloseHandle(event);
    return 0;
}
