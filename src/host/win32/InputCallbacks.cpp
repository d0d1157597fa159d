// The host callbacks of the input modules: plain C-convention functions. setInfo forwards to
// the stream-information sink, the others to the audio chain and the vis data; without them the
// data is dropped with the answer of a host whose consumer is absent.
#include "host/win32/InputCallbacks.h"

namespace velmor {
namespace {

// The one place setInfo can reach: a plain C callback carries no context.
CallbackSlot<StreamInfoSink> &Slot() {
    static CallbackSlot<StreamInfoSink> slot;
    return slot;
}

// The audio chain and the vis data, reached from plain C callbacks like the sink above.
CallbackSlot<AudioChain> &Chain() {
    static CallbackSlot<AudioChain> slot;
    return slot;
}
CallbackSlot<VisData> &Vis() {
    static CallbackSlot<VisData> slot;
    return slot;
}

void VELMOR_CDECL VisOpen(int32_t maxLatencyMs, int32_t sampleRate) {
    Vis().With([&](VisData &vis) { vis.Open(maxLatencyMs, sampleRate); });
}
void VELMOR_CDECL VisClose() {
    Vis().With([](VisData &vis) { vis.Close(); });
}
void VELMOR_CDECL AnalyzerAddPcm(const void *samples, int32_t channels, int32_t bits,
                                 int32_t timestampMs) {
    Vis().With([&](VisData &vis) { vis.AnalyzerAddPcm(samples, channels, bits, timestampMs); });
}
int32_t VELMOR_CDECL AnalyzerMode() {
    return Vis().With(0, [](VisData &vis) { return vis.AnalyzerModeAnswer(); });
}
// 1: the analyser is off, the frame was not stored.
int32_t VELMOR_CDECL AnalyzerAdd(const uint8_t *data, int32_t timestampMs, int32_t kind) {
    return Vis().With(1, [&](VisData &vis) {
        return vis.AnalyzerAdd(data, timestampMs, static_cast<uint32_t>(kind));
    });
}
void VELMOR_CDECL VisAddPcm(const void *samples, int32_t channels, int32_t bits,
                            int32_t timestampMs) {
    Vis().With([&](VisData &vis) { vis.VisAddPcm(samples, channels, bits, timestampMs); });
}
int32_t VELMOR_CDECL VisMode(int32_t *spectrumChannels, int32_t *waveformChannels) {
    // The answer when no module runs, or there is no vis data at all.
    if (spectrumChannels)
        *spectrumChannels = 0;
    if (waveformChannels)
        *waveformChannels = 0;
    return Vis().With(0, [&](VisData &vis) {
        return vis.VisMode(spectrumChannels, waveformChannels);
    });
}
// 1: there is no vis buffer.
int32_t VELMOR_CDECL VisAdd(const uint8_t *block, int32_t timestampMs) {
    return Vis().With(1, [&](VisData &vis) { return vis.VisAdd(block, timestampMs); });
}
void VELMOR_CDECL VisSetInfo(int32_t sampleRate, int32_t channels) {
    Vis().With([&](VisData &vis) { vis.VisSetInfo(sampleRate, channels); });
}
int32_t VELMOR_CDECL DspActive() {
    return Chain().With(0, [](AudioChain &chain) { return chain.DspActive(); });
}
// Without the chain nothing processes the block: it is written unchanged.
int32_t VELMOR_CDECL DspProcess(void *samples, int32_t sampleCount, int32_t bits,
                                int32_t channels, int32_t sampleRate) {
    return Chain().With(sampleCount, [&](AudioChain &chain) {
        return chain.DspProcess(samples, sampleCount, bits, channels, sampleRate);
    });
}
void VELMOR_CDECL SetInfo(int32_t bitrateKbps, int32_t sampleRateKhz, int32_t channels,
                          int32_t synch) {
    Slot().With([&](StreamInfoSink &sink) {
        sink.SetInfo(bitrateKbps, sampleRateKhz, channels, synch);
    });
}

constexpr InputHostCallbacks kCallbacks = {VisOpen,     VisClose,  AnalyzerAddPcm, AnalyzerMode,
                                           AnalyzerAdd, VisAddPcm, VisMode,        VisAdd,
                                           VisSetInfo,  DspActive, DspProcess,     SetInfo};

} // namespace

std::optional<StreamInfoInstallation> InstallStreamInfoSink(StreamInfoSink &sink) {
    return Slot().TryInstall(sink);
}

std::optional<AudioChainInstallation> InstallAudioChain(AudioChain &chain) {
    return Chain().TryInstall(chain);
}

std::optional<VisDataInstallation> InstallVisData(VisData &vis) {
    return Vis().TryInstall(vis);
}

const InputHostCallbacks &HostInputCallbacks() {
    return kCallbacks;
}

void FillHostCallbacks(InputModule &record, const InputHostCallbacks &callbacks) {
    record.visOpen = callbacks.visOpen;
    record.visClose = callbacks.visClose;
    record.analyzerAddPcm = callbacks.analyzerAddPcm;
    record.analyzerMode = callbacks.analyzerMode;
    record.analyzerAdd = callbacks.analyzerAdd;
    record.visAddPcm = callbacks.visAddPcm;
    record.visMode = callbacks.visMode;
    record.visAdd = callbacks.visAdd;
    record.visSetInfo = callbacks.visSetInfo;
    record.dspActive = callbacks.dspActive;
    record.dspProcess = callbacks.dspProcess;
}

} // namespace velmor
