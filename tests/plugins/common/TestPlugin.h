// Shared by the test plug-ins: a call log and a control file, both named by environment
// variables, so a system test can script a plug-in and read back every call it received.
//
//   VELMOR_TEST_PLUGIN_LOG  file to which each call is appended as one UTF-8 line:
//                           "<module file name>\t<thread id>\t<call and arguments>"
//   VELMOR_TEST_PLUGIN_CTL  control file of "module:key=value" lines; "*" as the module applies
//                           to every test plug-in, and the module's own line wins.
//
// The module name is the DLL's own file name in lower case (in_test.dll, out_test2.dll), so
// copies of one plug-in under different names are told apart. Header-only; Win32.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace velmor::testplugin {

inline HMODULE OwnModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnModule), &module);
    return module;
}

inline std::string ModuleName() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(OwnModule(), path, MAX_PATH);
    const char *name = std::strrchr(path, '\\');
    std::string result = name ? name + 1 : path;
    for (char &c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

inline std::string EnvPath(const char *name) {
    char value[MAX_PATH * 2] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// Appends one line; FILE_APPEND_DATA makes concurrent appends from several threads and
// processes land whole.
inline void Log(const char *format, ...) {
    const std::string path = EnvPath("VELMOR_TEST_PLUGIN_LOG");
    if (path.empty())
        return;
    char text[1536];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char line[2048];
    const int len = std::snprintf(line, sizeof line, "%s\t%lu\t%s\n", ModuleName().c_str(),
                                  GetCurrentThreadId(), text);
    if (len <= 0)
        return;
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(len < int(sizeof line) ? len : sizeof line - 1),
              &written, nullptr);
    CloseHandle(file);
}

// The control value for key, read afresh on every call (tests may change it while the player
// runs), or def when neither this module's nor the "*" line names it.
inline std::string Control(const char *key, const char *def = "") {
    const std::string path = EnvPath("VELMOR_TEST_PLUGIN_CTL");
    if (path.empty())
        return def;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return def;
    const std::string own = ModuleName() + ":" + key + "=";
    const std::string any = std::string("*:") + key + "=";
    std::string ownValue, anyValue;
    bool haveOwn = false, haveAny = false;
    char line[1024];
    while (std::fgets(line, sizeof line, file)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        if (!haveOwn && s.compare(0, own.size(), own) == 0) {
            ownValue = s.substr(own.size());
            haveOwn = true;
        } else if (!haveAny && s.compare(0, any.size(), any) == 0) {
            anyValue = s.substr(any.size());
            haveAny = true;
        }
    }
    std::fclose(file);
    return haveOwn ? ownValue : haveAny ? anyValue : std::string(def);
}

inline int ControlInt(const char *key, int def = 0) {
    const std::string value = Control(key, "");
    return value.empty() ? def : std::atoi(value.c_str());
}

// Faults on purpose when the control key is "fault" (an access violation the host's guard
// must catch), so each test plug-in can fault in any of its calls.
inline void MaybeFault(const char *call) {
    if (Control(call) == "fault") {
        Log("%s faulting", call);
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    }
}

} // namespace velmor::testplugin
