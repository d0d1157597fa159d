// The rings, their picking rules and the producers that fill them.
#include "playback/VisData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace velmor {
namespace {

// Entries never written carry this stamp, far from any output time.
constexpr std::int32_t kNoStamp = std::numeric_limits<std::int32_t>::min();

// Distances in ms, compared strictly. The StopBelow values let a scan end early; the MaxDistance
// values decide whether its result is close enough to use.
constexpr std::int64_t kVisStopBelow = 200;
constexpr std::int64_t kAnalyzerStopBelow = 7; // 6 ms or less
constexpr std::int64_t kLevelStopBelow = 200;
constexpr std::int64_t kAnalyzerMaxDistance = 400;
constexpr std::int64_t kLevelMaxDistance = 200;

int BytesPerSample(int bits) {
    return bits == 8 ? 1 : bits == 16 ? 2 : bits == 24 ? 3 : 0;
}

// The gate for both PCM producers, passed before a lock is taken. An unsupported depth has 0 bytes
// per sample and so fails here.
bool Shaped(const void *samples, int channels, int bits) {
    return samples && channels >= 1 && channels <= VisData::kMaxChannels && BytesPerSample(bits);
}

} // namespace

int VisRingCapacity(std::int32_t maxLatencyMs, std::int32_t sampleRateHz) {
    const std::int64_t product = std::int64_t(maxLatencyMs) * 4 * sampleRateHz;
    // Adding half the divisor makes the truncating division round: 1000 ms at 48000 Hz is
    // 192000000 / 450000 = 426.67, giving 427. A zero or negative product ends up as 1 entry.
    const std::int64_t entries = (product + 225000) / 450000; // to the nearest integer
    return static_cast<int>(std::clamp<std::int64_t>(entries, 1, kVisRingMaxEntries));
}

std::optional<RingHit> FindNearest(const std::vector<std::int32_t> &stamps, int lastFound,
                                   std::int32_t t, std::int64_t stopBelow) {
    const int count = static_cast<int>(stamps.size());
    if (count == 0)
        return std::nullopt;
    std::optional<RingHit> best;
    for (int i = 0; i < count; ++i) {
        // Starting at the last hit keeps the usual scan short, as playback time moves on by a few
        // entries. lastFound must lie inside the ring, which is why the cursors are reset whenever
        // a ring is reallocated.
        const int index = (lastFound + i) % count;
        // Widened to 64 bits because unwritten entries hold the lowest 32-bit value: t = 1000 is
        // 2147484648 away from one, more than 32 signed bits can hold.
        const std::int64_t d = std::abs(std::int64_t(t) - stamps[index]);
        // On equal distances the entry met first stays. With stopBelow 7, distances 20, 4, 10 end
        // the scan at 10 with 4 as best; 20, 9, 15 go on, since 9 is not small enough.
        if (!best || d < best->distance)
            best = RingHit{index, d};
        else if (best->distance < stopBelow)
            break;
    }
    return best;
}

VisData::VisData() = default;

// The rings are rebuilt one after another, each under its own lock and never with two held, so a
// consumer may briefly find one ring new and another still old.
void VisData::Open(std::int32_t maxLatencyMs, std::int32_t sampleRateHz) {
    const int capacity = VisRingCapacity(maxLatencyMs, sampleRateHz);
    // The fallback serves the frame step and the level meter only; the capacity is worked out from
    // the rate as given.
    const int rate = sampleRateHz > 0 ? sampleRateHz : 44100;
    {
        MutexLock guard(visLock_);
        capacity_ = capacity;
        AllocateVisRingLocked();
    }
    {
        MutexLock guard(analyzerLock_);
        analyzerStamps_.assign(capacity, kNoStamp);
        analyzerEntries_.assign(capacity, AnalyzerEntry{});
        // Every block after the first yields two frames or more, so a frame's window is in the
        // last capacity / 2 + 2 blocks.
        try {
            blocks_.resize(std::size_t(capacity) / 2 + 3);
            spectraAtOnce_ = false;
        } catch (const std::bad_alloc &) {
            // Two blocks are enough when spectra are made at once: at most 448 samples carry over,
            // so a window reaches no further back than the previous block.
            blocks_.resize(2);
            spectraAtOnce_ = true;
        }
        analyzerWrite_ = analyzerFound_ = 0;
        // The distance between window starts, 256 samples, in whole ms: 5.8 becomes 6 at 44100 Hz,
        // 5.33 becomes 5 at 48000 Hz.
        frameStep_ = static_cast<std::int32_t>(std::lrint(256.0 * 1000 / rate));
        // Fill and sequence number restart together. The first window then begins at sample 0 of
        // block 0 and never asks for a block before it.
        accFill_ = 0;
        nextBlock_ = 0;
    }
    MutexLock guard(levelLock_);
    levelStamps_.assign(capacity, kNoStamp);
    levels_.assign(capacity, {0, 0});
    levelWrite_ = levelFound_ = 0;
    meter_ = LevelMeter{};
    meter_.SetRate(rate);
}

