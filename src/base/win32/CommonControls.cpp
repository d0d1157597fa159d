// The common controls' library through its exports, looked up once.
#include "base/win32/CommonControls.h"

namespace velmor {
namespace {

// Reaches four functions of comctl32.dll through pointers found at run time. The first call to a
// wrapper below builds the one static instance in Library(), which loads the module, looks up the
// exports and registers the classes; later calls reuse it, and a failed load is not tried again. A
// pointer that was not found stays null, and each wrapper tests its own before use.
struct CommonControlsLibrary {
    using InitFunction = void(WINAPI *)();
    using SubclassFunction = BOOL(WINAPI *)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
    using RemoveFunction = BOOL(WINAPI *)(HWND, SUBCLASSPROC, UINT_PTR);
    using DefProcFunction = LRESULT(WINAPI *)(HWND, UINT, WPARAM, LPARAM);

    CommonControlsLibrary() : module(LoadLibraryW(L"comctl32.dll")) {
        if (!module)
            return;
        init = Find<InitFunction>("InitCommonControls");
        subclass = Find<SubclassFunction>("SetWindowSubclass");
        remove = Find<RemoveFunction>("RemoveWindowSubclass");
        defProc = Find<DefProcFunction>("DefSubclassProc");
        if (init)
            init();
    }
    // Kept for the process: windows of its classes may live until the end.
    CommonControlsLibrary(const CommonControlsLibrary &) = delete;
    CommonControlsLibrary &operator=(const CommonControlsLibrary &) = delete;

    // Does not test module, so the constructor returns before any lookup when the load failed. F
    // must match the export's real signature, as the casts check nothing.
    template <typename F> F Find(const char *name) const {
        return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
    }

    HMODULE module;
    InitFunction init = nullptr;
    SubclassFunction subclass = nullptr;
    RemoveFunction remove = nullptr;
    DefProcFunction defProc = nullptr;
};

const CommonControlsLibrary &Library() {
    // The language runs this initialisation once, and threads arriving meanwhile wait for it to
    // finish.
    static const CommonControlsLibrary library;
    return library;
}

} // namespace

bool EnsureCommonControls() {
    return Library().init != nullptr;
}

bool SubclassControl(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
    const CommonControlsLibrary &library = Library();
    return library.subclass && library.subclass(window, proc, id, data) != FALSE;
}

void UnsubclassControl(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
    if (const CommonControlsLibrary &library = Library(); library.remove)
        library.remove(window, proc, id);
}

LRESULT DefaultSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const CommonControlsLibrary &library = Library();
    // Without the export the message still gets the system's default handling, though no other
    // subclass procedure sees it.
    return library.defProc ? library.defProc(window, message, wParam, lParam)
                           : DefWindowProcW(window, message, wParam, lParam);
}

} // namespace velmor
