// The vis computations against plain references written here (a direct DFT, the band sums
// spelled out), and the rings' picking rules.
#include "playback/VisData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace velmor {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(VisTransform, TablesAsGiven) {
    const VisTables &t = GetVisTables();
    EXPECT_EQ(t.bitReverse[1], 256);
    EXPECT_EQ(t.bitReverse[2], 128);
    EXPECT_EQ(t.bitReverse[511], 511);
    EXPECT_EQ(t.bitReverse[0b100000011], 0b110000001);
    EXPECT_FLOAT_EQ(t.window[0], 0.0f);
    EXPECT_FLOAT_EQ(t.window[256], 1.0f);
    EXPECT_FLOAT_EQ(t.window[128], 0.5f);
    EXPECT_FLOAT_EQ(t.twiddleRe[0], 1.0f);
    EXPECT_NEAR(t.twiddleIm[1], -1.0f, 1e-7); // r = bitrev(2) = 128: -sin(pi / 2)
    EXPECT_NEAR(t.twiddleRe[1], 0.0f, 1e-7);
}

TEST(VisTransform, FftGivesThePlainDftOfTheSameWindow) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1, 1);
    for (int round = 0; round < 4; ++round) {
        std::vector<float> re(512), im(512);
        for (int i = 0; i < 512; ++i) {
            re[i] = value(random) * GetVisTables().window[i];
            im[i] = round % 2 ? value(random) : 0.0f; // real input, as the analyser's, and complex
        }
        std::vector<std::complex<double>> expected(512);
        for (int k = 0; k < 512; ++k)
            for (int n = 0; n < 512; ++n)
                expected[k] +=
                    std::complex<double>(re[n], im[n]) * std::polar(1.0, -2 * kPi * k * n / 512);
        VisFft(re.data(), im.data());
        for (int k = 0; k < 512; ++k) {
            const int e = GetVisTables().bitReverse[k];
            ASSERT_NEAR(re[e], expected[k].real(), 2e-4) << k;
            ASSERT_NEAR(im[e], expected[k].imag(), 2e-4) << k;
        }
    }
}

