// The sound path's part of start-up and shutdown, and the vis export routines.
#include "core/win32/AudioStartup.h"

#include "base/CallbackSlot.h"
#include "config/ConfigStore.h"
#include "platform/CodePage.h"
#include "host/win32/DspPlugins.h"
#include "host/win32/InputCallbacks.h"
#include "host/win32/VisPlugins.h"
#include "playback/VisTransform.h"
#include "playback/win32/AnalyzerThread.h"
#include "velmor/VisModule.h"

#include <algorithm>
#include <optional>

namespace velmor {
namespace {

// The routines of codes 800/801 are plain C functions without context: they reach the player's
// sound path through this slot while playback control exists.
CallbackSlot<PlayerAudio> &Exports() {
    static CallbackSlot<PlayerAudio> slot;
    return slot;
}
// What routine 0 points to; its callers read it after the call (the next call overwrites it).
std::uint8_t g_exportedFrame[VELMOR_VIS_FRAME_BYTES];

static_assert(VELMOR_VIS_FRAME_BYTES == kAnalyzerFrameBytes);

void FillFrame(std::uint8_t *frame) {
    std::fill(frame, frame + kAnalyzerFrameBytes, std::uint8_t{0});
    Exports().With([&](PlayerAudio &audio) { audio.ExportFrame(frame); });
}

const std::uint8_t *VELMOR_CDECL ExportedFrame() noexcept {
    FillFrame(g_exportedFrame);
    return g_exportedFrame;
}

void VELMOR_CDECL ExportedMode(std::int32_t on) noexcept {
    Exports().With([&](PlayerAudio &audio) { audio.SetExportMode(on != 0); });
}

void VELMOR_CDECL ExportedFill(std::uint8_t *frame) noexcept {
    if (frame)
        FillFrame(frame);
}

std::int32_t VELMOR_CDECL ExportedLevel(std::int32_t channel) noexcept {
    return Exports().With(-1, [&](PlayerAudio &audio) { return audio.Level(channel); });
}

constexpr VelmorVisDataFunction kFrameRoutine = ExportedFrame;
constexpr VelmorVisExportFunction kModeRoutine = ExportedMode;
constexpr VelmorVisFillFunction kFillRoutine = ExportedFill;
constexpr VelmorLevelFunction kLevelRoutine = ExportedLevel;

template <typename F> std::intptr_t Address(F f) {
    return reinterpret_cast<std::intptr_t>(reinterpret_cast<void *>(f));
}

} // namespace

std::intptr_t AppAudio::VisExport(std::uintptr_t which) {
    switch (which) {
    case 0:
        return Address(kFrameRoutine);
    case 1:
        return Address(kModeRoutine);
    case 2:
        return Address(kFillRoutine);
    default:
        return 0;
    }
}

std::intptr_t AppAudio::LevelExport(std::uintptr_t which) {
    return which == 0 ? Address(kLevelRoutine) : 0;
}

struct AppAudio::Parts {
    AnalyzerThread analyzer;
    std::optional<AudioChainInstallation> chainCallbacks;
    std::optional<VisDataInstallation> visCallbacks;
    std::optional<CallbackSlot<PlayerAudio>::Installation> exports;
    std::unique_ptr<DspPluginHost> dsp;
    std::unique_ptr<VisPluginHost> vis;
};

AppAudio::AppAudio(AudioContext context)
    : context_(std::move(context)), parts_(std::make_unique<Parts>()) {}

AppAudio::~AppAudio() {
    Detach();
    parts_->analyzer.Stop();
}

void AppAudio::StartAnalyzer() {
    (void)parts_->analyzer.Start();
}

void AppAudio::StopAnalyzer() {
    parts_->analyzer.Attach(nullptr);
    parts_->analyzer.Stop();
}

void AppAudio::BuildAnalyzerTables() {
    (void)GetVisTables();
}

void AppAudio::StopChain() {
    if (player_)
        player_->Audio().SetAnalyzerMode(0);
    if (parts_->vis)
        parts_->vis->Stop();
    if (parts_->dsp)
        parts_->dsp->Unload();
}

void AppAudio::Attach(Player &player, PlayingModule &module) {
    if (player_)
        return;
    player_ = &player;
    PlayerAudio &audio = player.Audio();
    parts_->dsp = std::make_unique<DspPluginHost>(
        DspHostContext{audio.Chain(), context_.faultPolicy, context_.mainWindow});
    parts_->vis = std::make_unique<VisPluginHost>(VisHostContext{
        context_.config,
        audio.Vis(),
        context_.visDir,
        context_.faultPolicy,
        context_.mainWindow,
        [&audio] { return audio.OutputTimeNow(); },
        [&audio] { return audio.PlayState(); },
        [&audio](int mode) { audio.SetAnalyzerMode(mode); },
    });
    parts_->chainCallbacks = InstallAudioChain(audio.Chain());
    parts_->visCallbacks = InstallVisData(audio.Vis());
    audio.SetPlayingModule(&module);
    audio.SetPlugins(this);
    parts_->exports = Exports().TryInstall(audio);
    parts_->analyzer.Attach(&audio.TheAnalyzer());
    // The configured DSP module loads with the main window, so the first block of the first
    // playback already passes through it.
    LoadDsp();
}

void AppAudio::Detach() {
    if (!player_)
        return;
    PlayerAudio &audio = player_->Audio();
    parts_->analyzer.Attach(nullptr);
    parts_->exports.reset();
    StopChain();
    // Waits out a callback still inside the chain or the vis data.
    parts_->chainCallbacks.reset();
    parts_->visCallbacks.reset();
    audio.SetPlugins(nullptr);
    audio.SetPlayingModule(nullptr);
    parts_->vis.reset();
    parts_->dsp.reset();
    player_ = nullptr;
}

void AppAudio::StartVis() {
    if (parts_->vis)
        parts_->vis->Start();
}

void AppAudio::StopVis() {
    if (parts_->vis)
        parts_->vis->Stop();
}

bool AppAudio::VisRunning() {
    // Read from the analyser thread too: the host exists while the player is attached, and the
    // analyser is detached first.
    return parts_->vis && parts_->vis->Running();
}

void AppAudio::LoadDsp() {
    if (parts_->dsp)
        (void)parts_->dsp->Load(context_.dspDir,
                                AnsiToWide(context_.config.Str(Key::dspplugin_name)),
                                context_.config.Int(Key::dspplugin_num));
}

bool AppAudio::DspLoaded() {
    return parts_->dsp && parts_->dsp->Loaded();
}

} // namespace velmor
