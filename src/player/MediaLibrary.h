// The media-library plug-in as the player reaches it: a general plug-in outside the program
// whose window is found through the named code "LibraryGetWnd" and sent requests (message 5120
// with the request code in lParam). The player has no library of its own: without the plug-in
// every request answers 0 and the library's commands do nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmor {

namespace library {
// Message 1024 + 4096, sent to the library window.
inline constexpr std::uint32_t kRequestMessage = 5120;
inline constexpr std::uint32_t kMenuCommand = 261;  // wParam: command - 45000
inline constexpr std::uint32_t kPassThrough = 2304; // code 639's value
inline constexpr std::uint32_t kQuery = 2305;       // code 640
inline constexpr std::uint32_t kRate = 2306;        // wParam: pointer to {index, rating}
inline constexpr std::uint32_t kRating = 2307;      // wParam: index; answer 0-5
// The library's menu commands, and the command that shows its window.
inline constexpr int kFirstMenuCommand = 45000;
inline constexpr int kLastMenuCommand = 54999;
inline constexpr int kShowWindowCommand = 40379;
inline constexpr std::string_view kWindowName = "LibraryGetWnd";
} // namespace library

// How the library window is reached: through the main window, so that the plug-in that
// subclasses it answers (the message interface implements it). UI thread.
class LibraryPort {
public:
    // WM_USER code 65536 with the name to the main window: the name's code, 0 when none.
    [[nodiscard]] virtual std::uint32_t RegisterName(std::string_view name) = 0;
    // WM_USER with code to the main window: the answer (here, the library window or 0).
    [[nodiscard]] virtual std::uintptr_t AskMainWindow(std::uint32_t code) = 0;
    // The window exists and is shown.
    [[nodiscard]] virtual bool WindowShown(std::uintptr_t window) = 0;
    // A request to the library window (it exists); the window's answer.
    [[nodiscard]] virtual std::intptr_t SendRequest(std::uintptr_t window, std::uint32_t code,
                                                    std::uintptr_t wParam) = 0;
    // WM_COMMAND id to the main window.
    virtual void SendCommand(int id) = 0;

protected:
    ~LibraryPort() = default;
};

// UI thread. The port may be set and cleared at any time (null: no front end, no library).
class MediaLibrary {
public:
    void SetPort(LibraryPort *port) { port_ = port; }

    // The library window, asked afresh each time through the code registered the first time;
    // 0 without the plug-in.
    [[nodiscard]] std::uintptr_t Window();
    // The library's answer to request code with wParam; 0 without the library.
    std::intptr_t Request(std::uint32_t code, std::uintptr_t wParam);
    // Menu commands 45000-54999: the library window is shown first when hidden, then given the
    // command. False (nothing done) without the library or for another command.
    bool MenuCommand(int id);
    // The rating 0-5 the library keeps for playlist entry index (0 without the library), and
    // setting it.
    [[nodiscard]] std::int32_t Rating(std::int32_t index);
    void Rate(std::int32_t index, std::int32_t rating);

    [[nodiscard]] static bool IsMenuCommand(int id) {
        return id >= library::kFirstMenuCommand && id <= library::kLastMenuCommand;
    }

private:
    LibraryPort *port_ = nullptr;
    bool registered_ = false;
    std::uint32_t code_ = 0;
};

} // namespace velmor