// The band rule spelled out once more: edges through the approximate power of two, whole bins,
// and the Catmull-Rom partial bins.
double RefExp2(double x) {
    const long r = std::lrint(2 * x - 0.5);
    const int n = static_cast<int>(r >> 1);
    const double f = x - n;
    return std::pow(2.0, n) * (1 + f * (0.66023 + 0.33977 * f));
}
double RefMag(const float *m, int j) {
    return j >= 0 && j < 255 ? double(m[j]) : 0.0;
}
double RefInterpolate(const float *m, int i, double t) {
    const double p0 = RefMag(m, i - 1), p1 = RefMag(m, i), p2 = RefMag(m, i + 1),
                 p3 = RefMag(m, i + 2);
    return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                  (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}
std::vector<std::uint8_t> RefBands(const float *m) {
    std::vector<std::uint8_t> out(75);
    for (int k = 0; k < 75; ++k) {
        const double a = 1 + (255 / RefExp2(6.25)) * (RefExp2(k / 12.0) - 1);
        const double b = 1 + (255 / RefExp2(6.25)) * (RefExp2((k + 1) / 12.0) - 1);
        const int ia = int(a), ib = int(b);
        double sum = 0;
        if (ia == ib) {
            sum = RefInterpolate(m, ia, a - ia) * (b - a);
        } else {
            sum += RefInterpolate(m, ia, a - ia) * (1 - (a - ia));
            for (int j = ia + 1; j < ib; ++j)
                sum += m[j];
            if (b > ib)
                sum += RefInterpolate(m, ib, b - ib) * (b - ib);
        }
        sum = std::min(sum, 255.0);
        out[k] = std::uint8_t(std::lrint(std::max(sum, 0.0)));
    }
    return out;
}

TEST(VisTransform, BandEdgesAndSums) {
    EXPECT_DOUBLE_EQ(AnalyzerBandEdge(0), 1.0);
    EXPECT_NEAR(AnalyzerBandEdge(75), 1 + 255 / RefExp2(6.25) * (RefExp2(6.25) - 1), 1e-12);
    EXPECT_LT(AnalyzerBandEdge(75), 255.0);
    for (int k = 0; k < 75; ++k)
        EXPECT_LT(AnalyzerBandEdge(k), AnalyzerBandEdge(k + 1)) << k;
    EXPECT_DOUBLE_EQ(AnalyzerExp2(6.25), 64 * (1 + 0.25 * (0.66023 + 0.33977 * 0.25)));
    EXPECT_DOUBLE_EQ(AnalyzerExp2(1.0), 2.0);

    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(0, 40);
    for (int round = 0; round < 20; ++round) {
        float m[256];
        for (float &v : m)
            v = round == 0 ? 300.0f : value(random); // round 0 saturates every band
        std::uint8_t bands[75];
        AnalyzerSpectrumBands(m, bands);
        ASSERT_EQ(std::vector<std::uint8_t>(bands, bands + 75), RefBands(m)) << round;
    }
}

// 576 stereo 16-bit frames of a sine at bin "bin" of the 512-point transform.
std::vector<std::uint8_t> Tone(double bin, double amplitude, int channels = 2, int bits = 16,
                               int offset = 0) {
    const int bytes = bits / 8;
    std::vector<std::uint8_t> pcm(std::size_t(576) * channels * bytes);
    const std::int32_t max = bits == 16 ? 32767 : bits == 24 ? 8388607 : 127;
    for (int i = 0; i < 576; ++i)
        for (int c = 0; c < channels; ++c) {
            std::int32_t v =
                std::int32_t(amplitude * max * std::sin(2 * kPi * bin * (i + offset) / 512));
            if (bits == 8)
                v += 128;
            std::uint8_t *p = pcm.data() + (std::size_t(i) * channels + c) * bytes;
            for (int k = 0; k < bytes; ++k)
                p[k] = std::uint8_t(std::uint32_t(v) >> (8 * k));
        }
    return pcm;
}

int ArgMax(const std::uint8_t *v, int n) {
    return int(std::max_element(v, v + n) - v);
}

TEST(VisData, RingCapacity) {
    EXPECT_EQ(VisRingCapacity(2000, 44100), 784);
    EXPECT_EQ(VisRingCapacity(0, 44100), 1);
    EXPECT_EQ(VisRingCapacity(-5, 44100), 1);
    EXPECT_EQ(VisRingCapacity(1, 1), 1);
    EXPECT_EQ(VisRingCapacity(0x7FFFFFFF, 384000), kVisRingMaxEntries);
}

TEST(VisData, AStoredFrameShowsItsOwnWindowAndScale) {
    // The spectrum of a frame is made when it is first picked; it must be the one of its own
    // 512 samples at the scale in force when they came, whatever happened since.
    VisData vis;
    vis.Open(2000, 44100);
    VisEnvironment e;
    e.analyzerMode = 1;
    e.replayGain = true;
    e.nonReplayGainDb = -6.0f;
    vis.SetEnvironment(e);
    std::mt19937 random(11);
    std::vector<std::uint8_t> pcm(576 * 4);
    for (std::uint8_t &b : pcm)
        b = static_cast<std::uint8_t>(random());
    vis.AnalyzerAddPcm(pcm.data(), 2, 16, 1000);
    e.replayGain = false;
    vis.SetEnvironment(e);
    vis.AnalyzerAddPcm(pcm.data(), 2, 16, 1013); // newer frames, other scale

    float left[512], right[512];
    for (int i = 0; i < 512; ++i) {
        left[i] = SampleToFloat(pcm.data(), std::size_t(2 * i), 16);
        right[i] = SampleToFloat(pcm.data(), std::size_t(2 * i + 1), 16);
    }
    std::uint8_t want[75];
    AnalyzerSpectrum(left, right, static_cast<float>(0.5 / std::pow(10.0, 0.05 * -6.0)), want);
    std::uint8_t frame[150], again[150];
    ASSERT_TRUE(vis.PickAnalyzerFrame(1000, 1, frame));
    EXPECT_EQ(0, std::memcmp(frame, want, 75));
    ASSERT_TRUE(vis.PickExportFrame(1000, again));
    EXPECT_EQ(0, std::memcmp(frame, again, 150));
}

// The analyser's producer written the plain way, as a stream: every sample of the first two
// channels into a 512-point window, a frame each time it is full, then half of it kept.
struct PlainAnalyser {
    std::vector<float> left, right;
    struct Frame {
        std::int32_t stamp;
        std::uint8_t bands[75];
    };
    std::vector<Frame> frames;
    void Add(const std::uint8_t *pcm, int channels, int bits, std::int32_t stamp, float scale,
             std::int32_t step) {
        for (int i = 0; i < 576; ++i) {
            const std::size_t at = std::size_t(i) * channels;
            left.push_back(SampleToFloat(pcm, at, bits));
            right.push_back(SampleToFloat(pcm, at + (channels > 1 ? 1 : 0), bits));
            if (left.size() < 512)
                continue;
            Frame f{stamp, {}};
            AnalyzerSpectrum(left.data(), right.data(), scale, f.bands);
            frames.push_back(f);
            left.erase(left.begin(), left.begin() + 256);
            right.erase(right.begin(), right.begin() + 256);
            stamp += step;
        }
    }
};

// The smallest latency whose rings hold entries entries at 44.1 kHz.
std::int32_t LatencyFor(int entries) {
    std::int32_t ms = 0;
    while (VisRingCapacity(ms, 44100) < entries)
        ++ms;
    return ms;
}

TEST(VisData, SpectraMadeAtThePickEqualTheStreamsWindows) {
    // The frames are made from the kept blocks when picked, long after their samples came: each
    // must still be the one of its own window (across the block before, across blocks of other
    // modes, whatever the shape), up to the oldest frame the ring still holds.
    struct Case {
        int entries, channels, bits;
        bool oscilloscopeBetween; // a mode-2 block (no window) every fifth block
        int blocks;
    };
    constexpr Case kCases[] = {
        {1, 2, 16, false, 5},  {2, 2, 16, false, 9},   {3, 1, 16, true, 20},
        {8, 2, 24, false, 40}, {8, 6, 16, true, 40},   {8, 1, 8, false, 40},
        {50, 2, 16, true, 90}, {51, 3, 24, false, 90}, {784, 2, 16, false, 400},
    };
    std::mt19937 random(21);
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.entries << " entries, " << c.channels << " x " << c.bits << " bits");
        VisData vis;
        vis.Open(LatencyFor(c.entries), 44100);
        ASSERT_EQ(vis.Capacity(), c.entries);
        PlainAnalyser plain;
        // What the ring got, in order: a frame of plain, or -1 and the stamp of an oscilloscope.
        std::vector<std::pair<int, std::int32_t>> entries;
        VisEnvironment e;
        std::int32_t stamp = 1000;
        const int bytes = c.bits / 8;
        for (int b = 0; b < c.blocks; ++b) {
            std::vector<std::uint8_t> pcm(std::size_t(576) * c.channels * bytes);
            for (std::uint8_t &v : pcm)
                v = static_cast<std::uint8_t>(random());
            const bool oscilloscope = c.oscilloscopeBetween && b % 5 == 4;
            e.analyzerMode = oscilloscope ? 2 : 1;
            e.replayGain = b % 3 == 0; // the scale of each frame is the one when it came
            vis.SetEnvironment(e);
            vis.AnalyzerAddPcm(pcm.data(), c.channels, c.bits, stamp);
            if (oscilloscope) {
                entries.emplace_back(-1, stamp);
            } else {
                const std::size_t before = plain.frames.size();
                plain.Add(
                    pcm.data(), c.channels, c.bits, stamp,
                    e.replayGain ? static_cast<float>(0.5 / std::pow(10.0, 0.05 * -6.0)) : 0.5f, 6);
                for (std::size_t f = before; f < plain.frames.size(); ++f)
                    entries.emplace_back(static_cast<int>(f), plain.frames[f].stamp);
            }
            stamp += 13;
        }
        // Every spectrum frame the ring still holds, oldest first (as the analyser picks, in
        // time order). Frames are 6 ms apart and blocks 13: each stamp is its frame's alone.
        ASSERT_GE(entries.size(), std::size_t(c.entries));
        const std::size_t oldest = entries.size() - c.entries;
        // The scan starts where the last pick ended and stops at a near enough entry: a first
        // pick well before the oldest entry finds it from anywhere.
        std::uint8_t frame[150];
        ASSERT_TRUE(vis.PickExportFrame(entries[oldest].second - 200, frame));
        int checked = 0;
        for (std::size_t n = oldest; n < entries.size(); ++n) {
            if (entries[n].first < 0)
                continue;
            const PlainAnalyser::Frame &f = plain.frames[entries[n].first];
            ASSERT_TRUE(vis.PickAnalyzerFrame(f.stamp, 1, frame)) << f.stamp;
            ASSERT_EQ(0, std::memcmp(frame, f.bands, 75)) << "frame at " << f.stamp;
            ++checked;
        }
        EXPECT_GT(checked, 0);
        // Asked again (made once, kept) and through the export: the same.
        std::uint8_t first[150], again[150];
        ASSERT_TRUE(vis.PickExportFrame(plain.frames.back().stamp, first));
        ASSERT_TRUE(vis.PickAnalyzerFrame(plain.frames.back().stamp, 1, again));
        EXPECT_EQ(0, std::memcmp(first, again, 150));
        EXPECT_EQ(0, std::memcmp(first, plain.frames.back().bands, 75));
    }
}

