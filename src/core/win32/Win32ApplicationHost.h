// The Application API's view of the running program: the UI thread, the main window and the
// main loop's routing lists, into which plug-ins' message processors are adapted.
#pragma once

#include "core/win32/MainLoop.h"
#include "services/ApplicationApi.h"

#include <memory>
#include <vector>

namespace velmor {

struct App;

// UI thread. app must outlive the host; the adapters are removed from app.routing when the
// host is destroyed.
class Win32ApplicationHost final : public ApplicationHost {
public:
    explicit Win32ApplicationHost(App &app) : app_(app) {}
    Win32ApplicationHost(const Win32ApplicationHost &) = delete;
    Win32ApplicationHost &operator=(const Win32ApplicationHost &) = delete;
    ~Win32ApplicationHost();

    void *DuplicateUiThread() override;
    void *ModuleInstance() override;
    const char16_t *CommandLine() override;
    bool MayClose() override;
    void Close() override;
    intptr_t PumpOne() override;
    void AddProcessor(Dispatchable *processor) override;
    void RemoveProcessor(Dispatchable *processor) override;
    void AddModelessDialog(void *window) override;
    void RemoveModelessDialog(void *window) override;

private:
    // Offers messages to a plug-in's processor through its code 10.
    class ProcessorAdapter final : public MessageProcessor {
    public:
        explicit ProcessorAdapter(Dispatchable *processor) : processor_(processor) {}
        bool ProcessMessage(MSG &msg) noexcept override;
        Dispatchable *Target() const { return processor_; }
        void Retarget(Dispatchable *processor) { processor_ = processor; }

    private:
        Dispatchable *processor_;
    };

    HWND MainWindowHandle() const;

    App &app_;
    std::vector<std::unique_ptr<ProcessorAdapter>> adapters_;
    // Removed adapters are kept, inert, because the loop may still hold them in the list it is
    // walking; a later add reuses them, so they never outnumber the processors at any time.
    std::vector<std::unique_ptr<ProcessorAdapter>> spare_;
};

} // namespace velmor