// Empty stamp vectors are what producers and pickers take as "no ring". The running module's
// channel counts are kept, so the next Open allocates for its block size again.
void VisData::Close() {
    {
        MutexLock guard(visLock_);
        visStamps_.clear();
        visBlocks_.clear();
        visBlocks_.shrink_to_fit();
        visWrite_ = visFound_ = 0;
        // Zero here also keeps a module that starts while nothing is open from getting a ring.
        capacity_ = 0;
    }
    {
        MutexLock guard(analyzerLock_);
        analyzerStamps_.clear();
        analyzerEntries_.clear();
        blocks_.clear();
        blocks_.shrink_to_fit();
        analyzerWrite_ = analyzerFound_ = 0;
        accFill_ = 0;
        nextBlock_ = 0;
    }
    MutexLock guard(levelLock_);
    levelStamps_.clear();
    levels_.clear();
    levelWrite_ = levelFound_ = 0;
}

int VisData::Capacity() const {
    MutexLock guard(visLock_);
    return capacity_;
}

void VisData::SetEnvironment(const VisEnvironment &environment) {
    MutexLock guard(settingsLock_);
    environment_ = environment;
}

VisEnvironment VisData::Environment() const {
    MutexLock guard(settingsLock_);
    return environment_;
}

int VisData::AnalyzerModeAnswer() const {
    const VisEnvironment e = Environment();
    // Export mode wins over the set mode, including 0.
    if (e.exportMode)
        return 3;
    if (e.analyzerMode == 4 && e.mainWindowClosed && e.playlistEditorOpen)
        return 1;
    return e.analyzerMode;
}

// Writes at the cursor and moves it on, overwriting the oldest entry once the ring is full. The
// copied frame counts as finished; a caller that wants the spectrum made later sets the pending
// fields afterwards, under the same lock.
void VisData::StoreAnalyzerLocked(const std::uint8_t *frame, std::int32_t t, std::uint8_t kind) {
    if (analyzerStamps_.empty())
        return;
    AnalyzerEntry &entry = analyzerEntries_[analyzerWrite_];
    std::memcpy(entry.frame, frame, kAnalyzerFrameBytes);
    entry.kind = kind;
    entry.spectrumPending = false;
    analyzerStamps_[analyzerWrite_] = t;
    analyzerWrite_ = (analyzerWrite_ + 1) % static_cast<int>(analyzerStamps_.size());
}