TEST(VisData, AnalyserFramesFromPcm) {
    VisData vis;
    vis.Open(2000, 44100);
    VisEnvironment e;
    e.analyzerMode = 1;
    vis.SetEnvironment(e);
    // The first call yields one frame at its stamp, the next two, 256 samples (6 ms) apart.
    const std::vector<std::uint8_t> tone = Tone(40, 0.5);
    vis.AnalyzerAddPcm(tone.data(), 2, 16, 1000);
    vis.AnalyzerAddPcm(Tone(40, 0.5, 2, 16, 576).data(), 2, 16, 1013);
    std::uint8_t frame[150];
    for (std::int32_t t : {1000, 1013, 1019}) {
        ASSERT_TRUE(vis.PickAnalyzerFrame(t, 1, frame));
        // Bin 40 falls in the band whose edges hold it.
        int band = 0;
        while (AnalyzerBandEdge(band + 1) <= 40)
            ++band;
        EXPECT_NEAR(ArgMax(frame, 75), band, 1) << t;
        // Full scale summed over two channels and halved: about 64 in the tone's band.
        EXPECT_NEAR(frame[ArgMax(frame, 75)], 64, 8) << t;
        EXPECT_LT(frame[70], 3) << t;
    }
    // Asking for the oscilloscope of spectrum frames gives the idle animation.
    ASSERT_TRUE(vis.PickAnalyzerFrame(1000, 2, frame));
    EXPECT_EQ(std::count(frame, frame + 75, 15), 1);
    // A level was stored with each call.
    EXPECT_GT(vis.Level(0, 1000), 0);
    EXPECT_EQ(vis.Level(0, 5000), -1);
}

