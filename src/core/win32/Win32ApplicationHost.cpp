// Thread handle, module, shutdown request and message routing for the Application API.
#include "core/win32/Win32ApplicationHost.h"

#include "core/win32/App.h"
#include "ipc/MessageCodes.h"
#include "velmor/ServiceApis.h"

#include <algorithm>

namespace velmor {
// Gives callers the main window, the UI thread handle and a place in the message routing. Each
// processor is wrapped in an adapter that the routing can call; a failed dispatch counts as not
// consumed. Adapters in use sit in adapters_, and removed ones move to spare_ for the next
// AddProcessor.
bool Win32ApplicationHost::ProcessorAdapter::ProcessMessage(MSG &msg) noexcept {
    uint8_t consumed = 0;
    if (!DispatchInto(processor_, VELMOR_PROCESSOR_MESSAGE, &consumed, &msg))
        return false;
    return consumed != 0;
}

Win32ApplicationHost::~Win32ApplicationHost() {
    // The routing holds plain pointers, so they must go before adapters_ frees the objects. Spare
    // adapters were taken out earlier.
    for (const auto &adapter : adapters_)
        app_.routing.RemoveProcessor(adapter.get());
}

HWND Win32ApplicationHost::MainWindowHandle() const {
    return app_.mainWindow ? app_.mainWindow->Handle() : nullptr;
}

void *Win32ApplicationHost::DuplicateUiThread() {
    HANDLE copy = nullptr;
    // GetCurrentThread is a pseudo handle meaning whichever thread uses it; duplicating it gives a
    // real one. Until uiThread is set, the result therefore names the calling thread. The caller
    // owns the copy and must close it.
    const HANDLE source = app_.uiThread ? app_.uiThread.Get() : GetCurrentThread();
    if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

void *Win32ApplicationHost::ModuleInstance() {
    return app_.instance;
}

const char16_t *Win32ApplicationHost::CommandLine() {
    return reinterpret_cast<const char16_t *>(GetCommandLineW());
}

bool Win32ApplicationHost::MayClose() {
    const HWND main = MainWindowHandle();
    // SendMessageW waits for the window's answer; without a main window the answer is no.
    return main != nullptr && SendMessageW(main, WM_USER, 0, code::kMayClose) != 0;
}

void Win32ApplicationHost::Close() {
    if (const HWND main = MainWindowHandle())
        SendMessageW(main, WM_CLOSE, 0, 0);
}

intptr_t Win32ApplicationHost::PumpOne() {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        return 0;
    if (msg.message == WM_QUIT) {
        // The main loop must still see it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return static_cast<intptr_t>(msg.wParam);
    }
    app_.routing.Route(msg);
    return static_cast<intptr_t>(msg.wParam);
}

void Win32ApplicationHost::AddProcessor(Dispatchable *processor) {
    const bool known = std::any_of(adapters_.begin(), adapters_.end(),
                                   [&](const auto &a) { return a->Target() == processor; });
    // A processor is registered once however often it is added, so a single RemoveProcessor undoes
    // it.
    if (processor == nullptr || known)
        return;
    if (spare_.empty()) {
        adapters_.push_back(std::make_unique<ProcessorAdapter>(processor));
    } else {
        spare_.back()->Retarget(processor);
        adapters_.push_back(std::move(spare_.back()));
        spare_.pop_back();
    }
    // The vector may move its pointers as it grows, but the adapter itself stays put, so the
    // address given to the routing remains valid.
    app_.routing.AddProcessor(adapters_.back().get());
}

void Win32ApplicationHost::RemoveProcessor(Dispatchable *processor) {
    const auto at = std::find_if(adapters_.begin(), adapters_.end(),
                                 [&](const auto &a) { return a->Target() == processor; });
    if (at == adapters_.end())
        return;
    app_.routing.RemoveProcessor(at->get());
    (*at)->Retarget(nullptr); // a null target claims nothing
    // Kept rather than freed, so a processor that removes itself during its own ProcessMessage
    // does not destroy the adapter still running. The move must come before the erase, which would
    // otherwise delete it.
    spare_.push_back(std::move(*at));
    adapters_.erase(at);
}

void Win32ApplicationHost::AddModelessDialog(void *window) {
    app_.routing.AddModelessDialog(static_cast<HWND>(window));
}

void Win32ApplicationHost::RemoveModelessDialog(void *window) {
    app_.routing.RemoveModelessDialog(static_cast<HWND>(window));
}

} // namespace velmor
