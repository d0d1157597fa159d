// vis_test.dll: a scriptable visualization plug-in that records every frame it is given: each
// render logs a summary of the data the host wrote into the record (per channel the byte sum,
// the loudest spectrum bin and the first waveform sample). Orders (control file):
//   spectrum=N, waveform=N    channels wanted (default 2 and 2)
//   latency=MS, delay=MS      the record's latencyMs and delayMs (default 0 and 10)
//   init_result=N             what init answers (0 = ready)
//   stop_after=N              render answers 1 at its N-th call
//   log_time=1                after each render, "time <render> <ms>": the player's playing
//                             position (code 105) as the frame was drawn
//   init|render|quit|configure=fault   that call faults
#include "TestPlugin.h"
#include "velmor/Velmor.h"

namespace {

using namespace velmor;
using namespace velmor::testplugin;

VisModule g_module;
int g_renders = 0;

void VELMOR_CDECL Configure(VisModule *) noexcept {
    Log("configure");
    MaybeFault("configure");
}

std::int32_t VELMOR_CDECL Init(VisModule *m) noexcept {
    g_renders = 0;
    Log("init rate=%d channels=%d parent=%p priority=%d", m->sampleRate, m->channels,
        m->parentWindow, GetThreadPriority(GetCurrentThread()));
    MaybeFault("init");
    return ControlInt("init_result", 0);
}

std::int32_t VELMOR_CDECL Render(VisModule *m) noexcept {
    ++g_renders;
    char text[512];
    int at = std::snprintf(text, sizeof text, "render %d", g_renders);
    for (int c = 0; c < 2; ++c) {
        unsigned sum = 0, waveSum = 0;
        int peak = 0;
        for (int i = 0; i < VELMOR_VIS_POINTS; ++i) {
            sum += m->spectrumData[c][i];
            waveSum += static_cast<std::uint8_t>(m->waveformData[c][i]);
            if (i < 512 && m->spectrumData[c][i] > m->spectrumData[c][peak])
                peak = i;
        }
        at += std::snprintf(text + at, sizeof text - at, " s%d=%u peak%d=%d w%d=%u first%d=%d", c,
                            sum, c, peak / 2, c, waveSum, c, m->waveformData[c][0]);
    }
    Log("%s", text);
    if (ControlInt("log_time", 0) != 0 && m->parentWindow) {
        Log("stream %d rate=%d channels=%d", g_renders, m->sampleRate, m->channels);
        DWORD_PTR position = 0;
        if (SendMessageTimeoutW(static_cast<HWND>(m->parentWindow), WM_USER, 0, 105,
                                SMTO_ABORTIFHUNG, 2000, &position))
            Log("time %d %ld", g_renders, static_cast<long>(static_cast<LONG_PTR>(position)));
    }
    MaybeFault("render");
    const int stopAfter = ControlInt("stop_after", 0);
    return stopAfter > 0 && g_renders >= stopAfter ? 1 : 0;
}

void VELMOR_CDECL Quit(VisModule *) noexcept {
    Log("quit renders=%d", g_renders);
    MaybeFault("quit");
}

VisModule *VELMOR_CDECL GetModule(std::int32_t index) noexcept {
    Log("getModule %d", index);
    if (index != 0)
        return nullptr;
    g_module.latencyMs = ControlInt("latency", 0);
    g_module.delayMs = ControlInt("delay", 10);
    g_module.spectrumChannels = ControlInt("spectrum", 2);
    g_module.waveformChannels = ControlInt("waveform", 2);
    return &g_module;
}

} // namespace

extern "C" VELMOR_EXPORT_DECL VisHeader *VELMOR_CDECL
velmorVisGetHeader(VelmorWindow main) noexcept {
    static char description[] = "Velmor test visualization";
    static char name[] = "recorder";
    static VisHeader header;
    header.version = 0x101;
    header.description = description;
    header.getModule = GetModule;
    g_module.description = name;
    g_module.configure = Configure;
    g_module.init = Init;
    g_module.render = Render;
    g_module.quit = Quit;
    Log("velmorVisGetHeader %p", main);
    return &header;
}
