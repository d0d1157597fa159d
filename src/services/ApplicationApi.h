// The "Application API": the player's identity, paths and shutdown mark, and the main loop's
// routing lists, which plug-ins extend with message processors and modeless dialogs.
#pragma once

#include "velmor/Dispatchable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmor {

// What the service needs from the running program (the Win32 side implements it). UI thread;
// no method may throw.
class ApplicationHost {
public:
    // A new handle of the UI thread that the caller closes; null on failure.
    virtual void *DuplicateUiThread() = 0;
    virtual void *ModuleInstance() = 0;
    virtual const char16_t *CommandLine() = 0;
    // Asks the main window whether it may close (its message 649); true when it agrees.
    virtual bool MayClose() = 0;
    // Sends the main window its close message.
    virtual void Close() = 0;
    // One pending message through the loop's routing without waiting; a quit message is put
    // back. The message's wParam, 0 when none was pending.
    virtual intptr_t PumpOne() = 0;
    // The processor answers VELMOR_PROCESSOR_MESSAGE; adding one twice keeps one entry.
    virtual void AddProcessor(Dispatchable *processor) = 0;
    virtual void RemoveProcessor(Dispatchable *processor) = 0;
    virtual void AddModelessDialog(void *window) = 0;
    virtual void RemoveModelessDialog(void *window) = 0;

protected:
    ~ApplicationHost() = default;
};

struct ApplicationPaths {
    std::u16string programDir;
    std::u16string iniDir;
    std::u16string workingDir;
};

// UI thread. host must outlive the service.
class ApplicationApi final : public Dispatchable {
public:
    // The working directory text holds at most this many characters.
    static constexpr std::size_t kWorkingDirMax = 259;

    ApplicationApi(ApplicationHost &host, ApplicationPaths paths);
    ApplicationApi(const ApplicationApi &) = delete;
    ApplicationApi &operator=(const ApplicationApi &) = delete;
    ~ApplicationApi() = default;

    bool ShuttingDown() const { return shuttingDown_; }
    // Asks the main window; when it agrees, marks the shutdown and closes it. True when closed.
    bool RequestShutdown();
    // The text lives in a fixed buffer: the pointer that code 190 hands out stays valid.
    std::u16string_view WorkingDir() const { return workingDir_; }
    // Null counts as empty; longer texts are cut to kWorkingDirMax.
    void SetWorkingDir(const char16_t *dir);

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    ApplicationHost &host_;
    ApplicationPaths paths_;
    bool shuttingDown_ = false;
    char16_t workingDir_[kWorkingDirMax + 1] = {};
};

} // namespace velmor
