// Playback control's settings over the configuration store: each PlaybackSetting is one key.
#pragma once

#include "config/ConfigStore.h"
#include "playback/PlaybackController.h"

namespace velmor {

// Any thread that the store allows (Int/SetInt). config must outlive the object.
class ConfigPlaybackSettings final : public PlaybackSettings {
public:
    // Only the reference is kept: no value is cached, so each Get and Set goes straight to the
    // store.
    explicit ConfigPlaybackSettings(ConfigStore &config) : config_(config) {}
    [[nodiscard]] int Get(PlaybackSetting setting) override { return config_.Int(KeyOf(setting)); }
    void Set(PlaybackSetting setting, int value) override { config_.SetInt(KeyOf(setting), value); }

    // Get and Set both go through this mapping, so a setting is read from the key it was written
    // to. A new setting needs a case here, or it would share the volume's key.
    [[nodiscard]] static constexpr Key KeyOf(PlaybackSetting setting) {
        switch (setting) {
        case PlaybackSetting::Volume:
            return Key::volume;
        case PlaybackSetting::Pan:
            return Key::pan;
        case PlaybackSetting::AnalyzerMode:
            return Key::sa;
        case PlaybackSetting::AutoloadEqualizer:
            return Key::autoload_eq;
        case PlaybackSetting::AutoexecVis:
            return Key::visplugin_autoexec;
        case PlaybackSetting::Advance:
            return Key::pladv;
        case PlaybackSetting::Shuffle:
            return Key::shuffle;
        case PlaybackSetting::Repeat:
            return Key::repeat;
        case PlaybackSetting::NumberInCaption:
            return Key::dotasknum;
        }
        // Reached only by a value that no case names; it gives the function a result on every
        // path.
        return Key::volume;
    }

private:
    ConfigStore &config_;
};

} // namespace velmor
