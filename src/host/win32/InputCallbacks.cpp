// The host callbacks of the input modules: plain C-convention functions. setInfo forwards to
// the stream-information sink, the others to the audio chain and the vis data; without them the
// data is dropped with the answer of a host whose consumer is absent.
#include "host/win32/InputCallbacks.h"

#include <shared_mutex>

namespace velmor {
namespace {

// The one place setInfo can reach: a plain C callback carries no context. Decoding threads
// hold the reader side while they call the sink; installing and removing take the writer side.
struct StreamInfoSlot {
    std::shared_mutex lock;
    StreamInfoSink *sink = nullptr;
};

StreamInfoSlot &Slot() {
    static StreamInfoSlot slot;
    return slot;
}

// The audio chain and the vis data, reached from plain C callbacks like the sink above.
struct AudioSlot {
    std::shared_mutex lock;
    AudioChain *chain = nullptr;
    VisData *vis = nullptr;
};

AudioSlot &Audio() {
    static AudioSlot slot;
    return slot;
}

void VELMOR_CDECL VisOpen(int32_t maxLatencyMs, int32_t sampleRate) {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    if (slot.vis)
        slot.vis->Open(maxLatencyMs, sampleRate);
}
void VELMOR_CDECL VisClose() {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    if (slot.vis)
        slot.vis->Close();
}
void VELMOR_CDECL AnalyzerAddPcm(const void *samples, int32_t channels, int32_t bits,
                                 int32_t timestampMs) {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    if (slot.vis)
        slot.vis->AnalyzerAddPcm(samples, channels, bits, timestampMs);
}
int32_t VELMOR_CDECL AnalyzerMode() {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    return slot.vis ? slot.vis->AnalyzerModeAnswer() : 0;
}
// 1: the analyser is off, the frame was not stored.
int32_t VELMOR_CDECL AnalyzerAdd(const uint8_t *data, int32_t timestampMs, int32_t kind) {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    return slot.vis ? slot.vis->AnalyzerAdd(data, timestampMs, static_cast<uint32_t>(kind)) : 1;
}
void VELMOR_CDECL VisAddPcm(const void *samples, int32_t channels, int32_t bits,
                            int32_t timestampMs) {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    if (slot.vis)
        slot.vis->VisAddPcm(samples, channels, bits, timestampMs);
}
int32_t VELMOR_CDECL VisMode(int32_t *spectrumChannels, int32_t *waveformChannels) {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    if (slot.vis)
        return slot.vis->VisMode(spectrumChannels, waveformChannels);
    if (spectrumChannels)
        *spectrumChannels = 0;
    if (waveformChannels)
        *waveformChannels = 0;
    return 0;
}
// 1: there is no vis buffer.
int32_t VELMOR_CDECL VisAdd(const uint8_t *block, int32_t timestampMs) {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    return slot.vis ? slot.vis->VisAdd(block, timestampMs) : 1;
}
void VELMOR_CDECL VisSetInfo(int32_t sampleRate, int32_t channels) {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    if (slot.vis)
        slot.vis->VisSetInfo(sampleRate, channels);
}
int32_t VELMOR_CDECL DspActive() {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    return slot.chain ? slot.chain->DspActive() : 0;
}
// Without the chain nothing processes the block: it is written unchanged.
int32_t VELMOR_CDECL DspProcess(void *samples, int32_t sampleCount, int32_t bits,
                                int32_t channels, int32_t sampleRate) {
    AudioSlot &slot = Audio();
    const std::shared_lock reading(slot.lock);
    return slot.chain ? slot.chain->DspProcess(samples, sampleCount, bits, channels, sampleRate)
                      : sampleCount;
}
void VELMOR_CDECL SetInfo(int32_t bitrateKbps, int32_t sampleRateKhz, int32_t channels,
                          int32_t synch) {
    StreamInfoSlot &slot = Slot();
    const std::shared_lock reading(slot.lock);
    if (slot.sink)
        slot.sink->SetInfo(bitrateKbps, sampleRateKhz, channels, synch);
}

constexpr InputHostCallbacks kCallbacks = {VisOpen,     VisClose,  AnalyzerAddPcm, AnalyzerMode,
                                           AnalyzerAdd, VisAddPcm, VisMode,        VisAdd,
                                           VisSetInfo,  DspActive, DspProcess,     SetInfo};

} // namespace

StreamInfoRegistration::StreamInfoRegistration(StreamInfoSink &sink) {
    StreamInfoSlot &slot = Slot();
    const std::unique_lock writing(slot.lock);
    slot.sink = &sink;
}

StreamInfoRegistration::~StreamInfoRegistration() {
    StreamInfoSlot &slot = Slot();
    const std::unique_lock writing(slot.lock);
    slot.sink = nullptr;
}

AudioCallbacksRegistration::AudioCallbacksRegistration(AudioChain &chain, VisData &vis) {
    AudioSlot &slot = Audio();
    const std::unique_lock writing(slot.lock);
    slot.chain = &chain;
    slot.vis = &vis;
}

AudioCallbacksRegistration::~AudioCallbacksRegistration() {
    AudioSlot &slot = Audio();
    const std::unique_lock writing(slot.lock);
    slot.chain = nullptr;
    slot.vis = nullptr;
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
