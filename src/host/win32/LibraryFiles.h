// Small Win32 helpers shared by the output, general and component loaders: listing a
// directory by pattern, and telling whether an address lies inside a loaded library.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmor {

// File names (without directory) matching pattern in dir, in the order the listing gives.
inline std::vector<std::wstring> ListLibraries(const std::wstring &dir, const wchar_t *pattern) {
    std::vector<std::wstring> names;
    std::wstring spec = dir;
    if (!spec.empty() && spec.back() != L'\\' && spec.back() != L'/')
        spec += L'\\';
    spec += pattern;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(spec.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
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