void VisData::AnalyzerAddPcm(const void *samples, int channels, int bitsPerSample,
                             std::int32_t timestampMs) {
    if (!Shaped(samples, channels, bitsPerSample))
        return;
    const auto *pcm = static_cast<const std::uint8_t *>(samples);
    const VisEnvironment e = Environment();
    // One copy of the settings serves the whole block, so a change from the UI thread takes effect
    // with the next one. Mode 4 is used as set here, without the playlist editor rule of
    // AnalyzerModeAnswer.
    const int mode = e.exportMode ? 3 : e.analyzerMode;
    // Zeroed so that a half which is not produced reads as silence. The spectrum takes the first
    // kAnalyzerBands bytes, the oscilloscope those after it.
    std::uint8_t frame[kAnalyzerFrameBytes] = {};
    if (mode == 2) {
        AnalyzerOscilloscope(pcm, channels, bitsPerSample,
                             reinterpret_cast<std::int8_t *>(frame + kAnalyzerBands));
        MutexLock guard(analyzerLock_);
        StoreAnalyzerLocked(frame, timestampMs, kAnalyzerOscilloscope);
        return;
    }
    if (mode == 4) {
        MutexLock guard(analyzerLock_);
        StoreAnalyzerLocked(frame, timestampMs, kAnalyzerTimestampOnly);
        return;
    }
    if (mode != 1 && mode != 3)
        return;
    // This half is computed once, before locking, and is shared by the frames cut from this block.
    if (mode == 3)
        AnalyzerOscilloscope(pcm, channels, bitsPerSample,
                             reinterpret_cast<std::int8_t *>(frame + kAnalyzerBands));
    {
        // Levels get one entry per block, not per window, and only in modes 1 and 3. The lock is
        // released before the analyser lock is taken.
        MutexLock guard(levelLock_);
        if (!levelStamps_.empty()) {
            levels_[levelWrite_] = meter_.Run(pcm, channels, bitsPerSample, e.replayGain);
            levelStamps_[levelWrite_] = timestampMs;
            levelWrite_ = (levelWrite_ + 1) % static_cast<int>(levelStamps_.size());
        }
    }
    // With replay gain on, the gain for untagged material is divided out: -6 dB gives 0.5 / 0.501
    // = 0.998, 0 dB leaves 0.5.
    const float scale =
        e.replayGain ? static_cast<float>(0.5 / std::pow(10.0, 0.05 * e.nonReplayGainDb)) : 0.5f;
    const std::uint8_t kind =
        mode == 3 ? kAnalyzerSpectrum | kAnalyzerOscilloscope : kAnalyzerSpectrum;
    MutexLock guard(analyzerLock_);
    if (analyzerStamps_.empty())
        return;
    // The block is kept as it came; the windows are read from it when their frames are picked.
    const std::uint64_t sequence = nextBlock_++;
    PcmBlock &block = blocks_[sequence % blocks_.size()];
    const int bytes = BytesPerSample(bitsPerSample);
    block.channels = static_cast<std::uint8_t>(std::min(channels, 2));
    block.bitsPerSample = static_cast<std::uint8_t>(bitsPerSample);
    // Up to two channels are copied in one piece. With more, the first two of each frame are
    // picked out: six channels of 16 bits keep 4 of every 12 bytes.
    if (channels <= 2) {
        std::memcpy(block.data, pcm, std::size_t(kVisPoints) * channels * bytes);
    } else {
        for (int i = 0; i < kVisPoints; ++i)
            std::memcpy(block.data + std::size_t(i) * 2 * bytes,
                        pcm + std::size_t(i) * channels * bytes, std::size_t(2) * bytes);
    }
    // A window is complete where the fill reaches 512, then every 256 samples (half of each
    // window overlaps the next).
    std::int32_t t = timestampMs;
    // end is the index in this block of a window's last sample. From an empty fill it is 511,
    // giving one frame, and the fill becomes 320; the next block then has ends at 191 and 447,
    // with window starts at -320 and -64.
    int end = kVisFftSize - 1 - accFill_;
    for (; end < kVisPoints; end += kVisFftSize / 2) {
        // Remembered first, because storing moves the write cursor and clears the pending flag
        // that is set below.
        const int entry = analyzerWrite_;
        StoreAnalyzerLocked(frame, t, kind);
        AnalyzerEntry &stored = analyzerEntries_[entry];
        stored.spectrumPending = true;
        stored.scale = scale;
        stored.block = sequence;
        stored.windowStart = static_cast<std::int16_t>(end - (kVisFftSize - 1));
        // With two blocks kept, the samples would soon be overwritten, so the spectrum cannot wait
        // for a pick.
        if (spectraAtOnce_)
            CompleteAnalyzerLocked(entry);
        // The step is rounded, but each block starts again from its own timestamp, so the error
        // does not build up.
        t += frameStep_;
    }
    // Chosen so that the next block's first end equals this end minus kVisPoints: 767 - 576 = 191
    // = 511 - 320.
    accFill_ = kVisFftSize - 1 - (end - kVisPoints);
}

