// Extended file information and file decoding over the input modules' optional exports: the
// bridge behind GetExtendedFileInfo / SetExtendedFileInfo / WriteExtendedFileInfo, and the
// decoder source of the "File Decode API" (extended-read exports, format conversion through the
// audio compression manager).
#pragma once

#include "host/ExtendedInfoBridge.h"
#include "services/FileDecodeApi.h"
#include "velmor/InputModule.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmor {

class ConfigStore;
class InputPluginHost;

// The module now playing and its path (null module while stopped).
struct NowPlaying {
    const InputModule *module = nullptr;
    std::u16string path;
};
using NowPlayingQuery = std::function<NowPlaying()>;

// Created on the UI thread once the input modules are loaded; inputs and config (which may be
// null: decoding by playing then leaves the settings alone) must outlive it. The information
// calls and Decoders() may be used from any thread. Buffers: chars UTF-16 units or bytes bytes,
// terminator included. Every result is 0 on failure.
class ExtendedInfoHost {
public:
    explicit ExtendedInfoHost(InputPluginHost &inputs, ConfigStore *config = nullptr);
    ~ExtendedInfoHost();
    ExtendedInfoHost(const ExtendedInfoHost &) = delete;
    ExtendedInfoHost &operator=(const ExtendedInfoHost &) = delete;

    // Playback tells who plays what; until set, nothing counts as playing.
    void SetNowPlayingQuery(NowPlayingQuery query);

    [[nodiscard]] int32_t GetExtendedFileInfo(std::u16string_view path, std::u16string_view field,
                                              char16_t *buffer, int32_t chars);
    [[nodiscard]] int32_t GetExtendedFileInfoAnsi(std::string_view path, std::string_view field,
                                                  char *buffer, int32_t bytes);
    [[nodiscard]] int32_t SetExtendedFileInfo(std::u16string_view path, std::u16string_view field,
                                              std::u16string_view value);
    [[nodiscard]] int32_t SetExtendedFileInfoAnsi(std::string_view path, std::string_view field,
                                                  std::string_view value);
    [[nodiscard]] int32_t WriteExtendedFileInfo();

    // The source to give the "File Decode API".
    [[nodiscard]] DecoderSource &Decoders();

    // Before a module's library is freed (uninstall, shutdown): the caches forget it.
    void ModuleUnloading(const InputModule &module);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace velmor
