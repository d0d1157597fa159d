// dsp_test.dll: a scriptable DSP plug-in that logs every call. Module 0 passes the samples on;
// module 1 inverts them (so its work shows at the output). Orders (control file):
//   count_delta=N   modifySamples answers sampleCount + N: fewer frames, or the last frame
//                   repeated N times into the buffer's spare room
//   init|modifySamples|quit|configure=fault   that call faults
// VELMOR_TEST_BAD_VERSION builds a header of version 0x30, which hosts must refuse.
#include "TestPlugin.h"
#include "velmor/Velmor.h"

#include <cstring>

namespace {

using namespace velmor;
using namespace velmor::testplugin;

// Whole bytes per sample, never below 1, so the frame size worked out from it can't become zero:
// 24 bits give 3, 4 bits give 1.
int Bytes(int bits) {
    return bits / 8 > 0 ? bits / 8 : 1;
}

// The first sample of the block as a signed number, for the log.
long FirstSample(const void *samples, int bits) {
    const auto *p = static_cast<const std::uint8_t *>(samples);
    switch (bits) {
    case 8:
        // 8-bit samples are unsigned around 128, so a stored 128 is logged as 0.
        return p[0] - 128;
    case 16:
        return static_cast<std::int16_t>(p[0] | p[1] << 8);
    case 24:
        // The three bytes go into the top of the word so that their sign bit lands in bit 31; the
        // shift down then extends it. FF FF FF becomes FFFFFF00 and then -1.
        return static_cast<std::int32_t>(std::uint32_t(p[2]) << 24 | std::uint32_t(p[1]) << 16 |
                                         std::uint32_t(p[0]) << 8) >>
               8;
    default:
        return 0;
    }
}

// Works in place; values counts single samples over all channels, not frames. Depths other than 8,
// 16 and 24 are left unchanged.
void Invert(void *samples, int values, int bits) {
    auto *p = static_cast<std::uint8_t *>(samples);
    for (int i = 0; i < values; ++i) {
        if (bits == 8) {
            p[i] = static_cast<std::uint8_t>(255 - p[i]);
        } else if (bits == 16) {
            std::int16_t s;
            std::memcpy(&s, p + 2 * i, 2);
            // -32768 has no positive counterpart in 16 bits, so it is clamped to 32767 instead of
            // wrapping back to itself.
            s = static_cast<std::int16_t>(s == -32768 ? 32767 : -s);
            std::memcpy(p + 2 * i, &s, 2);
        } else if (bits == 24) {
            std::uint8_t *q = p + 3 * i;
            // Only the top byte carries the sign, so it alone is widened as signed; the lower two
            // must stay unsigned.
            std::int32_t s = q[0] | q[1] << 8 | static_cast<std::int8_t>(q[2]) * 65536;
            s = s == -8388608 ? 8388607 : -s;
            q[0] = static_cast<std::uint8_t>(s);
            q[1] = static_cast<std::uint8_t>(s >> 8);
            q[2] = static_cast<std::uint8_t>(s >> 16);
        }
    }
}

DspModule g_modules[2];

// Any pointer other than the second module's counts as module 0.
int Index(DspModule *m) {
    return m == &g_modules[1] ? 1 : 0;
}

void VELMOR_CDECL Configure(DspModule *m) noexcept {
    Log("configure %d parent=%p", Index(m), m->parentWindow);
    MaybeFault("configure");
}

std::int32_t VELMOR_CDECL Init(DspModule *m) noexcept {
    Log("init %d parent=%p module=%p", Index(m), m->parentWindow, m->moduleHandle);
    MaybeFault("init");
    return 0;
}

std::int32_t VELMOR_CDECL ModifySamples(DspModule *m, void *samples, std::int32_t count,
                                        std::int32_t bits, std::int32_t channels,
                                        std::int32_t rate) noexcept {
    // Logged ahead of the fault and the inversion, so a faulting call still leaves its line and
    // first= shows the sample as received.
    Log("modifySamples %d count=%d bits=%d channels=%d rate=%d first=%ld", Index(m), count, bits,
        channels, rate, samples && count > 0 ? FirstSample(samples, bits) : 0L);
    MaybeFault("modifySamples");
    if (!samples || count <= 0 || channels <= 0)
        return count;
    // Inverting comes before the length change, so frames repeated below are copies of inverted
    // ones.
    if (Index(m) == 1)
        Invert(samples, count * channels, bits);
    const int delta = ControlInt("count_delta", 0);
    if (delta < 0)
        return count + delta > 0 ? count + delta : 0;
    const int frame = Bytes(bits) * channels;
    auto *p = static_cast<std::uint8_t *>(samples);
    // The buffer must hold count + delta frames. With count 576 and delta 2, frame 575 is copied
    // to places 576 and 577; in 16-bit stereo, bytes 2300 to 2303 go to 2304 and 2308.
    for (int i = 0; i < delta; ++i)
        std::memcpy(p + std::size_t(count + i) * frame, p + std::size_t(count - 1) * frame, frame);
    return count + delta;
}

void VELMOR_CDECL Quit(DspModule *m) noexcept {
    Log("quit %d", Index(m));
    MaybeFault("quit");
}

DspModule *VELMOR_CDECL GetModule(std::int32_t index) noexcept {
    Log("getModule %d", index);
    return index == 0 || index == 1 ? &g_modules[index] : nullptr;
}

} // namespace

extern "C" VELMOR_EXPORT_DECL DspHeader *VELMOR_CDECL velmorDSPGetHeader2() noexcept {
    // Static storage keeps the header and its strings valid after the return; a repeated call
    // refills the same objects.
    static char description[] = "Velmor test DSP";
    static char names[2][16] = {"pass", "invert"};
    static DspHeader header;
#ifdef VELMOR_TEST_BAD_VERSION
    header.version = 0x30;
#else
    header.version = VELMOR_DSP_VERSION;
#endif
    header.description = description;
    header.getModule = GetModule;
    for (int i = 0; i < 2; ++i) {
        g_modules[i].description = names[i];
        g_modules[i].configure = Configure;
        g_modules[i].init = Init;
        g_modules[i].modifySamples = ModifySamples;
        g_modules[i].quit = Quit;
    }
    Log("velmorDSPGetHeader2");
    return &header;
}
