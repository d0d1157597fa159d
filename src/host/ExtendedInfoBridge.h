// The extended file information bridge: routes "field of file" requests to the input module that
// owns the file, remembering the last module per extension, and converts between the UTF-16 and
// ANSI forms when a module offers only the other one.
#pragma once

#include "base/ThreadSafety.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmor {

// A module as the port names it; null is "no module". Opaque to the bridge.
using InfoModule = const void *;

// Optional exports of a module's library.
enum InfoExport : unsigned {
    kInfoGetWide = 1,
    kInfoGetAnsi = 2,
    kInfoSetWide = 4,
    kInfoSetAnsi = 8,
    kInfoWrite = 16,
};

// The bridge's view of the input modules. Called only under the bridge lock, from any thread.
// Texts handed to the module calls are terminated; field names are ANSI.
class InfoModulePort {
public:
    virtual ~InfoModulePort() = default;
    // The first module from *cursor on that takes path (claim, then extension); *cursor is set
    // to its index, or -1 with null when none does.
    virtual InfoModule FindModule(std::u16string_view path, int *cursor) = 0;
    // The module now playing when path is the file it plays, else null.
    virtual InfoModule PlayingModule(std::u16string_view path) = 0;
    // The InfoExport bits of the module's library; 0 once the library is gone.
    virtual unsigned Exports(InfoModule module) = 0;
    virtual int32_t GetWide(InfoModule module, const char16_t *path, const char *field,
                            char16_t *buffer, int32_t chars) = 0;
    virtual int32_t GetAnsi(InfoModule module, const char *path, const char *field, char *buffer,
                            int32_t bytes) = 0;
    virtual int32_t SetWide(InfoModule module, const char16_t *path, const char *field,
                            const char16_t *value) = 0;
    virtual int32_t SetAnsi(InfoModule module, const char *path, const char *field,
                            const char *value) = 0;
    virtual int32_t Write(InfoModule module) = 0;
    // The path as ANSI modules take it.
    virtual std::string AnsiPath(std::u16string_view path) = 0;
};

// The extension the caches compare: the matching extension, at most this many characters.
inline constexpr std::size_t kInfoExtensionChars = 15;

// Any thread; every call into a module is made under one lock (re-entrant, so a module that
// asks the bridge again from inside its export does not deadlock). port must outlive the
// bridge. Buffers: `chars` UTF-16 units or `bytes` bytes, the terminator included; a result
// always ends inside the buffer. Failure is 0 (no module, no export, unknown field).
class ExtendedInfoBridge {
public:
    explicit ExtendedInfoBridge(InfoModulePort &port) : port_(port) {}
    ExtendedInfoBridge(const ExtendedInfoBridge &) = delete;
    ExtendedInfoBridge &operator=(const ExtendedInfoBridge &) = delete;

    [[nodiscard]] int32_t GetWide(std::u16string_view path, std::u16string_view field,
                                  char16_t *buffer, int32_t chars);
    [[nodiscard]] int32_t GetAnsi(std::string_view path, std::string_view field, char *buffer,
                                  int32_t bytes);
    // Staged in the module; WriteExtendedFileInfo commits.
    [[nodiscard]] int32_t SetWide(std::u16string_view path, std::u16string_view field,
                                  std::u16string_view value);
    [[nodiscard]] int32_t SetAnsi(std::string_view path, std::string_view field,
                                  std::string_view value);
    // The write export of the module the last set went to; 0 when there is none.
    [[nodiscard]] int32_t Write();

    // Drops both caches when they name module (its library is going away).
    void Forget(InfoModule module);
    void ForgetAll();

private:
    struct Cache {
        bool valid = false;
        std::u16string extension;
        InfoModule module = nullptr;
    };

    // The module for path under the get (fallBack) or set rules; null when none has exports of
    // wanted.
    InfoModule Resolve(Cache &cache, std::u16string_view path, unsigned wanted, bool fallBack)
        VELMOR_REQUIRES(lock_);

    InfoModulePort &port_;
    RecursiveMutex lock_;
    Cache get_ VELMOR_GUARDED_BY(lock_);
    Cache set_ VELMOR_GUARDED_BY(lock_);
};

} // namespace velmor