TEST(VisData, AnalyserModes) {
    VisData vis;
    vis.Open(1000, 44100);
    VisEnvironment e;
    e.analyzerMode = 2;
    vis.SetEnvironment(e);
    const std::vector<std::uint8_t> tone = Tone(10, 1.0, 1);
    vis.AnalyzerAddPcm(tone.data(), 1, 16, 500);
    std::uint8_t frame[150];
    ASSERT_TRUE(vis.PickAnalyzerFrame(500, 2, frame));
    std::int8_t expected[75];
    AnalyzerOscilloscope(tone.data(), 1, 16, expected);
    EXPECT_EQ(std::memcmp(frame + 75, expected, 75), 0);
    EXPECT_EQ(vis.Level(0, 500), -1); // mode 2 keeps no levels

    // Export mode computes both halves, answered as mode 3.
    e.exportMode = true;
    vis.SetEnvironment(e);
    EXPECT_EQ(vis.AnalyzerModeAnswer(), 3);
    vis.AnalyzerAddPcm(tone.data(), 1, 16, 900);
    ASSERT_TRUE(vis.PickAnalyzerFrame(900, 1, frame));
    EXPECT_EQ(std::memcmp(frame + 75, expected, 75), 0);
    EXPECT_GT(*std::max_element(frame, frame + 75), 0);

    e = {};
    e.analyzerMode = 4;
    vis.SetEnvironment(e);
    EXPECT_EQ(vis.AnalyzerModeAnswer(), 4);
    e.mainWindowClosed = e.playlistEditorOpen = true;
    vis.SetEnvironment(e);
    EXPECT_EQ(vis.AnalyzerModeAnswer(), 1);
}

