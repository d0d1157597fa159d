// paths.ini beside the program: where the ini file, the playlists and the instance key live,
// with %VARIABLE% and {folder number} expansion of each value.
#pragma once

#include "base/Product.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

class Environment;
class ProfileFile;

inline constexpr std::string_view kPathsIniFileName = "paths.ini";
inline constexpr std::string_view kPathsIniSection = kIniSection;
// Every value is read into, and expanded within, a buffer of this many bytes.
inline constexpr std::size_t kPathsIniValueBytes = 1024;
// Longest variable name or folder number collected, and longest value substituted.
inline constexpr std::size_t kExpandNameMax = 260;

// Expands value left to right: "%NAME%" becomes the environment variable's value, "{n}" the path
// of shell folder number n; everything else is copied. An undefined variable, an unknown folder
// or a folder "number" that is not decimal expands to nothing. A '%' or '{' without its closing
// sign is copied literally with the rest of the text. Names and substituted values are cut at
// 260 bytes, and the result at kPathsIniValueBytes - 1 bytes: it never grows past the buffer.
std::string ExpandValue(std::string_view value, Environment &env);

// The keys of section `Velmor`, expanded; a missing key, or one that expands to nothing, is
// nullopt so that the default applies. Bytes are ANSI; wide values are converted with the ANSI
// code page.
struct PathsIniValues {
    std::optional<std::string> iniDir;       // `inidir`, blanks and trailing '\' removed
    std::optional<std::u16string> m3uDir;    // `m3udir`, blanks and trailing '\' removed
    std::optional<std::u16string> m3uBase;   // `m3ubase`
    std::optional<std::string> iniFile;      // `inifile`
    std::optional<std::u16string> className; // `class`, at most 63 characters
    std::optional<std::u16string> cwd;       // `cwd`, at most 259 characters
};

// pathsIni is paths.ini in the program directory (a missing file reads as empty).
PathsIniValues ReadPathsIni(ProfileFile &pathsIni, Environment &env);

// Blanks (spaces, tabs) removed from both ends, then one trailing backslash, then trailing
// blanks again.
std::string TrimDirectory(std::string_view dir);
std::u16string TrimDirectory(std::u16string_view dir);

} // namespace velmor
