// The main window's 25 tool tips: one tool-tip control, a tool per area (doubled at double
// size), the texts from string 81 unless a plug-in set its own for a tool (code 602). The
// control is made when the pointer first moves over the window: the common controls load late,
// after the window shows, and a start the user does not point at never needs them.
#pragma once

#include "ui/MainGeometry.h"
#include "ui/MainHitTable.h"

#include <windows.h>

#include <array>
#include <optional>
#include <string>

namespace velmor::ui {

// UI thread.
class MainToolTips {
public:
    MainToolTips() = default;
    ~MainToolTips();
    MainToolTips(const MainToolTips &) = delete;
    MainToolTips &operator=(const MainToolTips &) = delete;

    // Registers the tools again for the window's layout (or removes them all when off). text81
    // is built-in text 81.
    void Apply(HWND owner, HINSTANCE instance, bool on, MainLayout layout,
               std::u16string_view text81);
    // The pointer is over the window: the control and its tools are made if they are on and
    // not made yet.
    void Activate();
    // A plug-in's text for tool i; false when i is not a tool.
    bool SetPluginText(int tool, std::u16string text);
    [[nodiscard]] HWND Control() const { return tips_; }
    // The text tool i shows now.
    [[nodiscard]] std::u16string TextOf(int tool) const;

private:
    void RemoveTools();
    void AddTools();

    HWND owner_ = nullptr;
    HINSTANCE instance_ = nullptr;
    bool on_ = false;
    bool active_ = false; // the common controls are loaded
    MainLayout layout_{};
    HWND tips_ = nullptr;
    int registered_ = 0;
    std::array<std::u16string, kToolTipCount> builtIn_;
    std::array<std::optional<std::u16string>, kToolTipCount> plugin_;
    // The texts handed to the control live here while their tools are registered.
    std::array<std::wstring, kToolTipCount> shown_;
};

} // namespace velmor::ui
