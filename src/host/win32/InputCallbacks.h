// The host functions every input module finds in its record: stream information, DSP and
// visualization entry points. They are called on the modules' decoding threads. setInfo goes to
// the stream-information sink installed now, the DSP callbacks to the audio chain and the vis
// callbacks to the vis data registered now; without them the calls are answered as a host with
// the analyser off, no vis plug-in and no DSP answers them.
#pragma once

#include "base/CallbackSlot.h"
#include "playback/AudioChain.h"
#include "playback/StreamInfo.h"
#include "playback/VisData.h"
#include "velmor/InputModule.h"

#include <optional>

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

// The receiver of every module's setInfo while its installation lives; without one the calls
// are dropped. Ending the installation waits until no decoding thread is inside the sink, so
// the sink may go right afterwards; the sink must not wait for the thread that ends it. One
// sink at a time; any thread.
using StreamInfoInstallation = CallbackSlot<StreamInfoSink>::Installation;
// nullopt while another sink is installed.
[[nodiscard]] std::optional<StreamInfoInstallation> InstallStreamInfoSink(StreamInfoSink &sink);

// The receivers of every module's DSP callbacks (the audio chain) and vis callbacks (the vis
// data) while their installations live, by the same rules (ending one waits for a block or a
// vis call still inside it).
using AudioChainInstallation = CallbackSlot<AudioChain>::Installation;
using VisDataInstallation = CallbackSlot<VisData>::Installation;
[[nodiscard]] std::optional<AudioChainInstallation> InstallAudioChain(AudioChain &chain);
[[nodiscard]] std::optional<VisDataInstallation> InstallVisData(VisData &vis);

} // namespace velmor