TEST(VisData, OscilloscopePointsAndLevels) {
    // Point i reads sample floor(i * 576 / 75); the mean of the channels' top bytes / 8.
    std::vector<std::uint8_t> pcm(576 * 2 * 2, 0);
    for (int i = 0; i < 576; ++i) {
        pcm[4 * i + 1] = std::uint8_t(std::int8_t(i % 2 ? -128 : 100)); // left top byte
        pcm[4 * i + 3] = std::uint8_t(std::int8_t(i % 2 ? -128 : 20));  // right
    }
    std::int8_t points[75];
    AnalyzerOscilloscope(pcm.data(), 2, 16, points);
    for (int i = 0; i < 75; ++i) {
        const int s = i * 576 / 75;
        EXPECT_EQ(points[i], s % 2 ? -16 : 8) << i; // (100 + 20) / 2 / 8 = 7.5 -> 8 (even)
    }

    LevelMeter meter;
    meter.SetRate(44100);
    EXPECT_FLOAT_EQ(meter.attack, 0.003f);
    const std::vector<std::uint8_t> loud = Tone(10, 1.0);
    std::array<std::uint8_t, 2> bytes{};
    for (int i = 0; i < 200; ++i)
        bytes = meter.Run(loud.data(), 2, 16, true);
    EXPECT_EQ(bytes[0], 255); // x 5 of a level near 80 is limited
    bytes = LevelMeter{}.Run(loud.data(), 2, 16, false);
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_GT(bytes[0], 0);
}

TEST(VisData, LevelMeterFollowsThePlainRecursion) {
    // The meter, sample by sample as it reads: k is the attack while rising, else the release,
    // and l = l (1 - k) + k |top byte|; bytes are l x 2.5 (x 5 with ReplayGain), limited.
    struct Case {
        int channels, bits, rate;
        bool replayGain;
    };
    constexpr Case kCases[] = {{1, 16, 44100, false}, {2, 16, 44100, true},  {2, 8, 8000, false},
                               {2, 24, 96000, true},  {6, 16, 48000, false}, {3, 24, 22050, false}};
    std::mt19937 random(8);
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.channels << " x " << c.bits << " bits");
        LevelMeter meter;
        meter.SetRate(c.rate);
        float level[2] = {0, 0};
        const int bytes = c.bits / 8;
        for (int block = 0; block < 30; ++block) {
            // Loud and quiet stretches, so both the attack and the release run.
            const int amplitude = block % 4 == 3 ? 2 : 256;
            std::vector<std::uint8_t> pcm(std::size_t(576) * c.channels * bytes);
            for (std::uint8_t &v : pcm)
                v = static_cast<std::uint8_t>(random());
            for (std::size_t s = 0; s < pcm.size() / bytes; ++s) {
                const int top = static_cast<int>(random() % amplitude) - amplitude / 2;
                pcm[s * bytes + bytes - 1] =
                    static_cast<std::uint8_t>(c.bits == 8 ? top + 128 : top);
            }
            std::uint8_t want[2];
            for (int ch = 0; ch < 2; ++ch) {
                float l = level[ch];
                for (int i = 0; i < 576; ++i) {
                    const std::uint8_t b =
                        pcm[(std::size_t(i) * c.channels + std::min(ch, c.channels - 1)) * bytes +
                            bytes - 1];
                    const float x =
                        static_cast<float>(std::abs(c.bits == 8 ? b - 128 : std::int8_t(b)));
                    const float k = x > l ? meter.attack : meter.release;
                    l = l * (1 - k) + k * x;
                }
                level[ch] = l;
                want[ch] =
                    static_cast<std::uint8_t>(std::min(l * (c.replayGain ? 5.0f : 2.5f), 255.0f));
            }
            const std::array<std::uint8_t, 2> got =
                meter.Run(pcm.data(), c.channels, c.bits, c.replayGain);
            ASSERT_EQ(got[0], want[0]) << block;
            ASSERT_EQ(got[1], want[1]) << block;
            ASSERT_EQ(meter.level[0], level[0]) << block;
            ASSERT_EQ(meter.level[1], level[1]) << block;
        }
    }
}

