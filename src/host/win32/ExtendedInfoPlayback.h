// Decoding by playing: for modules without extended-read exports, the module plays the file into
// the host's own output sink and the samples are handed to the reader instead of a device.
#pragma once

#include "services/FileDecodeApi.h"
#include "velmor/InputModule.h"

#include <memory>
#include <string_view>

namespace velmor {

class ConfigStore;
class InputPluginHost;

// The identity number the sink keeps (it is never bound by `outname`).
inline constexpr int32_t kDecodeSinkIdentity = 14000;

// Plays path with module into the sink and returns the reader of its samples; *delivered and
// *length (bytes, -1 unknown) describe them. Null with request.result set when it cannot run:
// VELMOR_DECODE_NOT_PLAYABLE for a module that writes no output itself, OPEN_FAILED when play
// fails, the sink is not opened within 5 s, or another decode by playing is running (there is one
// sink). While it runs the module's `output` is the sink, its end-of-track message goes to the
// reader and the settings bits, mono, surround and replay gain are set for the request; closing
// the reader stops the module and restores all of them. config may be null.
[[nodiscard]] std::unique_ptr<PcmReader> OpenByPlaying(InputPluginHost &inputs, ConfigStore *config,
                                                       InputModule &module,
                                                       std::u16string_view path,
                                                       VelmorDecodeRequest &request,
                                                       PcmFormat *delivered, int32_t *length);

} // namespace velmor