int VisData::AnalyzerAdd(const std::uint8_t *data, std::int32_t timestampMs, std::uint32_t kind) {
    MutexLock guard(analyzerLock_);
    if (analyzerStamps_.empty())
        return 1;
    // A plug-in's kind 3 stores the spectrum alone; the host's own frames carry both.
    std::uint8_t stored = static_cast<std::uint8_t>(kind & kAnalyzerHostBoth ? kind & 3
                                                    : kind == 3              ? 1
                                                                             : kind & 0xFF);
    std::uint8_t frame[kAnalyzerFrameBytes] = {};
    if (data) {
        const std::uint8_t *from = data;
        // The input is packed: the oscilloscope bytes follow the spectrum if there is one and
        // otherwise come first, yet they land in the second half of the frame either way.
        if (stored & kAnalyzerSpectrum) {
            std::memcpy(frame, from, kAnalyzerBands);
            from += kAnalyzerBands;
        }
        if (stored & kAnalyzerOscilloscope)
            std::memcpy(frame + kAnalyzerBands, from, kAnalyzerBands);
    } else {
        // Without data the entry keeps its timestamp but offers neither half, so the pickers do
        // not take it for a real frame.
        stored &= ~(kAnalyzerSpectrum | kAnalyzerOscilloscope);
    }
    StoreAnalyzerLocked(frame, timestampMs, stored);
    return 0;
}

void VisData::AllocateVisRingLocked() {
    // Two spectrum and two waveform channels make 4 x 576 = 2304 bytes. A module that wants
    // neither gets size 0, which the producers and the picker test for.
    visBlockSize_ =
        moduleRunning_ ? (spectrumChannels_ + waveformChannels_) * kVisPoints : 4 * kVisPoints;
    if (capacity_ == 0) {
        visStamps_.clear();
        visBlocks_.clear();
        return;
    }
    // Old blocks are dropped, as their layout may not fit the new size. Both cursors return to 0
    // to stay inside the new ring.
    visStamps_.assign(capacity_, kNoStamp);
    visBlocks_.assign(std::size_t(capacity_) * visBlockSize_, 0);
    visWrite_ = visFound_ = 0;
}

void VisData::ModuleStarted(int spectrumChannels, int waveformChannels) {
    MutexLock guard(visLock_);
    // The flag and the counts must be set before the allocation, which derives the block size from
    // them.
    moduleRunning_ = true;
    spectrumChannels_ = std::clamp(spectrumChannels, 0, 2);
    waveformChannels_ = std::clamp(waveformChannels, 0, 2);
    AllocateVisRingLocked();
}

// capacity_ stays, so a module started later in the same playback gets its ring without another
// Open.
void VisData::ModuleStopped() {
    MutexLock guard(visLock_);
    moduleRunning_ = false;
    spectrumChannels_ = waveformChannels_ = 0;
    visStamps_.clear();
    visBlocks_.clear();
    visBlocks_.shrink_to_fit();
    visBlockSize_ = 4 * kVisPoints;
}

void VisData::VisAddPcm(const void *samples, int channels, int bitsPerSample,
                        std::int32_t timestampMs) {
    if (!Shaped(samples, channels, bitsPerSample))
        return;
    MutexLock guard(visLock_);
    if (!moduleRunning_ || visStamps_.empty() || visBlockSize_ == 0)
        return;
    // The block is built directly in its slot while the lock is held, so a picker cannot copy it
    // half written.
    BuildVisBlock(static_cast<const std::uint8_t *>(samples), channels, bitsPerSample,
                  spectrumChannels_, waveformChannels_,
                  visBlocks_.data() + std::size_t(visWrite_) * visBlockSize_);
    visStamps_[visWrite_] = timestampMs;
    visWrite_ = (visWrite_ + 1) % static_cast<int>(visStamps_.size());
}

