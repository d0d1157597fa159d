// gen_lib.dll: a test general plug-in that plays the media library. At init it registers the
// named code "LibraryGetWnd" (twice, in two letter cases, logging both codes), makes a hidden
// window of its own and subclasses the main window to answer that code with it. Every request
// the window is sent (message 5120, the code in lParam) is logged, records behind pointers
// with their fields, and answered "answer.<code>=<value>" from the control file, else
// 1000 + wParam. Command 40379 to the main window shows the window (logged).
#include "TestPlugin.h"
#include "velmor/Velmor.h"

#include <cstdint>
#include <string>

using namespace velmor;
using namespace velmor::testplugin;

namespace {

constexpr UINT kRequestMessage = 1024 + 4096;
constexpr WPARAM kShowCommand = 40379;
constexpr LPARAM kRegisterName = 65536;
constexpr LPARAM kRate = 2306;

GeneralModule gModule;
WNDPROC gPrevious = nullptr;
HWND gMain = nullptr;
HWND gLibrary = nullptr;
LPARAM gCode = 0;

LRESULT CALLBACK LibraryProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRequestMessage)
        return DefWindowProcW(window, message, wParam, lParam);
    if (lParam == kRate && wParam >= 0x10000) {
        const auto *record = reinterpret_cast<const std::int32_t *>(wParam);
        Log("request %ld index %ld rating %ld", static_cast<long>(lParam),
            static_cast<long>(record[0]), static_cast<long>(record[1]));
    } else {
        Log("request %ld %lu", static_cast<long>(lParam), static_cast<unsigned long>(wParam));
    }
    const std::string key = "answer." + std::to_string(static_cast<long>(lParam));
    const std::string answer = Control(key.c_str());
    return answer.empty() ? static_cast<LRESULT>(1000 + wParam) : std::atol(answer.c_str());
}

LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER && gCode != 0 && lParam == gCode) {
        Log("asked window");
        return reinterpret_cast<LRESULT>(gLibrary);
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kShowCommand) {
        Log("show");
        ShowWindow(gLibrary, SW_SHOWNA);
        return 0;
    }
    return CallWindowProcW(gPrevious, window, message, wParam, lParam);
}

LPARAM Register(const char *name) {
    return SendMessageW(gMain, WM_USER, reinterpret_cast<WPARAM>(name), kRegisterName);
}

int32_t VELMOR_CDECL Init() {
    gMain = static_cast<HWND>(gModule.mainWindow);
    if (!gMain)
        return 1;
    gCode = Register("LibraryGetWnd");
    Log("registered %ld %ld", static_cast<long>(gCode),
        static_cast<long>(Register("librarygetwnd")));
    WNDCLASSW wc{};
    wc.lpfnWndProc = LibraryProcedure;
    wc.hInstance = OwnModule();
    wc.lpszClassName = L"VelmorTestLibrary";
    RegisterClassW(&wc);
    gLibrary = CreateWindowExW(WS_EX_TOOLWINDOW, L"VelmorTestLibrary", L"Library", WS_POPUP, 0, 0,
                               10, 10, nullptr, nullptr, OwnModule(), nullptr);
    gPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(gMain, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
    return 0;
}

void VELMOR_CDECL Configure() {}

void VELMOR_CDECL Quit() {
    if (gMain && IsWindow(gMain))
        SetWindowLongPtrW(gMain, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gPrevious));
    if (gLibrary)
        DestroyWindow(gLibrary);
    gLibrary = nullptr;
    Log("quit");
}

} // namespace

extern "C" GeneralModule *VELMOR_CDECL velmorGetGeneralPurposePlugin() {
    gModule.version = VELMOR_GENERAL_VERSION;
    gModule.description = "Test media library";
    gModule.init = Init;
    gModule.configure = Configure;
    gModule.quit = Quit;
    return &gModule;
}
