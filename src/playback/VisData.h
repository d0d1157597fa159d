// The visualization data of a playback: the three time-stamped rings (vis blocks for a vis
// plug-in, analyser frames for the built-in analyser, levels) and the producer side that the
// input module's vis callbacks reach. Platform-free: the host's callbacks, the vis thread, the
// analyser thread and the message-interface exports only drive this object.
#pragma once

#include "base/ThreadSafety.h"
#include "playback/AnalyzerIdleAnimation.h"
#include "playback/VisTransform.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velmor {

// Ring capacity for visOpen: maxLatencyMs x 4 x rate / 450000 to the nearest integer, at least
// 1 and at most kVisRingMaxEntries (a plug-in's latency answer cannot make it huge).
inline constexpr int kVisRingMaxEntries = 32768;
[[nodiscard]] int VisRingCapacity(std::int32_t maxLatencyMs, std::int32_t sampleRateHz);

// The scan shared by the rings: from the last-found index, at most count entries, wrapping,
// keeping the smallest |t - timestamp|, stopping once the distance grows again while the best
// is small (below stopBelow). Returns the index and distance, or nothing for an empty ring.
struct RingHit {
    int index;
    std::int64_t distance;
};
[[nodiscard]] std::optional<RingHit> FindNearest(const std::vector<std::int32_t> &stamps,
                                                 int lastFound, std::int32_t t,
                                                 std::int64_t stopBelow);

// Kinds of analyser frames.
inline constexpr std::uint8_t kAnalyzerSpectrum = 1;
inline constexpr std::uint8_t kAnalyzerOscilloscope = 2;
inline constexpr std::uint8_t kAnalyzerTimestampOnly = 4;
// The host's own producer marks combined frames with this bit so both halves are stored.
inline constexpr std::uint32_t kAnalyzerHostBoth = 0x80000000u;

// The host's view of the playback that the producers and consumers need.
struct VisEnvironment {
    int analyzerMode = 1;          // "sa" as last set: 0 off, 1 spectrum, 2 oscilloscope, 4
    bool exportMode = false;       // a plug-in switched the frame export on (IPC 800)
    bool mainWindowClosed = false; // with the playlist editor open, mode 4 is answered as 1
    bool playlistEditorOpen = false;
    bool replayGain = false;       // "replaygain"
    float nonReplayGainDb = -6.0f; // "replaygain_non_rg_gain"
};

// Thread: producers (Open, Close, AnalyzerAddPcm, AnalyzerAdd, VisAddPcm, VisAdd, VisSetInfo)
// on the decoding thread; consumers (Pick*, Level) on the vis thread, the analyser thread and
// the UI thread; settings on the UI thread. One lock per ring (vis, analyser, level), as the
// consumers of each differ; the vis lock also guards the module's counts and the stream info.
class VisData {
public:
    VisData();

    // visOpen / visClose.
    void Open(std::int32_t maxLatencyMs, std::int32_t sampleRateHz);
    void Close();

    void SetEnvironment(const VisEnvironment &environment);
    [[nodiscard]] VisEnvironment Environment() const;
    // analyzerMode: 3 in export mode, else the mode (4 answered as 1 when only the playlist
    // editor can show the analyser).
    [[nodiscard]] int AnalyzerModeAnswer() const;

    // Producers. samples: 576 interleaved frames. channels 1..kMaxChannels, bits 8, 16 or 24;
    // anything else is ignored.
    void AnalyzerAddPcm(const void *samples, int channels, int bitsPerSample,
                        std::int32_t timestampMs);
    // 0 when stored, 1 when the analyser ring is disabled.
    int AnalyzerAdd(const std::uint8_t *data, std::int32_t timestampMs, std::uint32_t kind);
    void VisAddPcm(const void *samples, int channels, int bitsPerSample, std::int32_t timestampMs);
    // 1 when there is no vis ring.
    int VisAdd(const std::uint8_t *block, std::int32_t timestampMs);
    // visMode: the running module's counts and 1, or 0, 0, 0.
    int VisMode(std::int32_t *spectrumChannels, std::int32_t *waveformChannels) const;
    void VisSetInfo(std::int32_t sampleRateHz, std::int32_t channels);
    // The rate and channels for a starting module (44100 and 2 until a stream says otherwise).
    [[nodiscard]] std::int32_t VisSampleRate() const;
    [[nodiscard]] std::int32_t VisChannels() const;

    // A vis module starts (its channel counts, each limited to 0..2): the vis ring is
    // (re)allocated for its block size at the current capacity. ModuleStopped frees it.
    void ModuleStarted(int spectrumChannels, int waveformChannels);
    void ModuleStopped();

