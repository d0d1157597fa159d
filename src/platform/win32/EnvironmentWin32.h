// The Environment of the Windows program: process environment variables and shell folders.
#pragma once

#include "platform/Environment.h"

#include <memory>

namespace velmor {

// Any thread. Values are ANSI, as the path expansion of paths.ini works in ANSI.
std::unique_ptr<Environment> MakeEnvironmentWin32();

} // namespace velmor
