// Module choice with the per-extension caches, and the UTF-16/ANSI conversions of the bridge.
#include "host/ExtendedInfoBridge.h"

#include "platform/CodePage.h"
#include "host/InputMatch.h"

#include <algorithm>
#include <vector>

namespace velmor {
namespace {

// Answers get, set and write requests for a file's information fields by finding an input module
// with a usable export and calling it in the character form it offers. Gets and sets both go
// through Resolve but keep separate caches, because the module that reads an extension need not be
// the one that writes it. Write takes no path: it uses the module left in the set cache, so it has
// to follow a set. The caches are read and changed only under the recursive lock.
constexpr unsigned kGetExports = kInfoGetWide | kInfoGetAnsi;
constexpr unsigned kSetExports = kInfoSetWide | kInfoSetAnsi;

// Returns an empty string when there is no extension, which Resolve never treats as a cache hit.
// Case is kept, so "MP3" after "mp3" only costs a new search.
std::u16string CacheExtension(std::u16string_view path) {
    std::u16string extension = MatchExtension(path).value_or(std::u16string());
    if (extension.size() > kInfoExtensionChars)
        extension.resize(kInfoExtensionChars);
    return extension;
}

// Copies text into a buffer of capacity units, cut and terminated.
template <class Char>
void CopyTerminated(std::basic_string_view<Char> text, Char *buffer, int32_t capacity) {
    // capacity must be at least 1, or the subtraction would wrap to a huge size; the callers
    // reject smaller buffers. With capacity 4, "title" becomes "tit" and the terminator.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = Char{};
}

// Stops at size when no terminator is found, so a module that filled the whole buffer causes no
// read past its end.
template <class Char> std::basic_string_view<Char> Terminated(const Char *buffer, int32_t size) {
    const Char *end = std::find(buffer, buffer + size, Char{});
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

} // namespace

// Tries the cache, then walks the modules that take path until one has an export in wanted, and
// last, for gets, the playing module. A valid cache entry with a null module is a remembered miss:
// the walk is not repeated for that extension.
InfoModule ExtendedInfoBridge::Resolve(Cache &cache, std::u16string_view path, unsigned wanted,
                                       bool fallBack) {
    const std::u16string extension = CacheExtension(path);
    if (cache.valid && !extension.empty() && extension == cache.extension) {
        // A module whose library went away no longer counts.
        if (cache.module == nullptr || (port_.Exports(cache.module) & wanted) != 0) {
            // Even after a remembered miss a get asks for the playing module, because that answer
            // depends on the path and not on the extension.
            if (cache.module != nullptr || !fallBack)
                return cache.module;
            InfoModule playing = port_.PlayingModule(path);
            return playing && (port_.Exports(playing) & wanted) ? playing : nullptr;
        }
    }
    // Stored before the walk, so a walk that finds nothing leaves the miss behind.
    cache = Cache{true, extension, nullptr};
    for (int cursor = 0;;) {
        InfoModule module = port_.FindModule(path, &cursor);
        if (module == nullptr || cursor < 0)
            break;
        if (port_.Exports(module) & wanted) {
            cache.module = module;
            return module;
        }
        // FindModule left cursor on the module just rejected; without the step it would return the
        // same one forever.
        ++cursor;
    }
    if (fallBack) {
        InfoModule playing = port_.PlayingModule(path);
        if (playing && (port_.Exports(playing) & wanted)) {
            cache.valid = false; // the playing module is no answer for other files
            return playing;
        }
    }
    return nullptr;
}

int32_t ExtendedInfoBridge::GetWide(std::u16string_view path, std::u16string_view field,
                                    char16_t *buffer, int32_t chars) {
    if (buffer == nullptr || chars <= 0)
        return 0;
    RecursiveLock guard(lock_);
    // Cleared first, so the caller reads an empty text when no module is found.
    buffer[0] = u'\0';
    InfoModule module = Resolve(get_, path, kGetExports, true);
    if (module == nullptr)
        return 0;
    const std::string ansiField = WideToAnsi(field);
    int32_t known = 0;
    if (port_.Exports(module) & kInfoGetWide) {
        // A string_view need not be terminated, so the module gets a copy that is.
        const std::u16string widePath(path);
        known = port_.GetWide(module, widePath.c_str(), ansiField.c_str(), buffer, chars);
        buffer[chars - 1] = u'\0';
        return known;
    }
    // Zero-filled, so a module that writes nothing yields an empty text.
    std::vector<char> bytes(static_cast<std::size_t>(chars), '\0');
    known =
        port_.GetAnsi(module, port_.AnsiPath(path).c_str(), ansiField.c_str(), bytes.data(), chars);
    const std::u16string text = AnsiToWide(Terminated(bytes.data(), chars));
    CopyTerminated<char16_t>(text, buffer, chars);
    return known;
}

int32_t ExtendedInfoBridge::GetAnsi(std::string_view path, std::string_view field, char *buffer,
                                    int32_t bytes) {
    if (buffer == nullptr || bytes <= 0)
        return 0;
    RecursiveLock guard(lock_);
    buffer[0] = '\0';
    // Resolve works on UTF-16 paths, so the conversion is needed even when the module takes ANSI.
    const std::u16string widePath = AnsiToWide(path);
    InfoModule module = Resolve(get_, widePath, kGetExports, true);
    if (module == nullptr)
        return 0;
    const std::string ansiField(field);
    int32_t known = 0;
    if (port_.Exports(module) & kInfoGetAnsi) {
        const std::string ansiPath(path);
        known = port_.GetAnsi(module, ansiPath.c_str(), ansiField.c_str(), buffer, bytes);
        buffer[bytes - 1] = '\0';
        return known;
    }
    std::vector<char16_t> wide(static_cast<std::size_t>(bytes), u'\0');
    known = port_.GetWide(module, widePath.c_str(), ansiField.c_str(), wide.data(), bytes);
    const std::string text = WideToAnsi(Terminated(wide.data(), bytes));
    // Cut by bytes here, since in a double-byte code page the converted text can be longer than
    // the units read.
    CopyTerminated<char>(text, buffer, bytes);
    return known;
}

int32_t ExtendedInfoBridge::SetWide(std::u16string_view path, std::u16string_view field,
                                    std::u16string_view value) {
    RecursiveLock guard(lock_);
    // No fall back to the playing module for sets. Resolve also records the module in set_, where
    // Write looks for it.
    InfoModule module = Resolve(set_, path, kSetExports, false);
    if (module == nullptr)
        return 0;
    const std::string ansiField = WideToAnsi(field);
    if (port_.Exports(module) & kInfoSetWide) {
        const std::u16string widePath(path);
        const std::u16string wideValue(value);
        return port_.SetWide(module, widePath.c_str(), ansiField.c_str(), wideValue.c_str());
    }
    return port_.SetAnsi(module, port_.AnsiPath(path).c_str(), ansiField.c_str(),
                         WideToAnsi(value).c_str());
}

int32_t ExtendedInfoBridge::SetAnsi(std::string_view path, std::string_view field,
                                    std::string_view value) {
    RecursiveLock guard(lock_);
    const std::u16string widePath = AnsiToWide(path);
    InfoModule module = Resolve(set_, widePath, kSetExports, false);
    if (module == nullptr)
        return 0;
    const std::string ansiField(field);
    if (port_.Exports(module) & kInfoSetAnsi) {
        const std::string ansiPath(path);
        const std::string ansiValue(value);
        return port_.SetAnsi(module, ansiPath.c_str(), ansiField.c_str(), ansiValue.c_str());
    }
    return port_.SetWide(module, widePath.c_str(), ansiField.c_str(), AnsiToWide(value).c_str());
}

int32_t ExtendedInfoBridge::Write() {
    RecursiveLock guard(lock_);
    // The exports are asked for again because the library may have gone since the set. A set on a
    // file of another extension can move set_ to another module or to none, so write before
    // switching files.
    if (!set_.valid || set_.module == nullptr || !(port_.Exports(set_.module) & kInfoWrite))
        return 0;
    return port_.Write(set_.module);
}

void ExtendedInfoBridge::Forget(InfoModule module) {
    RecursiveLock guard(lock_);
    // The whole entry is reset, not just its pointer: a valid entry with a null module would read
    // as "no module for this extension".
    for (Cache *cache : {&get_, &set_})
        if (cache->module == module)
            *cache = Cache{};
}

// Unlike Forget with a module, this also drops remembered misses, so the next request searches
// again.
void ExtendedInfoBridge::ForgetAll() {
    RecursiveLock guard(lock_);
    get_ = Cache{};
    set_ = Cache{};
}

} // namespace velmor
