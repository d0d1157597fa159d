// The tool-tip control of the main window.
#include "ui/win32/MainToolTips.h"

#include "base/win32/CommonControls.h"

#include <commctrl.h>

namespace velmor::ui {

// Builds the tool-tip control on demand and keeps its tools in step with the window's layout and
// texts. Apply stores the settings and replaces the tools, but adds none until Activate has loaded
// the common controls; Activate in turn waits for an Apply that supplied an owner and switched the
// tips on. AddTools copies each text from TextOf into shown_ and hands the control a pointer to
// it. Tools 0 to registered_ - 1 exist in the control, which removal and text updates rely on.
MainToolTips::~MainToolTips() {
    if (tips_)
        DestroyWindow(tips_);
}

void MainToolTips::RemoveTools() {
    if (!tips_)
        return;
    for (int i = 0; i < registered_; ++i) {
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = owner_;
        ti.uId = static_cast<UINT_PTR>(i);
        SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    registered_ = 0;
}

std::u16string MainToolTips::TextOf(int tool) const {
    if (tool < 0 || tool >= kToolTipCount)
        return {};
    const auto i = static_cast<std::size_t>(tool);
    return plugin_[i] ? *plugin_[i] : builtIn_[i];
}

bool MainToolTips::SetPluginText(int tool, std::u16string text) {
    if (tool < 0 || tool >= kToolTipCount)
        return false;
    plugin_[static_cast<std::size_t>(tool)] = std::move(text);
    // Without a registered tool the text is only stored, and the next AddTools picks it up through
    // TextOf.
    if (tips_ && tool < registered_) {
        const auto i = static_cast<std::size_t>(tool);
        shown_[i] = std::wstring(plugin_[i]->begin(), plugin_[i]->end());
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = owner_;
        ti.uId = static_cast<UINT_PTR>(tool);
        ti.lpszText = shown_[i].data();
        SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    return true;
}

void MainToolTips::Apply(HWND owner, HINSTANCE instance, bool on, MainLayout layout,
                         std::u16string_view text81) {
    // Has to run before owner_ changes: the control finds a tool by its window and id together, so
    // the old tools can only be deleted with the old window.
    RemoveTools();
    owner_ = owner;
    instance_ = instance;
    on_ = on;
    layout_ = layout;
    const std::vector<std::u16string_view> parts = SplitToolTipTexts(text81);
    // Tools beyond the number of parts get an empty text, so none keeps one from an earlier call.
    for (std::size_t i = 0; i < builtIn_.size(); ++i)
        builtIn_[i] = i < parts.size() ? std::u16string(parts[i]) : std::u16string();
    if (active_)
        AddTools();
}

void MainToolTips::Activate() {
    if (active_ || !on_ || !owner_)
        return;
    // Stays false if loading fails, so the next pointer movement tries again.
    active_ = EnsureCommonControls();
    if (active_)
        AddTools();
}

void MainToolTips::AddTools() {
    if (!on_)
        return;
    if (!tips_) {
        tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner_, nullptr,
                                instance_, nullptr);
        if (!tips_)
            return;
        SendMessageW(tips_, TTM_SETDELAYTIME, TTDT_INITIAL, kToolTipInitialDelayMs);
        SendMessageW(tips_, TTM_SETDELAYTIME, TTDT_AUTOPOP, kToolTipShowMs);
        SendMessageW(tips_, TTM_SETDELAYTIME, TTDT_RESHOW, kToolTipReshowMs);
    }
    for (int tool = 0; tool < kToolTipCount; ++tool) {
        const auto i = static_cast<std::size_t>(tool);
        const std::u16string text = TextOf(tool);
        shown_[i] = std::wstring(text.begin(), text.end());
        const PixelRect r = ToWindow(kToolTipRects[i], layout_.doubleSize);
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = owner_;
        ti.uId = static_cast<UINT_PTR>(tool);
        ti.rect = {r.x, r.y, r.x + r.width, r.y + r.height};
        ti.hinst = instance_;
        ti.lpszText = shown_[i].data();
        // Stops at the first failure, so the registered ids stay a run from 0 without gaps.
        if (SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)))
            registered_ = tool + 1;
        else
            break;
    }
}

} // namespace velmor::ui
