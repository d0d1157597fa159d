// Thread contracts the compiler checks: clang's thread-safety analysis (-Wthread-safety, an
// error in the native build) over annotated locks. Other compilers see plain code.
#pragma once

#include <mutex>
#include <shared_mutex>

#if defined(__clang__)
#define VELMOR_TSA(x) __attribute__((x))
#else
#define VELMOR_TSA(x)
#endif

#define VELMOR_CAPABILITY(x) VELMOR_TSA(capability(x))
#define VELMOR_SCOPED_CAPABILITY VELMOR_TSA(scoped_lockable)
#define VELMOR_GUARDED_BY(x) VELMOR_TSA(guarded_by(x))
#define VELMOR_PT_GUARDED_BY(x) VELMOR_TSA(pt_guarded_by(x))
#define VELMOR_REQUIRES(...) VELMOR_TSA(requires_capability(__VA_ARGS__))
#define VELMOR_REQUIRES_SHARED(...) VELMOR_TSA(requires_shared_capability(__VA_ARGS__))
#define VELMOR_ACQUIRE(...) VELMOR_TSA(acquire_capability(__VA_ARGS__))
#define VELMOR_ACQUIRE_SHARED(...) VELMOR_TSA(acquire_shared_capability(__VA_ARGS__))
#define VELMOR_RELEASE(...) VELMOR_TSA(release_capability(__VA_ARGS__))
#define VELMOR_RELEASE_SHARED(...) VELMOR_TSA(release_shared_capability(__VA_ARGS__))
#define VELMOR_RELEASE_GENERIC(...) VELMOR_TSA(release_generic_capability(__VA_ARGS__))
#define VELMOR_TRY_ACQUIRE(...) VELMOR_TSA(try_acquire_capability(__VA_ARGS__))
#define VELMOR_EXCLUDES(...) VELMOR_TSA(locks_excluded(__VA_ARGS__))
#define VELMOR_RETURN_CAPABILITY(x) VELMOR_TSA(lock_returned(x))
#define VELMOR_NO_THREAD_SAFETY_ANALYSIS VELMOR_TSA(no_thread_safety_analysis)

namespace velmor {

// A mutex the analysis knows. Lock through MutexLock.
class VELMOR_CAPABILITY("mutex") Mutex {
public:
    void Lock() VELMOR_ACQUIRE() { mutex_.lock(); }
    void Unlock() VELMOR_RELEASE() { mutex_.unlock(); }
    // For std::condition_variable waits, which the analysis cannot follow.
    std::mutex &Native() VELMOR_RETURN_CAPABILITY(this) { return mutex_; }

private:
    std::mutex mutex_;
};

// Holds a Mutex for one scope.
class VELMOR_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex &mutex) VELMOR_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLock() VELMOR_RELEASE() { mutex_.Unlock(); }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    Mutex &mutex_;
};

// A re-entrant mutex the analysis knows; the analysis itself does not follow re-entry (a
// function that locks twice in one body is reported), so nested locking goes through calls.
class VELMOR_CAPABILITY("mutex") RecursiveMutex {
public:
    void Lock() VELMOR_ACQUIRE() { mutex_.lock(); }
    void Unlock() VELMOR_RELEASE() { mutex_.unlock(); }
    // True when it was free or already held by this thread (then Unlock once more).
    [[nodiscard]] bool TryLock() VELMOR_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a RecursiveMutex for one scope.
class VELMOR_SCOPED_CAPABILITY RecursiveLock {
public:
    explicit RecursiveLock(RecursiveMutex &mutex) VELMOR_ACQUIRE(mutex) : mutex_(mutex) {
        mutex_.Lock();
    }
    ~RecursiveLock() VELMOR_RELEASE() { mutex_.Unlock(); }
    RecursiveLock(const RecursiveLock &) = delete;
    RecursiveLock &operator=(const RecursiveLock &) = delete;

private:
    RecursiveMutex &mutex_;
};

// A reader-writer mutex the analysis knows. Lock through ReaderLock and WriterLock.
class VELMOR_CAPABILITY("shared mutex") SharedMutex {
public:
    void Lock() VELMOR_ACQUIRE() { mutex_.lock(); }
    void Unlock() VELMOR_RELEASE() { mutex_.unlock(); }
    void LockShared() VELMOR_ACQUIRE_SHARED() { mutex_.lock_shared(); }
    void UnlockShared() VELMOR_RELEASE_SHARED() { mutex_.unlock_shared(); }

private:
    std::shared_mutex mutex_;
};

class VELMOR_SCOPED_CAPABILITY ReaderLock {
public:
    explicit ReaderLock(SharedMutex &mutex) VELMOR_ACQUIRE_SHARED(mutex) : mutex_(mutex) {
        mutex_.LockShared();
    }
    ~ReaderLock() VELMOR_RELEASE() { mutex_.UnlockShared(); }
    ReaderLock(const ReaderLock &) = delete;
    ReaderLock &operator=(const ReaderLock &) = delete;

private:
    SharedMutex &mutex_;
};

class VELMOR_SCOPED_CAPABILITY WriterLock {
public:
    explicit WriterLock(SharedMutex &mutex) VELMOR_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~WriterLock() VELMOR_RELEASE() { mutex_.Unlock(); }
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

private:
    SharedMutex &mutex_;
};

} // namespace velmor
