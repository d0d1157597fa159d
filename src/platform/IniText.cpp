// Ini text values decoded and encoded by the file's `utf8` flag.
#include "platform/IniText.h"

#include "base/Product.h"
#include "base/Text.h"
#include "platform/CodePage.h"
#include "platform/ProfileFile.h"

namespace velmor {

bool IniFileIsUtf8(ProfileFile &ini) {
    return ini.ReadInt(kIniSection, "utf8", 0) != 0;
}

std::optional<std::u16string> ReadIniText(ProfileFile &ini, std::string_view key,
                                          std::size_t maxChars) {
    // A UTF-16 unit takes at most three UTF-8 bytes, so this byte cut falls beyond the character
    // cut below: maxChars 10 lets Read keep 39 bytes, while 9 units need at most 27.
    const auto raw = ini.Read(kIniSection, key, maxChars * 4);
    if (!raw)
        return std::nullopt;
    const std::u16string text = IniFileIsUtf8(ini) ? Utf8ToUtf16(*raw) : AnsiToWide(*raw);
    return std::u16string(CutUtf16(text, maxChars == 0 ? 0 : maxChars - 1));
}

bool WriteIniText(ProfileFile &ini, std::string_view key, std::optional<std::u16string_view> text) {
    if (!text)
        return ini.Write(kIniSection, key, nullptr);
    const std::string bytes = IniFileIsUtf8(ini) ? Utf16ToUtf8(*text) : WideToAnsi(*text);
    // An empty text still passes a non-null pointer, so it stores an empty value instead of
    // deleting the key.
    return ini.Write(kIniSection, key, bytes.c_str());
}

} // namespace velmor
