// Start-up marks kept in memory: writing each one as it comes would slow the start it measures.
#include "base/win32/StartupTrace.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

namespace velmor {
namespace {

// Collects named times since the process was created and appends them to a file on request. The
// environment variable named here both switches the marks on and gives the file's path.
// StartupMark fills a fixed array in the static Trace, and WriteStartupTrace later prints and
// resets it.
constexpr char kTraceVariable[] = "VELMOR_STARTUP_TRACE";

struct Mark {
    // Only the pointer is kept, so the text must live until the trace is written, as a string
    // literal does.
    const char *name;
    double ms;
};

struct Trace {
    bool enabled = GetEnvironmentVariableA(kTraceVariable, nullptr, 0) != 0;
    std::array<Mark, 64> marks{};
    std::atomic<std::size_t> count{0};
};

Trace &TheTrace() {
    static Trace trace;
    return trace;
}

unsigned long long Ticks(const FILETIME &time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

void StartupMark(const char *name) noexcept {
    Trace &trace = TheTrace();
    if (!trace.enabled)
        return;
    FILETIME created{}, exited{}, kernel{}, user{}, now{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return;
    GetSystemTimePreciseAsFileTime(&now);
    // Each caller gets its own slot, even across threads. The count may run past the 64 slots;
    // later marks are dropped.
    const std::size_t at = trace.count.fetch_add(1);
    if (at >= trace.marks.size())
        return;
    // FILETIME counts 100 ns.
    trace.marks[at] = {name, static_cast<double>(Ticks(now) - Ticks(created)) / 10000.0};
}

void WriteStartupTrace() noexcept {
    Trace &trace = TheTrace();
    if (!trace.enabled)
        return;
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA(kTraceVariable, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    // Clamps that count, so 70 marks print 64, and resets it so that a second call does not repeat
    // them.
    const std::size_t count = std::min(trace.count.exchange(0), trace.marks.size());
    FILE *file = std::fopen(path, "a");
    if (file == nullptr)
        return;
    for (std::size_t i = 0; i < count; ++i)
        std::fprintf(file, "%s %.1f\n", trace.marks[i].name, trace.marks[i].ms);
    std::fclose(file);
}

} // namespace velmor