TEST(VisData, AnalyzerAddKindsAndTheIdleAnimation) {
    VisData vis;
    std::uint8_t data[150];
    for (int i = 0; i < 150; ++i)
        data[i] = std::uint8_t(i + 1);
    EXPECT_EQ(vis.AnalyzerAdd(data, 0, 1), 1); // no ring before visOpen
    vis.Open(100, 44100);
    std::uint8_t frame[150];
    // A plug-in's kind 3 keeps the spectrum only; the host's marked frame keeps both.
    EXPECT_EQ(vis.AnalyzerAdd(data, 100, 3), 0);
    ASSERT_TRUE(vis.PickAnalyzerFrame(100, 1, frame));
    EXPECT_EQ(std::memcmp(frame, data, 75), 0);
    EXPECT_EQ(frame[75], 0);
    EXPECT_EQ(vis.AnalyzerAdd(data, 200, kAnalyzerHostBoth | 3), 0);
    ASSERT_TRUE(vis.PickAnalyzerFrame(200, 2, frame));
    EXPECT_EQ(std::memcmp(frame, data, 150), 0);
    // Oscilloscope alone: its 75 bytes come first in data.
    EXPECT_EQ(vis.AnalyzerAdd(data, 300, 2), 0);
    ASSERT_TRUE(vis.PickAnalyzerFrame(300, 2, frame));
    EXPECT_EQ(std::memcmp(frame + 75, data, 75), 0);
    // Exactly 400 ms away: nothing. Farther: the idle animation, counter by counter.
    EXPECT_FALSE(vis.PickAnalyzerFrame(700, 2, frame));
    for (int counter = 0; counter < 160; ++counter) {
        ASSERT_TRUE(vis.PickAnalyzerFrame(100000, 1, frame));
        const int p = counter % 150;
        EXPECT_EQ(ArgMax(frame, 75), p < 75 ? p : 149 - p) << counter;
        EXPECT_EQ(frame[ArgMax(frame, 75)], 15);
        for (int i = 0; i < 75; ++i)
            ASSERT_EQ(std::int8_t(frame[75 + i]),
                      std::int8_t(std::trunc(7 * std::sin((counter + i) * 0.1))));
    }
    // A found frame resets the counter.
    ASSERT_TRUE(vis.PickAnalyzerFrame(300, 2, frame));
    ASSERT_TRUE(vis.PickAnalyzerFrame(100000, 1, frame));
    EXPECT_EQ(frame[0], 15);
    vis.Close();
    EXPECT_EQ(vis.AnalyzerAdd(data, 0, 1), 1);
}

TEST(VisData, VisRingPicksTheEntryAfterTheNearest) {
    VisData vis;
    vis.Open(100, 44100); // 39 entries
    EXPECT_EQ(vis.VisMode(nullptr, nullptr), 0);
    vis.ModuleStarted(1, 1);
    std::int32_t s = 0, w = 0;
    EXPECT_EQ(vis.VisMode(&s, &w), 1);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(w, 1);
    std::vector<std::uint8_t> block(2 * 576);
    for (int i = 0; i < 10; ++i) {
        std::fill(block.begin(), block.end(), std::uint8_t(i));
        EXPECT_EQ(vis.VisAdd(block.data(), 1000 + 20 * i), 0);
    }
    EXPECT_EQ(vis.PickVisBlock(1041)[0], 3); // nearest is 1040 (entry 2), the next is entry 3
    EXPECT_EQ(vis.PickVisBlock(1180).size(), 2u * 576);
    EXPECT_EQ(vis.PickVisBlock(1180)[0], 0); // entry 9 is the nearest; entry 10 is unwritten
    vis.ModuleStopped();
    EXPECT_TRUE(vis.PickVisBlock(1000).empty());
    EXPECT_EQ(vis.VisAdd(block.data(), 0), 1);

    VisData one;
    one.Open(1, 8000); // one entry: always entry 0
    one.ModuleStarted(0, 1);
    std::fill(block.begin(), block.begin() + 576, 7);
    one.VisAdd(block.data(), 5);
    EXPECT_EQ(one.PickVisBlock(99999)[0], 7);
}

