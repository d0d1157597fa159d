// The shell's libraries through their exports, each looked up once.
#include "base/win32/ShellLibrary.h"

namespace velmor {
namespace {

// Forwards shell calls to shell32.dll and shlwapi.dll through pointers found at run time. Each
// library has a struct whose construction loads it and fills in its pointers, and a function-local
// static that builds the struct on first use and keeps it. The wrappers fetch their pointer from
// there and return a failure value when it is null, which covers both a missing library and a
// missing export.
class Library {
public:
    explicit Library(const wchar_t *name) : module_(LoadLibraryW(name)) {}
    // Kept for the process: the shell may call back into what it loaded.
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    template <typename F> F Find(const char *name) const {
        // The test matters because the structs below run their lookups even when the load failed;
        // each then yields null.
        return module_ ? reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module_, name)))
                       : nullptr;
    }

private:
    HMODULE module_;
};

struct Shell32 {
    using DragQueryFileFunction = UINT(WINAPI *)(HDROP, UINT, LPWSTR, UINT);
    using DragFinishFunction = void(WINAPI *)(HDROP);
    using FolderLocationFunction = HRESULT(WINAPI *)(HWND, int, LPITEMIDLIST *);
    using PathFromIdListFunction = BOOL(WINAPI *)(LPCITEMIDLIST, LPSTR);
    using ExecuteFunction = HINSTANCE(WINAPI *)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    using NotifyIconFunction = BOOL(WINAPI *)(DWORD, PNOTIFYICONDATAW);

    // Has to stay the first member: members are initialised in order of declaration, and the
    // lookups below use it.
    Library library{L"shell32.dll"};
    DragQueryFileFunction dragQueryFile = library.Find<DragQueryFileFunction>("DragQueryFileW");
    DragFinishFunction dragFinish = library.Find<DragFinishFunction>("DragFinish");
    FolderLocationFunction folderLocation =
        library.Find<FolderLocationFunction>("SHGetSpecialFolderLocation");
    PathFromIdListFunction pathFromIdList =
        library.Find<PathFromIdListFunction>("SHGetPathFromIDListA");
    ExecuteFunction execute = library.Find<ExecuteFunction>("ShellExecuteW");
    NotifyIconFunction notifyIcon = library.Find<NotifyIconFunction>("Shell_NotifyIconW");
};

struct Shlwapi {
    using PathIsUrlFunction = BOOL(WINAPI *)(LPCWSTR);

    Library library{L"shlwapi.dll"};
    PathIsUrlFunction pathIsUrl = library.Find<PathIsUrlFunction>("PathIsURLW");
};

const Shell32 &TheShell() {
    static const Shell32 shell;
    return shell;
}

// Separate from TheShell, so that testing a path for a URL does not make this code load shell32.
const Shlwapi &TheShlwapi() {
    static const Shlwapi shlwapi;
    return shlwapi;
}

} // namespace

UINT ShellDragQueryFile(HDROP drop, UINT index, wchar_t *buffer, UINT chars) {
    const auto call = TheShell().dragQueryFile;
    return call ? call(drop, index, buffer, chars) : 0;
}

// Frees the drop's memory, so every ShellDragQueryFile on the same drop has to come before it.
void ShellDragFinish(HDROP drop) {
    if (const auto call = TheShell().dragFinish)
        call(drop);
}

HRESULT ShellSpecialFolderLocation(int folder, LPITEMIDLIST *list) {
    const auto call = TheShell().folderLocation;
    // On this fallback list is not written, so the caller must test the result before using it.
    return call ? call(nullptr, folder, list) : E_FAIL;
}

bool ShellPathFromIdList(LPCITEMIDLIST list, char *path) {
    const auto call = TheShell().pathFromIdList;
    return call && call(list, path) != FALSE;
}

bool ShellOpen(HWND owner, const wchar_t *verb, const wchar_t *file, int show) {
    const auto call = TheShell().execute;
    // ShellExecuteW returns a number dressed as an HINSTANCE, hence the cast before comparing: 2
    // (file not found) gives false, 42 gives true.
    return call && reinterpret_cast<INT_PTR>(call(owner, verb, file, nullptr, nullptr, show)) > 32;
}

bool ShellNotifyIcon(DWORD message, NOTIFYICONDATAW *data) {
    const auto call = TheShell().notifyIcon;
    return call && call(message, data) != FALSE;
}

bool ShellPathIsUrl(const wchar_t *path) {
    const auto call = TheShlwapi().pathIsUrl;
    return call && call(path) != FALSE;
}

} // namespace velmor
