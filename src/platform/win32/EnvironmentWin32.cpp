// Environment lookups through the ANSI kernel and shell functions.
#include "platform/win32/EnvironmentWin32.h"

#include "base/win32/Handles.h"
#include "base/win32/ShellLibrary.h"
#include "platform/CodePage.h"
#include "platform/win32/WideText.h"

#include <windows.h>

namespace velmor {
namespace {

// Looks up process variables and shell folders for code that works in ANSI. Variable widens the
// name, reads through EnvironmentVariableWin32 and narrows the value, while ShellFolder gets ANSI
// text from the shell directly.
class EnvironmentWin32 final : public Environment {
public:
    std::optional<std::string> Variable(std::string_view name) override {
        // An empty variable counts as none, for the path expansion as for the system.
        const auto value = EnvironmentVariableWin32(AnsiToWide(name));
        if (!value || value->empty())
            return std::nullopt;
        return WideToAnsi(*value);
    }

    std::optional<std::string> ShellFolder(int csidl) override {
        LPITEMIDLIST raw = nullptr;
        if (FAILED(ShellSpecialFolderLocation(csidl, &raw)) || !raw)
            return std::nullopt;
        // The shell allocates the list and leaves freeing it to the caller, so it is owned before
        // the next call can fail.
        const CoTaskMemory<ITEMIDLIST> list(raw);
        char path[MAX_PATH] = {};
        if (!ShellPathFromIdList(list.get(), path))
            return std::nullopt;
        return std::string(path);
    }
};

} // namespace

std::unique_ptr<Environment> MakeEnvironmentWin32() {
    return std::make_unique<EnvironmentWin32>();
}

std::optional<std::u16string> EnvironmentVariableWin32(std::u16string_view name) {
    const std::wstring key = W(name);
    // A result of 0 is judged by the last error, so a stale code from an earlier call must not
    // remain.
    SetLastError(ERROR_SUCCESS);
    const DWORD needed = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (needed == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return std::nullopt;
        return std::u16string(); // set, but empty
    }
    std::wstring value(needed, L'\0');
    const DWORD got = GetEnvironmentVariableW(key.c_str(), value.data(), needed);
    // The first length counts the closing zero, the second does not: "abc" gives 4, then 3. A
    // larger result means the value grew in between.
    if (got >= needed)
        return std::nullopt;
    value.resize(got);
    return U(value);
}

} // namespace velmor
