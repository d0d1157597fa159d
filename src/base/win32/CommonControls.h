// The common controls' library, loaded when first needed rather than imported: no start needs
// it before the main window shows, and under Wine loading it costs a good part of a start. The
// version is the one the program's manifest names. Any thread.
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace velmor {

// Loads the library and registers its window classes, once; false when it cannot be loaded.
// Call it before creating a window of one of its classes (tool tips, track bars, list views).
bool EnsureCommonControls();

// The library's subclassing calls; they load it first. Subclass fails when it cannot.
bool SubclassControl(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data);
void UnsubclassControl(HWND window, SUBCLASSPROC proc, UINT_PTR id);
// Only from inside a SUBCLASSPROC, so the library is loaded.
LRESULT DefaultSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace velmor
