// WM_USER and WM_COPYDATA translated to the platform-free code tables.
#include "ipc/win32/UserMessages.h"

#include <string>

namespace velmor {

LRESULT OnUserMessage(MessageContext &ctx, WPARAM wParam, LPARAM lParam) {
    return HandleUserCode(ctx, static_cast<std::uint32_t>(lParam), wParam);
}

LRESULT OnCopyData(MessageContext &ctx, LPARAM lParam) {
    const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    if (!data)
        return 0;
    return HandleCopyData(ctx, static_cast<std::uint32_t>(data->dwData), data->lpData,
                          data->cbData);
}

LRESULT SendWideCopyData(HWND player, HWND sender, ULONG_PTR code, std::u16string_view text) {
    const std::u16string copy(text);
    COPYDATASTRUCT data{};
    data.dwData = code;
    data.cbData = static_cast<DWORD>((copy.size() + 1) * sizeof(char16_t));
    data.lpData = const_cast<char16_t *>(copy.c_str());
    return SendMessageW(player, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                        reinterpret_cast<LPARAM>(&data));
}

LRESULT SendUserCode(HWND window, std::uint32_t code, WPARAM wParam) {
    return SendMessageW(window, WM_USER, wParam, static_cast<LPARAM>(code));
}

bool PostUserCode(HWND window, std::uint32_t code, WPARAM wParam) {
    return PostMessageW(window, WM_USER, wParam, static_cast<LPARAM>(code)) != 0;
}

} // namespace velmor
