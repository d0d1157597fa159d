// The analyser thread's loop.
#include "playback/win32/AnalyzerThread.h"

namespace velmor {

// Steps the attached analyser on a thread of its own: Start makes the quit event before the thread
// that waits on it, and Run holds lock_ while it uses the pointer Attach sets.
bool AnalyzerThread::Start() {
    if (thread_)
        return true;
    quit_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!quit_)
        return false;
    thread_.Reset(CreateThread(nullptr, kStackBytes, &AnalyzerThread::Entry, this,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    return thread_.Valid();
}

void AnalyzerThread::Attach(Analyzer *analyzer) {
    MutexLock guard(lock_);
    analyzer_ = analyzer;
}

void AnalyzerThread::Stop() {
    if (!thread_)
        return;
    // Both handles are released only after the wait, as Run uses quit_ until it returns.
    SetEvent(quit_.Get());
    WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
    quit_.Reset();
}

DWORD WINAPI AnalyzerThread::Entry(void *self) noexcept {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    try {
        static_cast<AnalyzerThread *>(self)->Run();
    } catch (...) {
        // Nothing leaves a thread entry; the analyser simply stops drawing.
    }
    return 0;
}

void AnalyzerThread::Run() {
    // One wait is both timer and quit test: a timeout means another step.
    while (WaitForSingleObject(quit_.Get(), kStepMs) == WAIT_TIMEOUT) {
        MutexLock guard(lock_);
        if (analyzer_)
            (void)analyzer_->Step();
    }
}

} // namespace velmor
