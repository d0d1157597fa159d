// paths.ini: value expansion and the keys of section `Velmor`.
#include "core/PathsIni.h"

#include "base/Text.h"
#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/ProfileFile.h"

namespace velmor {
namespace {

// The longest expanded value is 1023 bytes, one less than the 1024-byte buffer size, and both the
// loop in ExpandValue and AppendBounded stop there.
constexpr std::size_t kResultMax = kPathsIniValueBytes - 1;

// Appends as much of text as still fits and drops the rest. The caller must keep out at or below
// kResultMax, because the unsigned subtraction would wrap otherwise; ExpandValue's loop condition
// sees to that. With 1000 bytes in out, room is 23, so a 260-byte path adds its first 23 bytes.
void AppendBounded(std::string &out, std::string_view text) {
    const std::size_t room = kResultMax - out.size();
    out.append(text.substr(0, room));
}

std::optional<std::string> ShellFolderOf(std::string_view digits, Environment &env) {
    // Nine digits at most keep the number at or below 999999999, which fits a 32-bit int, so the
    // multiplication below cannot overflow. "{}" is turned away here as well.
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return env.ShellFolder(number);
}

// One body for byte and UTF-16 text: dir is a view that only shrinks, and the copy is made once at
// the end.
template <typename String, typename View> String TrimDirectoryImpl(View dir) {
    const auto isBlank = [](auto c) { return c == ' ' || c == '\t'; };
    const auto trimRight = [&](View &v) {
        while (!v.empty() && isBlank(v.back()))
            v.remove_suffix(1);
    };
    while (!dir.empty() && isBlank(dir.front()))
        dir.remove_prefix(1);
    trimRight(dir);
    if (!dir.empty() && dir.back() == '\\')
        dir.remove_suffix(1);
    trimRight(dir);
    return String(dir);
}

std::optional<std::string> ReadExpanded(ProfileFile &ini, std::string_view key, Environment &env) {
    const auto raw = ini.Read(kPathsIniSection, key, kPathsIniValueBytes);
    if (!raw)
        return std::nullopt;
    std::string value = ExpandValue(*raw, env);
    if (value.empty())
        return std::nullopt;
    return value;
}

// Trimming can empty a value that ReadExpanded let through, such as a lone backslash, so the
// directory keys are tested again to keep an empty text from replacing the default.
std::optional<std::u16string> NonEmpty(std::u16string text) {
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<std::string> NonEmpty(std::string text) {
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace

std::string ExpandValue(std::string_view value, Environment &env) {
    std::string out;
    std::size_t pos = 0;
    while (pos < value.size() && out.size() < kResultMax) {
        const char c = value[pos];
        // The sign that must end the name, or zero when c opens nothing.
        const char close = c == '%' ? '%' : c == '{' ? '}' : '\0';
        const std::size_t end = close ? value.find(close, pos + 1) : std::string_view::npos;
        if (!close || end == std::string_view::npos) {
            // Plain text, or an opening sign that is never closed: copied as it stands.
            out.push_back(c);
            ++pos;
            continue;
        }
        // Only the name is cut; pos later moves past the whole original text up to the closing
        // sign, so the cut-off part is not copied to the result.
        const std::string_view name =
            value.substr(pos + 1, end - pos - 1).substr(0, kExpandNameMax);
        std::optional<std::string> replacement;
        if (close == '%') {
            // "%%" has an empty name and so expands to nothing; it is not an escape for a percent
            // sign.
            if (!name.empty())
                replacement = env.Variable(name);
        } else {
            replacement = ShellFolderOf(name, env);
        }
        // The substituted text goes straight to out and is not scanned again, so a '%' or '{'
        // inside a variable's value stays literal and expansion cannot recurse.
        if (replacement)
            AppendBounded(out, std::string_view(*replacement).substr(0, kExpandNameMax));
        pos = end + 1;
    }
    return out;
}

std::string TrimDirectory(std::string_view dir) {
    return TrimDirectoryImpl<std::string>(dir);
}

std::u16string TrimDirectory(std::u16string_view dir) {
    return TrimDirectoryImpl<std::u16string>(dir);
}

PathsIniValues ReadPathsIni(ProfileFile &pathsIni, Environment &env) {
    PathsIniValues values;
    if (auto v = ReadExpanded(pathsIni, "inidir", env))
        values.iniDir = NonEmpty(TrimDirectory(*v));
    // Converted before trimming, so that the backslash test sees whole characters: in a
    // double-byte code page such as 932 the second byte of a character can have the value of '\'.
    if (auto v = ReadExpanded(pathsIni, "m3udir", env))
        values.m3uDir = NonEmpty(TrimDirectory(AnsiToWide(*v)));
    if (auto v = ReadExpanded(pathsIni, "m3ubase", env))
        values.m3uBase = AnsiToWide(*v);
    if (auto v = ReadExpanded(pathsIni, "inifile", env))
        values.iniFile = std::move(v);
    if (auto v = ReadExpanded(pathsIni, "class", env))
        values.className = std::u16string(CutUtf16(AnsiToWide(*v), 63));
    if (auto v = ReadExpanded(pathsIni, "cwd", env))
        values.cwd = std::u16string(CutUtf16(AnsiToWide(*v), 259));
    return values;
}

} // namespace velmor
