// in_test.dll: the scriptable, call-logging input plug-in of the system tests. Every call the
// player makes is logged; the control file sets its extension list ("ext", groups and
// descriptions separated by "|"), what it claims ("claim": a text the path must contain), its
// identification token ("token"), its video answer ("type") and faults in any call.
// Variants from compile definitions: VELMOR_IN_TEST_BAD_VERSION, VELMOR_IN_TEST_NULL_RECORD,
// VELMOR_IN_TEST_NO_EXPORT (its .def leaves the export out), VELMOR_IN_TEST_FAULT_INIT,
// VELMOR_IN_TEST_CHECK_HOST (init checks every host field) and VELMOR_IN_TEST_WIDE.
#include "TestPlugin.h"

#include "velmor/Velmor.h"

#include <string>

namespace {

using namespace velmor;
using namespace velmor::testplugin;

#if defined(VELMOR_IN_TEST_BAD_VERSION)
constexpr int32_t kVersion = VELMOR_INPUT_VERSION + 1;
#elif defined(VELMOR_IN_TEST_WIDE)
constexpr int32_t kVersion = VELMOR_INPUT_VERSION | 0x01000000;
#else
constexpr int32_t kVersion = VELMOR_INPUT_VERSION;
#endif
constexpr bool kWide = (kVersion & VELMOR_INPUT_WIDE_PATHS) != 0;
// Set before the export returns, so the log shows the host clearing 2, 4 and 8.
constexpr int32_t kInitialFlags = 0xF;

InputModule g_module;
std::string g_description;
std::string g_extensions;
std::string g_token;

std::string Utf8(const wchar_t *text) {
    if (!text)
        return "(null)";
    char out[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
    return out;
}

// A path argument, whichever form this build takes, as UTF-8 for the log.
std::string PathText(const void *path) {
    if (!path)
        return "(null)";
    if (kWide)
        return Utf8(static_cast<const wchar_t *>(path));
    wchar_t wide[2048] = {};
    MultiByteToWideChar(CP_ACP, 0, static_cast<const char *>(path), -1, wide, 2047);
    return Utf8(wide);
}

bool PathContains(const void *path, const std::string &text) {
    return path && !text.empty() && PathText(path).find(text) != std::string::npos;
}

// "tst;tst2|Test files|abc|ABC files" -> the record's NUL-separated pairs.
std::string ExtensionList(const std::string &spec) {
    std::string list = spec;
    for (char &c : list)
        if (c == '|')
            c = '\0';
    list.push_back('\0');
    list.push_back('\0');
    return list;
}

void VELMOR_CDECL Configure(VelmorWindow parent) {
    Log("configure %p", parent);
}
void VELMOR_CDECL About(VelmorWindow parent) {
    Log("about %p", parent);
}

#if defined(VELMOR_IN_TEST_CHECK_HOST)
// Every field the host fills before init, and the state it leaves setInfo and flags in.
void CheckHostFields() {
    std::string missing;
    auto need = [&](bool ok, const char *name) {
        if (!ok)
            missing += std::string(missing.empty() ? "" : ",") + name;
    };
    need(g_module.mainWindow != nullptr && IsWindow(static_cast<HWND>(g_module.mainWindow)),
         "mainWindow");
    need(g_module.moduleHandle == OwnModule(), "moduleHandle");
    need(g_module.visOpen, "visOpen");
    need(g_module.visClose, "visClose");
    need(g_module.analyzerAddPcm, "analyzerAddPcm");
    need(g_module.analyzerMode, "analyzerMode");
    need(g_module.analyzerAdd, "analyzerAdd");
    need(g_module.visAddPcm, "visAddPcm");
    need(g_module.visMode, "visMode");
    need(g_module.visAdd, "visAdd");
    need(g_module.visSetInfo, "visSetInfo");
    need(g_module.dspActive, "dspActive");
    need(g_module.dspProcess, "dspProcess");
    need(g_module.setInfo == nullptr, "setInfo-null");
    need(g_module.flags == VELMOR_INPUT_USES_OUTPUT, "flags");
    // The callbacks must be callable from here (the decoder thread calls them later).
    if (g_module.dspProcess)
        need(g_module.dspProcess(nullptr, 0, 16, 2, 44100) == 0, "dspProcess-call");
    if (missing.empty())
        Log("hostfields ok");
    else
        Log("hostfields missing %s", missing.c_str());
}
#endif

void VELMOR_CDECL Init() {
    Log("init mainWindow=%p flags=%d", g_module.mainWindow, static_cast<int>(g_module.flags));
#if defined(VELMOR_IN_TEST_CHECK_HOST)
    CheckHostFields();
#endif
#if defined(VELMOR_IN_TEST_FAULT_INIT)
    Log("init faulting");
    *static_cast<volatile int *>(nullptr) = 1;
#endif
    MaybeFault("init");
    g_token = Control("token");
    if (!g_token.empty())
        g_module.setInfo = reinterpret_cast<decltype(g_module.setInfo)>(
            reinterpret_cast<void *>(const_cast<char *>(g_token.c_str())));
}

void VELMOR_CDECL Quit() {
    // The host replaced the token with its callback after init.
    const bool replaced =
        g_module.setInfo != nullptr && reinterpret_cast<const void *>(g_module.setInfo) !=
                                           static_cast<const void *>(g_token.c_str());
    Log("quit setInfo=%s", replaced ? "host" : "unset");
    MaybeFault("quit");
}

void VELMOR_CDECL GetFileInfo(const void *path, void *title, int32_t *lengthMs) {
    Log("getfileinfo %s", PathText(path).c_str());
    if (title) {
        if (kWide)
            lstrcpynW(static_cast<wchar_t *>(title), L"Test title", 2048);
        else
            lstrcpynA(static_cast<char *>(title), "Test title", 2048);
    }
    if (lengthMs)
        *lengthMs = ControlInt("length", 1000);
}

int32_t VELMOR_CDECL InfoBox(const void *path, VelmorWindow parent) {
    Log("infobox %s %p", PathText(path).c_str(), parent);
    return 1;
}

int32_t VELMOR_CDECL ClaimsFile(const void *path) {
    const int32_t claimed = PathContains(path, Control("claim")) ? 1 : 0;
    Log("claims %s -> %d", PathText(path).c_str(), static_cast<int>(claimed));
    MaybeFault("claims");
    return claimed;
}

int32_t VELMOR_CDECL Play(const void *path) {
    Log("play %s", PathText(path).c_str());
    MaybeFault("play");
    return ControlInt("play", 0);
}

void VELMOR_CDECL Pause() {
    Log("pause");
}
void VELMOR_CDECL Unpause() {
    Log("unpause");
}
int32_t VELMOR_CDECL IsPaused() {
    return 0;
}
void VELMOR_CDECL Stop() {
    Log("stop");
}
int32_t VELMOR_CDECL GetLength() {
    return ControlInt("length", 1000);
}
int32_t VELMOR_CDECL GetOutputTime() {
    return 0;
}
void VELMOR_CDECL SetOutputTime(int32_t ms) {
    Log("seek %d", static_cast<int>(ms));
}
void VELMOR_CDECL SetVolume(int32_t volume) {
    Log("volume %d", static_cast<int>(volume));
}
void VELMOR_CDECL SetPan(int32_t pan) {
    Log("pan %d", static_cast<int>(pan));
}

} // namespace

extern "C" {

InputModule *VELMOR_CDECL velmorGetInModule2() {
    Log("getmodule");
    g_description = Control("desc", "Velmor test input");
    g_extensions = ExtensionList(Control("ext", "tst;tst2|Test files"));
    g_module = InputModule{};
    g_module.version = kVersion;
    g_module.description = g_description.c_str();
    g_module.extensionList = g_extensions.c_str();
    g_module.flags = kInitialFlags;
    g_module.configure = Configure;
    g_module.about = About;
    g_module.init = Init;
    g_module.quit = Quit;
    g_module.getFileInfo = GetFileInfo;
    g_module.infoBox = InfoBox;
    g_module.claimsFile = ClaimsFile;
    g_module.play = Play;
    g_module.pause = Pause;
    g_module.unpause = Unpause;
    g_module.isPaused = IsPaused;
    g_module.stop = Stop;
    g_module.getLength = GetLength;
    g_module.getOutputTime = GetOutputTime;
    g_module.setOutputTime = SetOutputTime;
    g_module.setVolume = SetVolume;
    g_module.setPan = SetPan;
#if defined(VELMOR_IN_TEST_CHECK_HOST)
    // A value the host must overwrite with null before init.
    g_module.setInfo = reinterpret_cast<decltype(g_module.setInfo)>(static_cast<uintptr_t>(1));
#endif
#if defined(VELMOR_IN_TEST_NULL_RECORD)
    return nullptr;
#else
    return &g_module;
#endif
}

// The video probe asks for "type" with an empty path.
int VELMOR_CDECL velmorGetExtendedFileInfo(const char *path, const char *field, char *value,
                                           int length) {
    Log("extinfo %s %s", path ? path : "(null)", field ? field : "(null)");
    const std::string type = Control("type");
    if (!field || lstrcmpiA(field, "type") != 0 || type.empty() || length <= 0)
        return 0;
    lstrcpynA(value, type.c_str(), length);
    return 1;
}

int VELMOR_CDECL velmorGetExtendedFileInfoW(const wchar_t *path, const char *field, wchar_t *value,
                                            int length) {
    Log("extinfoW %s %s", Utf8(path).c_str(), field ? field : "(null)");
    const std::string type = Control("typeW");
    if (!field || lstrcmpiA(field, "type") != 0 || type.empty() || length <= 0)
        return 0;
    MultiByteToWideChar(CP_ACP, 0, type.c_str(), -1, value, length);
    value[length - 1] = 0;
    return 1;
}

} // extern "C"