// block must hold visBlockSize_ bytes for the current module. A null block stores nothing but
// still returns 0; 1 is kept for a missing ring.
int VisData::VisAdd(const std::uint8_t *block, std::int32_t timestampMs) {
    MutexLock guard(visLock_);
    if (visStamps_.empty())
        return 1;
    if (!block || visBlockSize_ == 0)
        return 0;
    std::memcpy(visBlocks_.data() + std::size_t(visWrite_) * visBlockSize_, block, visBlockSize_);
    visStamps_[visWrite_] = timestampMs;
    visWrite_ = (visWrite_ + 1) % static_cast<int>(visStamps_.size());
    return 0;
}

int VisData::VisMode(std::int32_t *spectrumChannels, std::int32_t *waveformChannels) const {
    MutexLock guard(visLock_);
    const int s = moduleRunning_ ? spectrumChannels_ : 0;
    const int w = moduleRunning_ ? waveformChannels_ : 0;
    if (spectrumChannels)
        *spectrumChannels = s;
    if (waveformChannels)
        *waveformChannels = w;
    return moduleRunning_ ? 1 : 0;
}

void VisData::VisSetInfo(std::int32_t sampleRateHz, std::int32_t channels) {
    // Values of zero or less leave the earlier ones standing.
    MutexLock guard(visLock_);
    if (sampleRateHz > 0)
        visRate_ = sampleRateHz;
    if (channels > 0)
        visChannels_ = channels;
}

std::int32_t VisData::VisSampleRate() const {
    MutexLock guard(visLock_);
    return visRate_;
}

std::int32_t VisData::VisChannels() const {
    MutexLock guard(visLock_);
    return visChannels_;
}

// Returns a copy, so the caller can use it after the lock is gone. No distance limit applies: an
// open ring gives a block for whatever t is asked, zeros where nothing was written.
std::vector<std::uint8_t> VisData::PickVisBlock(std::int32_t t) {
    MutexLock guard(visLock_);
    const int count = static_cast<int>(visStamps_.size());
    if (count == 0 || visBlockSize_ == 0)
        return {};
    int index = 0;
    if (count >= 2) {
        // The ring is not empty here, so there is a hit. With stamps 0, 13, 26 and t = 14, slot 1
        // is nearest and slot 2 is returned.
        const std::optional<RingHit> hit = FindNearest(visStamps_, visFound_, t, kVisStopBelow);
        // The entry after the nearest: the ring runs slightly ahead of the sound.
        index = (hit->index + 1) % count;
        visFound_ = index;
    }
    const auto from = visBlocks_.begin() + std::ptrdiff_t(index) * visBlockSize_;
    return {from, from + visBlockSize_};
}

bool VisData::FillVisFrame(std::int32_t t, std::uint8_t (*spectrum)[kVisPoints],
                           std::int8_t (*waveform)[kVisPoints]) {
    int spectrumChannels = 0, waveformChannels = 0;
    {
        MutexLock guard(visLock_);
        spectrumChannels = moduleRunning_ ? spectrumChannels_ : 0;
        waveformChannels = moduleRunning_ ? waveformChannels_ : 0;
    }
    // Cleared before the pick, so that rows without data and the false return both leave zeros.
    std::memset(spectrum, 0, 2 * kVisPoints);
    std::memset(waveform, 0, 2 * kVisPoints);
    const std::vector<std::uint8_t> block = PickVisBlock(t);
    // The lock was released between reading the counts and picking, so the module may have
    // changed; a block whose size no longer matches is refused.
    if (block.size() != std::size_t(spectrumChannels + waveformChannels) * kVisPoints ||
        block.empty())
        return false;
    for (int c = 0; c < spectrumChannels; ++c)
        std::memcpy(spectrum[c], block.data() + std::size_t(c) * kVisPoints, kVisPoints);
    // Waveform rows lie behind the spectrum rows: with two spectrum channels the first one starts
    // at byte 1152.
    for (int c = 0; c < waveformChannels; ++c)
        std::memcpy(waveform[c], block.data() + std::size_t(spectrumChannels + c) * kVisPoints,
                    kVisPoints);
    return true;
}

