// The Environment of the Windows program: process environment variables and shell folders.
#pragma once

#include "platform/Environment.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// Any thread. Values are ANSI, as the path expansion of paths.ini works in ANSI.
std::unique_ptr<Environment> MakeEnvironmentWin32();

// The one reading of the process environment, for the Win32 code that has no Environment at
// hand (the test seams of the dialogs, the ini writer and the plug-in hosts): the value as it
// is (UTF-16), an empty text when the variable is set but empty, nullopt when it is not set.
// Any thread.
std::optional<std::u16string> EnvironmentVariableWin32(std::u16string_view name);

} // namespace velmor
