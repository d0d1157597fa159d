// The host functions every input module finds in its record: stream information, DSP and
// visualization entry points. They are called on the modules' decoding threads. setInfo goes to
// the stream-information sink installed now, the DSP callbacks to the audio chain and the vis
// callbacks to the vis data registered now; without them the calls are answered as a host with
// the analyser off, no vis plug-in and no DSP answers them.
#pragma once

#include "playback/AudioChain.h"
#include "playback/StreamInfo.h"
#include "playback/VisData.h"
#include "velmor/InputModule.h"

namespace velmor {

// The eleven callbacks at offsets 96..136 and setInfo, as the loader writes them.
struct InputHostCallbacks {
    decltype(InputModule::visOpen) visOpen;
    decltype(InputModule::visClose) visClose;
    decltype(InputModule::analyzerAddPcm) analyzerAddPcm;
    decltype(InputModule::analyzerMode) analyzerMode;
    decltype(InputModule::analyzerAdd) analyzerAdd;
    decltype(InputModule::visAddPcm) visAddPcm;
    decltype(InputModule::visMode) visMode;
    decltype(InputModule::visAdd) visAdd;
    decltype(InputModule::visSetInfo) visSetInfo;
    decltype(InputModule::dspActive) dspActive;
    decltype(InputModule::dspProcess) dspProcess;
    decltype(InputModule::setInfo) setInfo;
};

// The process's callback table; never null members.
[[nodiscard]] const InputHostCallbacks &HostInputCallbacks();

// Writes the eleven callbacks into a record (setInfo is left alone: it carries the module's
// identification token through init).
void FillHostCallbacks(InputModule &record, const InputHostCallbacks &callbacks);

// The receiver of every module's setInfo while the registration lives; without one the calls
// are dropped. Ending the registration waits until no decoding thread is inside the sink, so the
// sink may go right afterwards. The sink must not wait for the thread that ends the
// registration (it is called with a reader lock held). One registration at a time; any thread.
class [[nodiscard]] StreamInfoRegistration {
public:
    explicit StreamInfoRegistration(StreamInfoSink &sink);
    ~StreamInfoRegistration();
    StreamInfoRegistration(const StreamInfoRegistration &) = delete;
    StreamInfoRegistration &operator=(const StreamInfoRegistration &) = delete;
};

// The receivers of every module's DSP and vis callbacks while the registration lives; the same
// rules as StreamInfoRegistration (ending it waits for a block or a vis call in progress).
class [[nodiscard]] AudioCallbacksRegistration {
public:
    AudioCallbacksRegistration(AudioChain &chain, VisData &vis);
    ~AudioCallbacksRegistration();
    AudioCallbacksRegistration(const AudioCallbacksRegistration &) = delete;
    AudioCallbacksRegistration &operator=(const AudioCallbacksRegistration &) = delete;
};

} // namespace velmor