void VisData::CompleteAnalyzerLocked(int index) {
    AnalyzerEntry &entry = analyzerEntries_[index];
    // Makes repeated picks of an entry cheap: the spectrum is computed once and then kept in the
    // frame.
    if (!entry.spectrumPending)
        return;
    // The window, summed as the producer would have: left + right of each sample.
    float sums[kVisFftSize];
    // k runs on across both add calls, which together fill exactly kVisFftSize sums.
    int k = 0;
    const auto add = [&](const PcmBlock &block, int from, int to) {
        const int c = block.channels;
        for (int i = from; i < to; ++i) {
            const std::size_t at = std::size_t(i) * c;
            // A mono sample is added to itself, so it comes out as loud as stereo with two equal
            // channels.
            sums[k++] = SampleToFloat(block.data, at, block.bitsPerSample) +
                        SampleToFloat(block.data, at + (c > 1 ? 1 : 0), block.bitsPerSample);
        }
    };
    const std::size_t ring = blocks_.size();
    // A start of -320 takes samples 256 to 575 of the block before and 0 to 191 of the last one,
    // 512 together. A start of 64 needs the last block alone.
    const int start = entry.windowStart;
    if (start < 0)
        add(blocks_[(entry.block - 1) % ring], kVisPoints + start, kVisPoints);
    add(blocks_[entry.block % ring], std::max(start, 0), start + kVisFftSize);
    AnalyzerSpectrumOfSums(sums, entry.scale, entry.frame);
    entry.spectrumPending = false;
}

bool VisData::PickExportFrame(std::int32_t t, std::uint8_t *frame) {
    MutexLock guard(analyzerLock_);
    const std::optional<RingHit> hit =
        FindNearest(analyzerStamps_, analyzerFound_, t, kAnalyzerStopBelow);
    // A timestamp-only entry counts as no frame even when it is nearest. The shared search
    // position moves only on success.
    if (hit && hit->distance < kAnalyzerMaxDistance &&
        (analyzerEntries_[hit->index].kind & (kAnalyzerSpectrum | kAnalyzerOscilloscope))) {
        analyzerFound_ = hit->index;
        CompleteAnalyzerLocked(hit->index);
        std::memcpy(frame, analyzerEntries_[hit->index].frame, kAnalyzerFrameBytes);
        return true;
    }
    std::memset(frame, 0, kAnalyzerFrameBytes);
    return false;
}

bool VisData::PickAnalyzerFrame(std::int32_t t, int wantedKind, std::uint8_t *frame) {
    MutexLock guard(analyzerLock_);
    const std::optional<RingHit> hit =
        FindNearest(analyzerStamps_, analyzerFound_, t, kAnalyzerStopBelow);
    // A nearest entry of another kind is treated like silence, however close it is, and leads to
    // the idle animation.
    if (hit && (analyzerEntries_[hit->index].kind & wantedKind)) {
        if (hit->distance < kAnalyzerMaxDistance) {
            // Real data ends the idle animation, so the next quiet stretch starts it afresh.
            idle_.Reset();
            analyzerFound_ = hit->index;
            CompleteAnalyzerLocked(hit->index);
            std::memcpy(frame, analyzerEntries_[hit->index].frame, kAnalyzerFrameBytes);
            return true;
        }
        // At exactly 400 ms the frame buffer is left untouched and the animation does not advance;
        // at 401 it does.
        if (hit->distance == kAnalyzerMaxDistance)
            return false;
    }
    // Nothing playing near t.
    idle_.Next(frame);
    return true;
}

int VisData::Level(int channel, std::int32_t t) {
    if (channel != 0 && channel != 1)
        return -1;
    MutexLock guard(levelLock_);
    // A ring of one entry is answered without looking at the time, and gives 0 until a block has
    // been measured.
    if (levelStamps_.size() == 1)
        return levels_[0][channel];
    const std::optional<RingHit> hit = FindNearest(levelStamps_, levelFound_, t, kLevelStopBelow);
    // 199 ms is still accepted, 200 is not. A closed ring gives no hit and also answers -1.
    if (!hit || hit->distance >= kLevelMaxDistance)
        return -1;
    levelFound_ = hit->index;
    return levels_[hit->index][channel];
}

} // namespace velmor
