// The host callbacks of the input modules: plain C-convention functions. setInfo forwards to
// the stream-information sink; the others drop the data and give the answer of a host whose
// consumer is absent.
#include "host/win32/InputCallbacks.h"

namespace velmor {
namespace {

// The one place setInfo can reach: a plain C callback carries no context.
CallbackSlot<StreamInfoSink> &Slot() {
    static CallbackSlot<StreamInfoSink> slot;
    return slot;
}

void VELMOR_CDECL VisOpen(int32_t, int32_t) {}
void VELMOR_CDECL VisClose() {}
void VELMOR_CDECL AnalyzerAddPcm(const void *, int32_t, int32_t, int32_t) {}
int32_t VELMOR_CDECL AnalyzerMode() {
    return 0;
}
// 1: the analyser is off, the frame was not stored.
int32_t VELMOR_CDECL AnalyzerAdd(const uint8_t *, int32_t, int32_t) {
    return 1;
}
void VELMOR_CDECL VisAddPcm(const void *, int32_t, int32_t, int32_t) {}
int32_t VELMOR_CDECL VisMode(int32_t *spectrumChannels, int32_t *waveformChannels) {
    if (spectrumChannels)
        *spectrumChannels = 0;
    if (waveformChannels)
        *waveformChannels = 0;
    return 0;
}
// 1: there is no vis buffer.
int32_t VELMOR_CDECL VisAdd(const uint8_t *, int32_t) {
    return 1;
}
void VELMOR_CDECL VisSetInfo(int32_t, int32_t) {}
int32_t VELMOR_CDECL DspActive() {
    return 0;
}
// Nothing processes the block: it is written unchanged.
int32_t VELMOR_CDECL DspProcess(void *, int32_t sampleCount, int32_t, int32_t, int32_t) {
    return sampleCount;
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
