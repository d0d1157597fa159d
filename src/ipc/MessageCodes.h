// The WM_USER codes and WM_COPYDATA codes the player answers, as tables of code and handler,
// with the state they read and change. Free of Windows types: the Win32 main window turns its
// messages into HandleUserCode / HandleCopyData calls.
#pragma once

#include "ipc/EntryList.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmor {

// The version word the instance probe of a later start waits for (code 0).
inline constexpr std::intptr_t kVersionWord = 0x5050;
// Answer of a WM_USER code no table handles.
inline constexpr std::intptr_t kUnhandledAnswer = 1;
// Largest WM_COPYDATA payload accepted, in bytes; larger ones are refused unread.
inline constexpr std::size_t kMaxCopyDataBytes = 64 * 1024;

// Codes other Win32 code sends or posts by name.
namespace code {
inline constexpr std::uint32_t kVersion = 0;
inline constexpr std::uint32_t kRestart = 135;
inline constexpr std::uint32_t kClearPlaylist = 1101;
inline constexpr std::uint32_t kPlayFirst = 1102;
inline constexpr std::uint32_t kQuitQuery = 3010;
inline constexpr std::uint32_t kWriteConfig = 3011;
} // namespace code

// WM_COPYDATA data codes (dwData).
namespace copydata {
inline constexpr std::uint32_t kAddFileWide = 1100;
inline constexpr std::uint32_t kAddBookmarkWide = 131;
inline constexpr std::uint32_t kSkinNameWide = 199;
} // namespace copydata

// Plug-ins raise and lower it (codes 647/648); while above zero the main window ignores
// WM_CLOSE. Never goes below zero, so a surplus lower cannot cancel a later raise.
class CloseBlockers {
public:
    std::int32_t Raise() { return ++count_; }
    std::int32_t Lower() { return count_ > 0 ? --count_ : 0; }
    bool MayClose() const { return count_ == 0; }

private:
    std::int32_t count_ = 0;
};

// What the codes ask of the rest of the program. Implemented by the main window; every call
// comes on the UI thread, from inside the window procedure.
class MessageHost {
public:
    virtual ~MessageHost() = default;
    // Code 135: run the close procedure (the restart flag is already set).
    virtual void RequestClose() = 0;
    // Code 3011: save the configuration in mode 0, 1 or 2.
    virtual void WriteConfig(int mode) = 0;
    // Codes 102/1102: the first entry became current; start playing it.
    virtual void PlayCurrent() = 0;
    // The entry list changed (redraw what shows it).
    virtual void EntriesChanged() = 0;
    // WM_COPYDATA 131: add a path to the bookmarks.
    virtual void AddBookmark(std::u16string_view path) = 0;
    // WM_COPYDATA 199: the current skin name, and the switch to another one.
    virtual std::u16string CurrentSkin() = 0;
    virtual void ChangeSkin(std::u16string_view name) = 0;
};

// Process-lifetime state behind the codes. Pointers handed out by codes 1, 214, 334 and 335 point
// into these buffers and stay valid until the next call of the same code.
struct MessageState {
    CloseBlockers closeBlockers;
    bool restartRequested = false;
    EntryList entries;
    std::string iniPath; // ANSI, code 334
    std::string iniDir;  // ANSI, code 335
    std::u16string entryNameBuffer;
};

struct MessageContext {
    MessageState &state;
    MessageHost &host;
};

using UserCodeHandler = std::intptr_t (*)(MessageContext &, std::uintptr_t wParam);
struct UserCodeRow {
    std::uint32_t code;
    UserCodeHandler handler;
    std::string_view what;
};
// Sorted by code, codes unique.
std::span<const UserCodeRow> UserCodeTable();
const UserCodeRow *FindUserCode(std::uint32_t code);
// WM_USER with lParam = code: the handler's answer, kUnhandledAnswer for unknown codes.
std::intptr_t HandleUserCode(MessageContext &ctx, std::uint32_t code, std::uintptr_t wParam);

using CopyDataHandler = std::intptr_t (*)(MessageContext &, std::u16string_view text);
struct CopyDataRow {
    std::uint32_t code;
    CopyDataHandler handler;
    std::string_view what;
};
// Sorted by code, codes unique. Every row takes wide text.
std::span<const CopyDataRow> CopyDataTable();
// The wide text of a WM_COPYDATA payload from another process: bytes are read only within
// `bytes`; the text ends at the first zero or at the end of the data. nullopt when the payload is
// refused: missing data, an odd byte count, more than kMaxCopyDataBytes, or text longer than
// kMaxEntryChars. data need not be aligned.
std::optional<std::u16string> DecodeWideCopyData(const void *data, std::size_t bytes);
// WM_COPYDATA: 1 when a row handled the code, 0 for unknown codes and refused payloads.
std::intptr_t HandleCopyData(MessageContext &ctx, std::uint32_t code, const void *data,
                             std::size_t bytes);

} // namespace velmor