    // Consumers. The vis block for time t (block size of the running module), or empty when
    // there is no ring.
    [[nodiscard]] std::vector<std::uint8_t> PickVisBlock(std::int32_t t);
    // What the vis thread hands its module for time t (output time plus the module's latency):
    // the block's spectrum channels into spectrum and its waveform channels into waveform, a
    // mono module's one channel in row 0; rows without data and everything when there is no
    // block are zeros. False when there is no block.
    bool FillVisFrame(std::int32_t t, std::uint8_t (*spectrum)[kVisPoints],
                      std::int8_t (*waveform)[kVisPoints]);
    // The frame exported through the message interface (150 bytes, spectrum then oscilloscope)
    // for time t: the nearest stored frame within 400 ms, else all zeros (false).
    bool PickExportFrame(std::int32_t t, std::uint8_t *frame);
    // The analyser frame for time t of the wanted kind (1 or 2) into frame (150 bytes): true
    // with a frame or the idle animation, false when the nearest frame is exactly 400 ms away.
    bool PickAnalyzerFrame(std::int32_t t, int wantedKind, std::uint8_t *frame);
    // The level 0..255 of channel 0 or 1 at time t, or -1 when none lies within 200 ms.
    [[nodiscard]] int Level(int channel, std::int32_t t);

    [[nodiscard]] int Capacity() const;

    static constexpr int kMaxChannels = 64;

private:
    struct AnalyzerEntry {
        std::uint8_t frame[kAnalyzerFrameBytes];
        std::uint8_t kind;
        // The spectrum half is made when the entry is first picked, from its window's samples
        // kept in the block ring: most frames are never looked at (the analyser draws 60 a
        // second, a file decodes far faster than it plays), and the half comes out the same.
        bool spectrumPending;
        // The window's first sample in its last block (negative: that many in the block before).
        std::int16_t windowStart;
        float scale;
        std::uint64_t block; // the block the window ends in
    };
    // One block the spectrum frames read: the first two channels of 576 frames as they came.
    struct PcmBlock {
        std::uint8_t channels; // 1 or 2
        std::uint8_t bitsPerSample;
        std::uint8_t data[kVisPoints * 2 * 3];
    };

    void StoreAnalyzerLocked(const std::uint8_t *frame, std::int32_t t, std::uint8_t kind)
        VELMOR_REQUIRES(analyzerLock_);
    // The spectrum of a pending entry, made now.
    void CompleteAnalyzerLocked(int index) VELMOR_REQUIRES(analyzerLock_);
    void AllocateVisRingLocked() VELMOR_REQUIRES(visLock_);

    mutable Mutex settingsLock_;
    VisEnvironment environment_ VELMOR_GUARDED_BY(settingsLock_);

    // Vis ring, module counts and stream info.
    mutable Mutex visLock_;
    bool moduleRunning_ VELMOR_GUARDED_BY(visLock_) = false;
    int spectrumChannels_ VELMOR_GUARDED_BY(visLock_) = 0;
    int waveformChannels_ VELMOR_GUARDED_BY(visLock_) = 0;
    int visBlockSize_ VELMOR_GUARDED_BY(visLock_) = 4 * kVisPoints;
    std::vector<std::int32_t> visStamps_ VELMOR_GUARDED_BY(visLock_);
    std::vector<std::uint8_t> visBlocks_ VELMOR_GUARDED_BY(visLock_);
    int visWrite_ VELMOR_GUARDED_BY(visLock_) = 0;
    int visFound_ VELMOR_GUARDED_BY(visLock_) = 0;
    std::int32_t visRate_ VELMOR_GUARDED_BY(visLock_) = 44100;
    std::int32_t visChannels_ VELMOR_GUARDED_BY(visLock_) = 2;
    int capacity_ VELMOR_GUARDED_BY(visLock_) = 0;

    // Analyser ring, with the producer's accumulator.
    mutable Mutex analyzerLock_;
    std::vector<std::int32_t> analyzerStamps_ VELMOR_GUARDED_BY(analyzerLock_);
    std::vector<AnalyzerEntry> analyzerEntries_ VELMOR_GUARDED_BY(analyzerLock_);
    int analyzerWrite_ VELMOR_GUARDED_BY(analyzerLock_) = 0;
    int analyzerFound_ VELMOR_GUARDED_BY(analyzerLock_) = 0;
    AnalyzerIdleAnimation idle_ VELMOR_GUARDED_BY(analyzerLock_);
    std::int32_t frameStep_ VELMOR_GUARDED_BY(analyzerLock_) = 6; // ms between frames
    // Samples in the 512-point window so far (256..511 between blocks once the first frame is
    // made), all from the last block or two: the blocks are kept, the window is not.
    int accFill_ VELMOR_GUARDED_BY(analyzerLock_) = 0;
    // Blocks by sequence number modulo the size; big enough for every stored frame's window,
    // or only two when that much memory cannot be had (spectra are then made as frames come).
    std::vector<PcmBlock> blocks_ VELMOR_GUARDED_BY(analyzerLock_);
    std::uint64_t nextBlock_ VELMOR_GUARDED_BY(analyzerLock_) = 0;
    bool spectraAtOnce_ VELMOR_GUARDED_BY(analyzerLock_) = false;

    // Level ring.
    mutable Mutex levelLock_;
    std::vector<std::int32_t> levelStamps_ VELMOR_GUARDED_BY(levelLock_);
    std::vector<std::array<std::uint8_t, 2>> levels_ VELMOR_GUARDED_BY(levelLock_);
    int levelWrite_ VELMOR_GUARDED_BY(levelLock_) = 0;
    int levelFound_ VELMOR_GUARDED_BY(levelLock_) = 0;
    LevelMeter meter_ VELMOR_GUARDED_BY(levelLock_);
};

} // namespace velmor
