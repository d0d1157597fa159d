// Stream information shared between the decoding thread and the UI thread, behind one lock.
#include "playback/StreamInfo.h"

#include <cstdint>
#include <limits>

namespace velmor {
namespace {

// Keeps the latest stream values behind one lock and turns each incoming report into instructions
// for the caller. Report merges the arguments that are not -1 into the stored values, compares
// them with what was there before, and returns what the caller has to do once the lock is
// released. The display flags and the title refresh stay latched until a Take call reads and
// clears them, so reports arriving between two polls collapse into one result.
struct RateRow {
    std::int32_t khz;
    std::int32_t hz;
};
constexpr RateRow kExactRates[] = {{11, 11025}, {22, 22050}, {44, 44100}, {88, 88200}};

constexpr std::int32_t kUnchanged = -1;

} // namespace

std::int32_t SampleRateHzFromKhz(std::int32_t khz) {
    for (const RateRow &row : kExactRates) {
        if (row.khz == khz)
            return row.hz;
    }
    // The product is formed in 64 bits so that it can be compared with the limits: 3000000 kHz
    // gives 3000000000, which is cut to 2147483647.
    const std::int64_t hz = static_cast<std::int64_t>(khz) * 1000;
    if (hz > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (hz < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(hz);
}

StreamInfoReport StreamInfo::Report(std::int32_t bitrateKbps, std::int32_t sampleRateKhz,
                                    std::int32_t channels, std::int32_t synch,
                                    std::uint32_t nowMs) {
    const bool haveBitrate = bitrateKbps != kUnchanged;
    const bool haveRate = sampleRateKhz != kUnchanged;
    const bool haveChannels = channels != kUnchanged;
    const bool haveSynch = synch != kUnchanged;

    StreamInfoReport report;
    MutexLock guard(lock_);
    const StreamInfoValues before = values_;
    if (haveChannels) {
        values_.channels = channels;
        // A count of zero or less is stored and shown, but the audio chain is not asked to
        // reallocate for it.
        if (channels > 0) {
            report.channelsChanged = true;
            report.channels = channels;
        }
    }
    if (haveBitrate) {
        values_.bitrateKbps = bitrateKbps;
        if (haveRate)
            titleRefresh_ = true;
    }
    if (haveRate) {
        values_.sampleRateKhz = sampleRateKhz;
        values_.sampleRateHz = SampleRateHzFromKhz(sampleRateKhz);
    }
    if (haveBitrate || haveRate || haveChannels) {
        const bool changed = before.bitrateKbps != values_.bitrateKbps ||
                             before.sampleRateKhz != values_.sampleRateKhz ||
                             before.channels != values_.channels;
        // Catches the millisecond counter wrapping: with a last notice at 4294967290 and now 10,
        // the unsigned difference is only 16, so the age test alone would stay quiet.
        const bool backwards = noticed_ && nowMs < lastNoticeMs_;
        const bool stale = !noticed_ || nowMs - lastNoticeMs_ > kStreamInfoNoticeIntervalMs;
        if (changed || backwards || stale) {
            report.notify = true;
            noticed_ = true;
            lastNoticeMs_ = nowMs;
        }
    }
    if (haveSynch || haveChannels) {
        // Only the channels bit survives from earlier reports; the old synch bits are replaced.
        // Pending 8 followed by synch 1 alone gives 8 | 4 | 1 = 13.
        pending_ = (pending_ & kStreamInfoChannelsReported) |
                   (haveChannels ? kStreamInfoChannelsReported : kStreamInfoSynchOnly) |
                   (haveSynch ? static_cast<std::uint32_t>(synch) : 0u);
    }
    return report;
}

StreamInfoValues StreamInfo::Values() const {
    MutexLock guard(lock_);
    return values_;
}

std::uint32_t StreamInfo::PendingFlags() const {
    MutexLock guard(lock_);
    return pending_;
}

std::uint32_t StreamInfo::TakePendingFlags() {
    MutexLock guard(lock_);
    const std::uint32_t flags = pending_;
    pending_ = 0;
    return flags;
}

bool StreamInfo::TakeTitleRefresh() {
    MutexLock guard(lock_);
    const bool refresh = titleRefresh_;
    titleRefresh_ = false;
    return refresh;
}

void StreamInfo::Reset() {
    MutexLock guard(lock_);
    values_ = {};
    pending_ = 0;
    titleRefresh_ = false;
    // With this cleared, the next report that carries a bit rate, sample rate or channel count
    // notifies whatever the clock says.
    noticed_ = false;
    lastNoticeMs_ = 0;
}

} // namespace velmor
