// The media-library requests of MediaLibrary.h.
#include "player/MediaLibrary.h"

namespace velmor {

std::uintptr_t MediaLibrary::Window() {
    if (port_ == nullptr)
        return 0;
    if (!registered_) {
        // Registering is looking up: the plug-in that registers the same name later gets this
        // code too, so asking before it loads is harmless.
        code_ = port_->RegisterName(library::kWindowName);
        registered_ = code_ != 0;
    }
    return registered_ ? port_->AskMainWindow(code_) : 0;
}

std::intptr_t MediaLibrary::Request(std::uint32_t code, std::uintptr_t wParam) {
    const std::uintptr_t window = Window();
    if (window == 0)
        return 0;
    return port_->SendRequest(window, code, wParam);
}

bool MediaLibrary::MenuCommand(int id) {
    if (!IsMenuCommand(id))
        return false;
    const std::uintptr_t window = Window();
    if (window == 0)
        return false;
    if (!port_->WindowShown(window))
        port_->SendCommand(library::kShowWindowCommand);
    (void)port_->SendRequest(window, library::kMenuCommand,
                             static_cast<std::uintptr_t>(id - library::kFirstMenuCommand));
    return true;
}

std::int32_t MediaLibrary::Rating(std::int32_t index) {
    const std::intptr_t rating = Request(library::kRating, static_cast<std::uintptr_t>(index));
    return rating >= 0 && rating <= 5 ? static_cast<std::int32_t>(rating) : 0;
}

void MediaLibrary::Rate(std::int32_t index, std::int32_t rating) {
    const std::int32_t record[2] = {index, rating};
    (void)Request(library::kRate, reinterpret_cast<std::uintptr_t>(record));
}

} // namespace velmor
