// Process environment lookups used by path expansion.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

class Environment {
public:
    virtual ~Environment() = default;
    // Value of an environment variable (ANSI), or nullopt when undefined.
    virtual std::optional<std::string> Variable(std::string_view name) = 0;
    // Path of a shell folder by its CSIDL number (ANSI), or nullopt when unknown.
    virtual std::optional<std::string> ShellFolder(int csidl) = 0;
};

} // namespace velmor