TEST(VisData, VisBlocks) {
    struct Case {
        const char *name;
        int channels, bits, spectrum, waveform;
    };
    const Case kCases[] = {
        {"stereo, both stereo", 2, 16, 2, 2},  {"mono asks for two of each", 1, 16, 2, 2},
        {"stereo summed to one", 2, 24, 1, 1}, {"8-bit", 1, 8, 1, 1},
        {"waveform only", 2, 16, 0, 2},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        // Quiet enough that no bin saturates.
        const std::vector<std::uint8_t> pcm = Tone(32, 0.15, c.channels, c.bits);
        std::vector<std::uint8_t> block((c.spectrum + c.waveform) * 576, 0xEE);
        BuildVisBlock(pcm.data(), c.channels, c.bits, c.spectrum, c.waveform, block.data());
        for (int ch = 0; ch < c.spectrum; ++ch) {
            const std::uint8_t *spectrum = block.data() + ch * 576;
            // Bin 32 is bytes 64 (the mean with bin 31) and 65.
            EXPECT_EQ(ArgMax(spectrum, 512) / 2, 32) << ch;
            // The tail halves the last bin.
            EXPECT_EQ(spectrum[575], 0);
        }
        if (c.channels == 1 && c.spectrum == 2)
            EXPECT_EQ(std::memcmp(block.data(), block.data() + 576, 576), 0);
        const std::uint8_t *wave = block.data() + c.spectrum * 576;
        for (int i = 0; i < 576; ++i)
            ASSERT_EQ(std::int8_t(wave[i]),
                      SampleTopByte(pcm.data(), std::size_t(i) * c.channels, c.bits))
                << i;
        if (c.waveform == 2)
            for (int i = 0; i < 576; ++i)
                ASSERT_EQ(std::int8_t(wave[576 + i]),
                          SampleTopByte(pcm.data(), std::size_t(i) * c.channels + (c.channels - 1),
                                        c.bits));
    }
}

TEST(VisData, FramesForTheVisThreadAndTheExport) {
    VisData vis;
    vis.Open(500, 44100);
    vis.ModuleStarted(1, 2); // one spectrum channel, two waveform channels
    std::vector<std::uint8_t> block(3 * 576);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(i / 576 + 1); // 1, 2, 3 per row
    vis.VisAdd(block.data(), 1000);
    vis.VisAdd(block.data(), 1020);
    std::uint8_t spectrum[2][576];
    std::int8_t waveform[2][576];
    ASSERT_TRUE(vis.FillVisFrame(1000, spectrum, waveform)); // the entry after the nearest
    EXPECT_EQ(spectrum[0][100], 1);
    EXPECT_EQ(spectrum[1][100], 0); // the module wants one spectrum row
    EXPECT_EQ(waveform[0][575], 2);
    EXPECT_EQ(waveform[1][0], 3);
    vis.ModuleStopped();
    EXPECT_FALSE(vis.FillVisFrame(1000, spectrum, waveform));
    EXPECT_EQ(spectrum[0][100], 0);

    // The export: the nearest frame within 400 ms, else zeros, never the idle animation.
    std::uint8_t frame[150];
    EXPECT_FALSE(vis.PickExportFrame(1000, frame));
    EXPECT_EQ(*std::max_element(frame, frame + 150), 0);
    std::uint8_t data[150];
    std::fill(data, data + 150, 9);
    vis.AnalyzerAdd(data, 1000, kAnalyzerHostBoth | 3);
    ASSERT_TRUE(vis.PickExportFrame(1100, frame));
    EXPECT_EQ(frame[149], 9);
    EXPECT_FALSE(vis.PickExportFrame(1400, frame));
    EXPECT_EQ(frame[0], 0);
}

TEST(VisData, VisAddPcmOnlyWhileAModuleRuns) {
    VisData vis;
    vis.Open(500, 44100);
    const std::vector<std::uint8_t> pcm = Tone(20, 0.5);
    vis.VisAddPcm(pcm.data(), 2, 16, 100);
    EXPECT_EQ(vis.PickVisBlock(100).size(), 4u * 576); // the default block size, never written
    vis.ModuleStarted(2, 0);
    vis.VisAddPcm(pcm.data(), 2, 16, 100);
    vis.VisAddPcm(pcm.data(), 99, 16, 120); // rejected shapes
    vis.VisAddPcm(pcm.data(), 2, 12, 120);
    const std::vector<std::uint8_t> got = vis.PickVisBlock(80); // nearest 100 (entry 0): entry 1
    ASSERT_EQ(got.size(), 2u * 576);
    EXPECT_EQ(*std::max_element(got.begin(), got.end()), 0);
    vis.VisSetInfo(48000, -1);
    EXPECT_EQ(vis.VisSampleRate(), 48000);
    EXPECT_EQ(vis.VisChannels(), 2);
}

} // namespace
} // namespace velmor
