// The part of a start that waits until the main window has painted. It runs once: when the
// late-start timer comes, or earlier the moment something needs it (a question or command over
// the message interface, user input, a close). A call from inside the steps themselves, such as
// a plug-in's question during its init, returns at once and sees the start as far as it got.
#pragma once

#include <functional>
#include <utility>

namespace velmor {

class DeferredStart {
public:
    void Arm(std::function<void()> steps) { steps_ = std::move(steps); }

    // Runs the armed steps; nothing when they ran before or none are armed.
    void Run() {
        if (!steps_)
            return;
        // Taken out first: a call from inside the steps finds nothing left to run.
        std::function<void()> steps = std::move(steps_);
        steps_ = nullptr;
        steps();
    }

    [[nodiscard]] bool Pending() const { return static_cast<bool>(steps_); }

private:
    std::function<void()> steps_;
};

} // namespace velmor
