// Dispatchables for the registry tests: a factory and an event callback that record what the
// player sends them, and the argument-array call a plug-in would make.
#pragma once

#include "velmor/Dispatchable.h"
#include "velmor/ServiceCodes.h"

#include <functional>
#include <string>
#include <vector>

namespace velmor::test {

// Calls code the way a plug-in does: an array of pointers to the argument values and a zeroed
// 16-byte result place. Returns dispatch's own return value; the result lands in *out.
template <typename R, typename... A>
int32_t CallAsPlugin(Dispatchable &target, int32_t code, R *out, A... args) {
    // The extra entry keeps the array from having zero length when there are no arguments; it is
    // not counted in the count passed on. The entries point at this function's own parameter
    // copies, so they are valid only until the call returns.
    void *argv[sizeof...(A) + 1] = {static_cast<void *>(&args)...};
    // Zeroed so that a code which writes no result reads back as 0 or null. R must fit in these 16
    // bytes and be copyable with memcpy.
    alignas(8) unsigned char place[16] = {};
    const int32_t handled = target.dispatch(code, place, argv, static_cast<int32_t>(sizeof...(A)));
    // Copied even when the code was not handled, so the caller's starting value in *out never
    // survives the call.
    if (out != nullptr)
        memcpy(out, place, sizeof(R));
    return handled;
}

// One line per call observed, so tests can compare whole sequences across several objects.
using Journal = std::vector<std::string>;

// Answers the factory codes from fixed values and records releases and notifications. The journal
// may be shared with other objects to show the order between them; it is not owned and must
// outlive this object.
class RecordingFactory final : public Dispatchable {
public:
    RecordingFactory(std::string name, uint32_t type, VelmorGuid guid, Journal *journal = nullptr,
                     bool answersGuid = true)
        : name_(std::move(name)), type_(type), guid_(guid), answersGuid_(answersGuid),
          journal_(journal) {}

    std::vector<int32_t> notifies;
    std::vector<Dispatchable *> released;
    // Optional hook, run after the message is recorded and before the result is written.
    std::function<void(int32_t message)> onNotify;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        switch (code) {
        case VELMOR_FACTORY_TYPE:
            DispatchResult(result, type_);
            return 1;
        case VELMOR_FACTORY_NAME:
            DispatchResult(result, name_.c_str());
            return 1;
        case VELMOR_FACTORY_GUID:
            // Returning 0 imitates a factory that does not know the GUID code at all.
            if (!answersGuid_)
                return 0;
            DispatchResult(result, guid_);
            return 1;
        case VELMOR_FACTORY_RELEASE_INTERFACE: {
            Dispatchable *iface = nullptr;
            // A missing argument returns 0 before anything is recorded, so the records hold
            // complete calls only.
            if (!DispatchArg(args, count, 0, iface))
                return 0;
            released.push_back(iface);
            Note("release");
            DispatchResult<int32_t>(result, 1);
            return 1;
        }
        case VELMOR_FACTORY_NOTIFY: {
            int32_t message = 0;
            if (!DispatchArg(args, count, 0, message))
                return 0;
            notifies.push_back(message);
            Note("notify " + std::to_string(message));
            if (onNotify)
                onNotify(message);
            DispatchResult<int32_t>(result, 0);
            return 1;
        }
        default:
            return 0;
        }
    }

private:
    // Prefixes the factory's name, so "notify 3" from a factory named "f" becomes "f notify 3".
    // Without a journal it does nothing.
    void Note(const std::string &what) {
        if (journal_ != nullptr)
            journal_->push_back(name_ + " " + what);
    }

    std::string name_;
    uint32_t type_;
    VelmorGuid guid_;
    bool answersGuid_;
    Journal *journal_;
};

struct Event {
    int32_t message;
    intptr_t p1;
    intptr_t p2;
    bool operator==(const Event &) const = default;
};

// Reports one event type and keeps every notification it gets. The journal is borrowed, as in
// RecordingFactory, while events is kept with or without one.
class RecordingCallback final : public Dispatchable {
public:
    RecordingCallback(std::string name, uint32_t eventType, Journal *journal = nullptr)
        : name_(std::move(name)), eventType_(eventType), journal_(journal) {}

    std::vector<Event> events;
    std::function<void(const Event &)> onEvent;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        switch (code) {
        case VELMOR_CALLBACK_EVENT_TYPE:
            DispatchResult(result, eventType_);
            return 1;
        case VELMOR_CALLBACK_NOTIFY: {
            Event e{};
            // All three arguments must be readable; otherwise nothing is recorded and the call
            // counts as not handled.
            if (!DispatchArg(args, count, 0, e.message) || !DispatchArg(args, count, 1, e.p1) ||
                !DispatchArg(args, count, 2, e.p2))
                return 0;
            events.push_back(e);
            if (journal_ != nullptr)
                journal_->push_back(name_ + " event " + std::to_string(e.message));
            // Runs after recording, so events that the hook raises appear in a shared journal
            // after the one that caused them.
            if (onEvent)
                onEvent(e);
            return 1;
        }
        default:
            return 0;
        }
    }

private:
    std::string name_;
    uint32_t eventType_;
    Journal *journal_;
};

} // namespace velmor::test
