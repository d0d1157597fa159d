// Marks along the start, for measuring it: with the environment variable VELMOR_STARTUP_TRACE
// naming a file, each mark keeps its time since the process was created, and WriteStartupTrace
// appends them to that file as "NAME MS" lines (bench/startup_bench.sh --trace reads them).
// Without the variable a mark costs one test of a flag. Any thread.
#pragma once

namespace velmor {

// `name` is a string literal (kept, not copied). Marks past the buffer's 64 are dropped.
void StartupMark(const char *name) noexcept;
// Appends the marks kept so far to the trace file and forgets them.
void WriteStartupTrace() noexcept;

} // namespace velmor
