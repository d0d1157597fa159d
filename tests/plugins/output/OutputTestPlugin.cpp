// The scriptable test output plug-in: logs every call (administrative ones with the host fields
// it finds in its record; "write <bytes>", "canwrite -> <n>", "isplaying -> <n>",
// "pause <arg>", "volume <v>", "pan <p>" from the input module; the two time queries, which a
// player polls many times a second, are not logged) and faults on request. It takes every
// write; "canwrite=<n>" sets what canWrite answers (65536 by default; 0 holds the decoder) and
// "isplaying=<n>" what isPlaying answers (0). Variants are built from this file by
// definitions: VELMOR_TEST_BAD_VERSION, VELMOR_TEST_NULL_RECORD, VELMOR_TEST_NO_EXPORT.
#include "TestPlugin.h"
#include "velmor/Velmor.h"

using namespace velmor;
using namespace velmor::testplugin;

namespace {

OutputModule gModule;

const char *IdentityText() {
    // Only a host that replaced the number leaves a text here.
    return gModule.identity.fileName ? gModule.identity.fileName : "(null)";
}

void VELMOR_CDECL Configure(VelmorWindow) {
    Log("configure");
    MaybeFault("configure");
}
void VELMOR_CDECL About(VelmorWindow) {
    Log("about");
}
void VELMOR_CDECL Init() {
    Log("init identity=%s main=%d module=%d", IdentityText(), gModule.mainWindow != nullptr,
        gModule.moduleHandle == OwnModule());
    MaybeFault("init");
}
void VELMOR_CDECL Quit() {
    Log("quit identity=%s", IdentityText());
    MaybeFault("quit");
}
int32_t VELMOR_CDECL Open(int32_t rate, int32_t channels, int32_t bits, int32_t, int32_t) {
    Log("open %d %d %d", rate, channels, bits);
    return 0;
}
void VELMOR_CDECL Close() {
    Log("close");
}
int32_t VELMOR_CDECL Write(const void *, int32_t bytes) {
    Log("write %d", bytes);
    return 0;
}
int32_t VELMOR_CDECL CanWrite() {
    const int room = ControlInt("canwrite", 65536);
    Log("canwrite -> %d", room);
    return room;
}
int32_t VELMOR_CDECL IsPlaying() {
    const int playing = ControlInt("isplaying", 0);
    Log("isplaying -> %d", playing);
    return playing;
}
int gPaused = 0;
int32_t VELMOR_CDECL Pause(int32_t pause) {
    Log("pause %d", pause);
    const int was = gPaused;
    gPaused = pause != 0;
    return was;
}
void VELMOR_CDECL SetVolume(int32_t volume) {
    Log("volume %d", volume);
}
void VELMOR_CDECL SetPan(int32_t pan) {
    Log("pan %d", pan);
}
void VELMOR_CDECL Flush(int32_t timeMs) {
    Log("flush %d", timeMs);
}
int32_t VELMOR_CDECL OutputTime() {
    return 0;
}
int32_t VELMOR_CDECL WrittenTime() {
    return 0;
}

} // namespace

#ifdef VELMOR_TEST_NO_EXPORT
#define VELMOR_TEST_EXPORT velmorGetOutModuleMissing
#else
#define VELMOR_TEST_EXPORT velmorGetOutModule
#endif

extern "C" OutputModule *VELMOR_CDECL VELMOR_TEST_EXPORT() {
    Log("get");
#ifdef VELMOR_TEST_BAD_VERSION
    gModule.version = VELMOR_OUTPUT_VERSION + 1;
#else
    gModule.version = VELMOR_OUTPUT_VERSION;
#endif
    gModule.description = "Test output";
    gModule.identity.number = 7;
    gModule.configure = Configure;
    gModule.about = About;
    gModule.init = Init;
    gModule.quit = Quit;
    gModule.open = Open;
    gModule.close = Close;
    gModule.write = Write;
    gModule.canWrite = CanWrite;
    gModule.isPlaying = IsPlaying;
    gModule.pause = Pause;
    gModule.setVolume = SetVolume;
    gModule.setPan = SetPan;
    gModule.flush = Flush;
    gModule.getOutputTime = OutputTime;
    gModule.getWrittenTime = WrittenTime;
#ifdef VELMOR_TEST_NULL_RECORD
    return nullptr;
#else
    return &gModule;
#endif
}
