// WM_USER and WM_COPYDATA translated to the platform-free code tables.
#include "ipc/win32/UserMessages.h"

#include "ipc/win32/PointerCheckWin32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmor {

LRESULT OnUserMessage(MessageContext &ctx, WPARAM wParam, LPARAM lParam,
                      bool senderMayPassPointers) {
    // The gate belongs to this message only; a nested message brings its own.
    const MessagePointerCheck gate(senderMayPassPointers);
    const PointerCheck *outer = ctx.pointers;
    ctx.pointers = &gate;
    const LRESULT answer = HandleUserCode(ctx, static_cast<std::uint32_t>(lParam), wParam);
    ctx.pointers = outer;
    return answer;
}

LRESULT OnCopyData(MessageContext &ctx, LPARAM lParam) {
    // The system copied the payload into this process, but a same-process sender could still
    // hand a bad descriptor: read it through the gate too.
    COPYDATASTRUCT data{};
    const MessagePointerCheck gate(true);
    if (lParam == 0 || !gate.CopyFrom(static_cast<std::uintptr_t>(lParam), &data, sizeof data))
        return 0;
    if (data.cbData == 0)
        return HandleCopyData(ctx, static_cast<std::uint32_t>(data.dwData), u"", 0);
    if (data.cbData > kMaxCopyDataBytes || !data.lpData)
        return 0;
    // Copied inside the fault frame like every other pointer: memory that passed the query can
    // still be taken away before it is read.
    std::vector<std::uint8_t> payload(data.cbData);
    if (!gate.CopyFrom(reinterpret_cast<std::uintptr_t>(data.lpData), payload.data(),
                       payload.size()))
        return 0;
    return HandleCopyData(ctx, static_cast<std::uint32_t>(data.dwData), payload.data(),
                          data.cbData);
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
