// The sound path's part of the player's life: the analyser thread from start-up to the end of
// the run, the input modules' DSP and vis callbacks, the DSP and vis plug-in hosts and the
// message interface's vis exports (codes 800 and 801) while playback control exists, and the
// close request's stop of the vis plug-in and the DSP module. UI thread.
#pragma once

#include "core/win32/StartupParts.h"
#include "host/win32/FaultGuard.h"
#include "player/Player.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmor {

struct App;
class ConfigStore;

// What the part is built over (the App's, handed over by InstallAudioPart); everything named
// must outlive the part.
struct AudioContext {
    ConfigStore &config;
    std::u16string dspDir;
    std::u16string visDir;
    std::function<FaultPolicy()> faultPolicy;
    std::function<HWND()> mainWindow;
};

class AppAudio final : public AudioPart, private AudioPlugins {
public:
    explicit AppAudio(AudioContext context);
    ~AppAudio() override;
    AppAudio(const AppAudio &) = delete;
    AppAudio &operator=(const AppAudio &) = delete;

    // ---- AudioPart ----
    void StartAnalyzer() override;
    void StopAnalyzer() override;
    void BuildAnalyzerTables() override;
    // The vis plug-in stopped and the DSP module unloaded (playback has stopped).
    void StopChain() override;

    // Playback control starts over the plug-in hosts (the player and the main window exist):
    // the callbacks reach the player's chain and vis data, the playing module is linked, the
    // plug-in hosts are made and the analyser thread steps the player's analyser.
    void Attach(Player &player, PlayingModule &module);
    // The reverse, before playback control goes (decoding has stopped).
    void Detach();

    // Codes 800 and 801: the addresses of the export routines for wParam, 0 for other values
    // (and while playback control is absent).
    [[nodiscard]] static std::intptr_t VisExport(std::uintptr_t which);
    [[nodiscard]] static std::intptr_t LevelExport(std::uintptr_t which);

private:
    // ---- AudioPlugins ----
    void StartVis() override;
    void StopVis() override;
    bool VisRunning() override;
    void LoadDsp() override;
    bool DspLoaded() override;

    // The analyser thread, the callbacks' registration and the plug-in hosts.
    struct Parts;

    AudioContext context_;
    std::unique_ptr<Parts> parts_;
    Player *player_ = nullptr;
};

} // namespace velmor
