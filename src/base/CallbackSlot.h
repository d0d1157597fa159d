// The one place a plain C callback (a function handed to a plug-in, which carries no context)
// finds the object it serves: an owner installs the object for a span of time; the callbacks
// reach it only while the installation lives, and ending the installation waits until no
// callback is still inside it.
#pragma once

#include "base/ThreadSafety.h"

#include <optional>
#include <utility>

namespace velmor {

// Thread: any. A callback runs with the reader side held, so it must not wait for the thread
// that ends the installation, nor install or end one itself.
template <typename T> class CallbackSlot {
public:
    class [[nodiscard]] Installation {
    public:
        ~Installation() {
            if (slot_)
                slot_->Clear();
        }
        Installation(Installation &&other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
        Installation &operator=(Installation &&other) noexcept {
            if (this != &other) {
                if (slot_)
                    slot_->Clear();
                slot_ = std::exchange(other.slot_, nullptr);
            }
            return *this;
        }
        Installation(const Installation &) = delete;

    private:
        friend class CallbackSlot;
        explicit Installation(CallbackSlot &slot) : slot_(&slot) {}
        CallbackSlot *slot_;
    };

    // target serves the callbacks until the installation ends; nullopt while another one is
    // installed (the slot is taken).
    [[nodiscard]] std::optional<Installation> TryInstall(T &target) VELMOR_EXCLUDES(lock_) {
        WriterLock writing(lock_);
        if (target_)
            return std::nullopt;
        target_ = &target;
        return Installation(*this);
    }

    // call(target) when one is installed; returns its answer, else none.
    template <typename R, typename F> R With(R none, F &&call) VELMOR_EXCLUDES(lock_) {
        ReaderLock reading(lock_);
        return target_ ? call(*target_) : none;
    }
    template <typename F> void With(F &&call) VELMOR_EXCLUDES(lock_) {
        ReaderLock reading(lock_);
        if (target_)
            call(*target_);
    }

private:
    void Clear() VELMOR_EXCLUDES(lock_) {
        WriterLock writing(lock_);
        target_ = nullptr;
    }

    SharedMutex lock_;
    T *target_ VELMOR_GUARDED_BY(lock_) = nullptr;
};

} // namespace velmor
