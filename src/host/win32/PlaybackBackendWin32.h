// The playback controller's backend over the input and output plug-in hosts: chooses the module
// for a path, binds the configured output module into it and drives it. It is also the playing
// module as the audio chain, the analyser and the vis thread see it.
#pragma once

#include "base/ThreadSafety.h"
#include "playback/PlaybackController.h"
#include "playback/PlayingModule.h"
#include "velmor/InputModule.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class ConfigStore;
class InputPluginHost;
class OutputPluginHost;

// UI thread. The hosts and the configuration must outlive the backend; mainWindow gives the
// window over which a missing output module is reported (may return null).
class Win32PlaybackBackend final : public PlaybackBackend, public PlayingModule {
public:
    Win32PlaybackBackend(InputPluginHost &inputs, OutputPluginHost &outputs, ConfigStore &config,
                         std::function<HWND()> mainWindow);
    ~Win32PlaybackBackend() override;

    [[nodiscard]] PlaybackModule *Open(std::u16string_view path) override;
    [[nodiscard]] std::string AnsiPath(std::u16string_view path) override;

    // The module record a play started and the path it was given, until that module stops or
    // fails to start; a null module while none plays. Any thread: file information and decoding
    // are asked from other modules' threads.
    struct Playing {
        const InputModule *module = nullptr;
        std::u16string path;
    };
    [[nodiscard]] Playing NowPlaying() const;

    // ---- PlayingModule ----
    // The module's flags and its eqSet while one plays (decoding thread, UI thread).
    [[nodiscard]] bool HasCurrent() const override;
    [[nodiscard]] std::int32_t Flags() const override;
    void EqSet(const EqSettings &settings) override;
    // getOutputTime of the module that started, from any thread: the call waits out a play or
    // stop in progress, so it never reaches a module that is not playing.
    [[nodiscard]] std::optional<std::int32_t> OutputTimeNow() override;

private:
    class Driver;

    void SetPlaying(const InputModule *module, std::u16string_view path);

    InputPluginHost &inputs_;
    OutputPluginHost &outputs_;
    ConfigStore &config_;
    std::function<HWND()> mainWindow_;
    // One driver per module record, made on first use.
    std::vector<std::unique_ptr<Driver>> drivers_;
    mutable Mutex playingLock_;
    Playing playing_ VELMOR_GUARDED_BY(playingLock_);
    // Held around play and stop (UI thread) and around getOutputTime from other threads.
    Mutex moduleLock_;
    const InputModule *started_ VELMOR_GUARDED_BY(moduleLock_) = nullptr;
    std::atomic<const InputModule *> current_{nullptr};
};

} // namespace velmor
