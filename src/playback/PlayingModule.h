// The input module now playing, as the audio chain, the analyser, the vis thread and the
// message interface's vis exports see it. The plug-in host's playback backend implements it.
#pragma once

#include "playback/AudioChain.h"

#include <cstdint>
#include <optional>

namespace velmor {

class PlayingModule : public AudioChainInput {
public:
    // The module's output time in ms, or none while no module plays. Any thread: the call
    // never overlaps the module's play or stop.
    [[nodiscard]] virtual std::optional<std::int32_t> OutputTimeNow() = 0;

protected:
    ~PlayingModule() = default;
};

} // namespace velmor
