// The shell's library and its path helpers (shell32, shlwapi), loaded when first needed rather
// than imported: no start needs them before the main window shows, and under Wine loading them
// costs a good part of a start. Each call behaves as the library's own; when the library cannot
// be loaded, it fails as the comment says. Any thread.
#pragma once

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

namespace velmor {

// DragQueryFileW; 0 without the library.
UINT ShellDragQueryFile(HDROP drop, UINT index, wchar_t *buffer, UINT chars);
// DragFinish; without the library the drop's memory is left (nothing else could free it).
void ShellDragFinish(HDROP drop);
// SHGetSpecialFolderLocation; E_FAIL without the library.
HRESULT ShellSpecialFolderLocation(int folder, LPITEMIDLIST *list);
// SHGetPathFromIDListA into MAX_PATH bytes; false without the library.
bool ShellPathFromIdList(LPCITEMIDLIST list, char *path);
// ShellExecuteW with no parameters and no folder; true when the shell started it (its result
// above 32).
bool ShellOpen(HWND owner, const wchar_t *verb, const wchar_t *file, int show);
// Shell_NotifyIconW; false without the library.
bool ShellNotifyIcon(DWORD message, NOTIFYICONDATAW *data);
// PathIsURLW; false without the library.
bool ShellPathIsUrl(const wchar_t *path);

} // namespace velmor
