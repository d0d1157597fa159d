// Environment lookups through the ANSI kernel and shell functions.
#include "platform/win32/EnvironmentWin32.h"

#include <windows.h>

#include <shlobj.h>

namespace velmor {
namespace {

class EnvironmentWin32 final : public Environment {
public:
    std::optional<std::string> Variable(std::string_view name) override {
        const std::string key(name);
        const DWORD needed = GetEnvironmentVariableA(key.c_str(), nullptr, 0);
        if (needed == 0)
            return std::nullopt;
        std::string value(needed, '\0');
        const DWORD got = GetEnvironmentVariableA(key.c_str(), value.data(), needed);
        if (got >= needed)
            return std::nullopt;
        value.resize(got);
        return value;
    }

    std::optional<std::string> ShellFolder(int csidl) override {
        LPITEMIDLIST list = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list)
            return std::nullopt;
        char path[MAX_PATH] = {};
        const BOOL ok = SHGetPathFromIDListA(list, path);
        CoTaskMemFree(list);
        if (!ok)
            return std::nullopt;
        return std::string(path);
    }
};

} // namespace

std::unique_ptr<Environment> MakeEnvironmentWin32() {
    return std::make_unique<EnvironmentWin32>();
}

} // namespace velmor
