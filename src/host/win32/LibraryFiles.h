// Small Win32 helpers shared by the plug-in loaders: the library files of a directory, and
// telling whether an address lies inside a loaded library.
#pragma once

#include "platform/win32/FileSystemWin32.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmor {

// File names (without directory) matching pattern in dir, in the order the listing gives.
inline std::vector<std::wstring> ListLibraries(const std::wstring &dir, const wchar_t *pattern) {
    std::vector<std::wstring> names;
    for (const DirectoryEntry &entry :
         ListDirectoryWin32(U(dir), U(pattern)).value_or(std::vector<DirectoryEntry>{}))
        if (!entry.directory)
            names.push_back(W(entry.name));
    return names;
}

inline std::wstring JoinDir(const std::wstring &dir, const std::wstring &name) {
    if (dir.empty() || dir.back() == L'\\' || dir.back() == L'/')
        return dir + name;
    return dir + L'\\' + name;
}

// Whether address lies in the image of module (from its base to base + SizeOfImage).
inline bool AddressInModule(HMODULE module, std::uintptr_t address) {
    if (!module)
        return false;
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(module);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return false;
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return false;
    return address >= base && address - base < nt->OptionalHeader.SizeOfImage;
}

} // namespace velmor
