// The stream information an input module reports while it decodes (bit rate, sample rate,
// channels, synch state), shared between the decoding thread that writes it and the UI thread
// that shows it.
#pragma once

#include <cstdint>

#include "base/ThreadSafety.h"

namespace velmor {

// Bits of the pending-display flags.
inline constexpr std::uint32_t kStreamInfoChannelsReported = 8;
inline constexpr std::uint32_t kStreamInfoSynchOnly = 4;

// Time between two "stream information changed" notices when nothing changed, in ms.
inline constexpr std::uint32_t kStreamInfoNoticeIntervalMs = 500;

struct StreamInfoValues {
    std::int32_t bitrateKbps = 0;
    std::int32_t sampleRateKhz = 0; // as the module reported it
    std::int32_t sampleRateHz = 0;
    std::int32_t channels = 0;
};

// What one report asks of the caller.
struct StreamInfoReport {
    bool notify = false;          // post the stream-information notice
    bool channelsChanged = false; // a channel count > 0 arrived: the audio chain reallocates
    std::int32_t channels = 0;    // the count to hand over when channelsChanged
};

// The sample rate in Hz for a rate reported in kHz: the four CD-family rates are exact, any
// other value is taken as whole kHz (saturated to the 32-bit range).
[[nodiscard]] std::int32_t SampleRateHzFromKhz(std::int32_t khz);

// Thread: Report on any thread (the decoding threads); the readers on any thread. Every call is
// a short critical section; nothing is called back while the lock is held.
class StreamInfo {
public:
    // One setInfo call; -1 leaves that value unchanged. nowMs: milliseconds since system start.
    [[nodiscard]] StreamInfoReport Report(std::int32_t bitrateKbps, std::int32_t sampleRateKhz,
                                          std::int32_t channels, std::int32_t synch,
                                          std::uint32_t nowMs);
    [[nodiscard]] StreamInfoValues Values() const;
    // The pending-display flags (8, 4, ORed with the raw synch value); read and cleared by the
    // main window's periodic update.
    [[nodiscard]] std::uint32_t PendingFlags() const;
    [[nodiscard]] std::uint32_t TakePendingFlags();
    // True once after a report carried bit rate and sample rate together (title line refresh).
    [[nodiscard]] bool TakeTitleRefresh();
    // Back to the state of a fresh player (nothing reported).
    void Reset();

private:
    mutable Mutex lock_;
    StreamInfoValues values_ VELMOR_GUARDED_BY(lock_);
    std::uint32_t pending_ VELMOR_GUARDED_BY(lock_) = 0;
    bool titleRefresh_ VELMOR_GUARDED_BY(lock_) = false;
    bool noticed_ VELMOR_GUARDED_BY(lock_) = false; // a notice was posted, lastNoticeMs_ is valid
    std::uint32_t lastNoticeMs_ VELMOR_GUARDED_BY(lock_) = 0;
};

// The receiver of the modules' setInfo calls (decoding threads).
class StreamInfoSink {
public:
    virtual ~StreamInfoSink() = default;
    virtual void SetInfo(std::int32_t bitrateKbps, std::int32_t sampleRateKhz,
                         std::int32_t channels, std::int32_t synch) noexcept = 0;
};

} // namespace velmor
