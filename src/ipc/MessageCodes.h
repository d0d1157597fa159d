// The WM_USER codes and WM_COPYDATA codes the player answers, as tables of code and handler,
// with the state they read and change. Free of Windows types: the Win32 main window turns its
// messages into HandleUserCode / HandleCopyData calls and implements MessageHost.
#pragma once

#include "ipc/PointerCheck.h"
#include "player/Player.h"
#include "velmor/InputModule.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class TitleHost;

// The version word the instance probe of a later start waits for (code 0).
inline constexpr std::intptr_t kVersionWord = 0x5050;
// Answer of a WM_USER code no table handles (codes 2-99 included).
inline constexpr std::intptr_t kUnhandledAnswer = 1;
// Largest WM_COPYDATA payload accepted, in bytes; larger ones are refused unread.
inline constexpr std::size_t kMaxCopyDataBytes = 64 * 1024;
// Longest entry path (UTF-16 units, or bytes for ANSI) and title the codes pass on.
inline constexpr std::size_t kMaxEntryChars = 1039;
inline constexpr std::size_t kMaxTitleChars = 399;
// Longest name the character-by-character codes 100 and 103 collect.
inline constexpr std::size_t kMaxAccumulatedChars = 259;
// wParam of codes 122/123 that asks instead of sets (compared as a signed 32-bit value).
inline constexpr std::int32_t kQueryArgument = -666;

// Codes other code sends, posts or answers by name.
namespace code {
inline constexpr std::uint32_t kVersion = 0;
inline constexpr std::uint32_t kStatus = 104;
inline constexpr std::uint32_t kTime = 105; // wParam 0: position in ms, 1: length in seconds
inline constexpr std::uint32_t kSeek = 106;
inline constexpr std::uint32_t kVolume = 122;
inline constexpr std::uint32_t kCount = 124;
inline constexpr std::uint32_t kPosition = 125;
// Answers the bookmark file's path; the player also sends it with {path, title} when it adds
// a bookmark, for the plug-ins that watch.
inline constexpr std::uint32_t kBookmarkAdded = 129;
inline constexpr std::uint32_t kRestart = 135;
inline constexpr std::uint32_t kEntryTitleWide = 213;
inline constexpr std::uint32_t kEntryFileWide = 214;
inline constexpr std::uint32_t kTooltipQuery = 602;
inline constexpr std::uint32_t kNotify = 603;
inline constexpr std::uint32_t kAskNext = 636;
inline constexpr std::uint32_t kAskPrevious = 637;
inline constexpr std::uint32_t kMayClose = 649;
inline constexpr std::uint32_t kTitleHookAnsi = 850;
inline constexpr std::uint32_t kTitleHookWide = 851;
inline constexpr std::uint32_t kClearPlaylist = 1101;
inline constexpr std::uint32_t kPlayFirst = 1102;
inline constexpr std::uint32_t kPlaylistChanged = 3002;
inline constexpr std::uint32_t kStartedAnsi = 3003;
inline constexpr std::uint32_t kQuitQuery = 3010;
inline constexpr std::uint32_t kWriteConfig = 3011;
inline constexpr std::uint32_t kStartedWide = 13003;
inline constexpr std::uint32_t kRegisterName = 65536;
inline constexpr std::uint32_t kFirstNamedCode = 65537;
} // namespace code

// An input plug-in's end of track (a window message of its own, not a code).
inline constexpr std::uint32_t kEndOfTrackMessage = VELMOR_END_OF_TRACK_MESSAGE;

// The observer's answer to 636/637 that keeps the usual order.
inline constexpr std::intptr_t kUsualOrder = -1;

// wParam of code 603.
enum class NotifyKind : std::uint32_t {
    TitlePlaying = 0,
    Volume = 1,
    PlayState = 2,
    Equalizer = 3,
    StreamInfo = 4,
    VideoText = 5,
    TitleStopped = 6,
};

// WM_COPYDATA data codes (dwData).
namespace copydata {
inline constexpr std::uint32_t kAddFileAnsi = 100;
inline constexpr std::uint32_t kChangeDirectory = 103;
inline constexpr std::uint32_t kProgramPath = 109;
inline constexpr std::uint32_t kAddBookmarkAnsi = 129;
inline constexpr std::uint32_t kAddBookmarkWide = 131;
inline constexpr std::uint32_t kSkinNameWide = 199;
inline constexpr std::uint32_t kSkinNameAnsi = 200;
inline constexpr std::uint32_t kAddFileWide = 1100;
} // namespace copydata

// The record code 617 points to: { window, message, wParam, lParam }, 32-bit fields.
struct KeyMessage {
    std::uint32_t window;
    std::uint32_t message;
    std::uint32_t wParam;
    std::uint32_t lParam;
};

// Plug-ins raise and lower it (codes 647/648); while above zero the main window ignores
// WM_CLOSE. Never goes below zero, so a surplus lower cannot cancel a later raise.
class CloseBlockers {
public:
    std::int32_t Raise() { return count_ < INT32_MAX ? ++count_ : count_; }
    std::int32_t Lower() { return count_ > 0 ? --count_ : 0; }
    bool MayClose() const { return count_ == 0; }

private:
    std::int32_t count_ = 0;
};

// Longest name code 65536 takes (bytes, terminator excluded).
inline constexpr std::size_t kMaxCodeNameBytes = 255;

// The process's named codes (code 65536): the n-th name registered owns code 65537 + n for the
// rest of the process. Names are ANSI and compared without regard to ASCII letter case; the
// list never shrinks.
class NamedCodes {
public:
    // The name's code, registering it when it is new; 0 when the list cannot grow.
    [[nodiscard]] std::uint32_t Register(std::string_view name);
    [[nodiscard]] bool Owns(std::uint32_t code) const;

private:
    std::vector<std::string> names_;
};

// What the codes ask of the rest of the program (PlayerMessageHost, over the player); every
// call comes on the UI thread, from inside the main window procedure. Positions are 0-based
// playlist indices; texts are UTF-16 unless the name says Ansi.
class MessageHost {
public:
    virtual ~MessageHost() = default;

    // ---- process ----
    // Code 135: run the close procedure (the restart flag is already set).
    virtual void RequestClose() = 0;
    // Code 3011: save the configuration in mode 0, 1 or 2.
    virtual void WriteConfig(int mode) = 0;
    // Code 3024: true when `no_registry` is set.
    virtual bool NoRegistry() = 0;
    // A WM_COMMAND number sent to the main window (shuffle, repeat, advance), so plug-ins that
    // subclass it see the command.
    virtual void Command(int id) = 0;

    // ---- playback ----
    // Codes 102/1102: go to the first entry and play it (stopping first when playing).
    virtual void PlayFirst() = 0;
    // Code 104: 0 stopped, 1 playing, 3 paused.
    virtual int PlaybackStatus() = 0;
    // Code 105 0: position in ms, -1 when not playing.
    virtual std::int32_t PositionMs() = 0;
    // Code 105 1: length in seconds (playing: the module's; else the current entry's, -1 unknown).
    virtual std::int32_t LengthSeconds() = 0;
    // Code 106: 0 done, 1 past the end, -1 impossible. targetMs is never negative.
    virtual int Seek(std::int32_t targetMs) = 0;
    virtual bool Shuffle() = 0;
    virtual bool Repeat() = 0;
    // Code 634: `pladv` is 0.
    virtual bool ManualAdvance() = 0;
    // Code 243: the current title is to be redrawn by the main window's timer.
    virtual void MarkTitleChanged() = 0;
    // Codes 122/123. Volume 0-255, balance -127..127.
    virtual int Volume() = 0;
    virtual void SetVolume(int volume) = 0;
    virtual int Balance() = 0;
    virtual void SetBalance(int balance) = 0;
    // Codes 127/128, index 0-12 (kEqBands...kEqAutoload); values are bytes. Setting announces
    // the change (603 with NotifyKind::Equalizer).
    virtual int EqValue(int index) = 0;
    virtual void SetEqValue(int index, std::uint8_t value) = 0;
    // Code 126.
    virtual StreamFigures Stream() = 0;

    // ---- playlist ----
    // Code 100 by characters, copy data 100/1100: the name expanded (wildcards) and added.
    virtual void AddFiles(std::u16string_view name) = 0;
    // Codes 100/1100 by record: one entry, with its title and length (seconds, -1 unknown) when
    // title is set.
    virtual void AddEntry(std::u16string_view path, const std::u16string *title,
                          std::int32_t length) = 0;
    // Codes 101/1101: true when there were entries.
    virtual bool ClearPlaylist() = 0;
    // Code 103.
    virtual void ChangeDirectory(std::u16string_view dir) = 0;
    // Code 120: write the default playlists; the current position, -1 when empty.
    virtual std::int32_t SavePlaylists() = 0;
    // Code 121: the model clamps.
    virtual void SetPosition(std::int32_t position) = 0;
    virtual std::int32_t Count() = 0;
    virtual std::int32_t Position() = 0;
    // nullopt when out of range.
    virtual std::optional<std::u16string> EntryFile(std::int32_t position) = 0;
    virtual std::optional<std::u16string> EntryTitle(std::int32_t position) = 0;
    // Code 211: the file name for ANSI callers (the short form when the name has characters
    // outside the code page).
    virtual std::optional<std::string> EntryFileAnsi(std::int32_t position) = 0;
    // Codes 245/1245.
    virtual void SetCurrentFile(std::u16string_view path) = 0;
    // Code 247: entries whose file begins with prefix (no case) are to be read again; null: all.
    virtual void MarkUnread(const std::u16string *prefix) = 0;
    // Code 3029: the next selected position after position, -1 when none.
    virtual std::int32_t NextSelected(std::int32_t position) = 0;
    virtual std::int32_t SelectedCount() = 0;

    // ---- copy data ----
    // WM_COPYDATA 129/131: add a path to the bookmarks.
    virtual void AddBookmark(std::u16string_view path) = 0;
    // WM_COPYDATA 199/200: the current skin name, and the switch to another one.
    virtual std::u16string CurrentSkin() = 0;
    virtual void ChangeSkin(std::u16string_view name) = 0;
    // WM_COPYDATA 109: whether path (short form, no case) names another program than this one.
    virtual bool IsOtherProgram(std::u16string_view path) = 0;

    // ---- media library ----
    // Codes 639/640: request 2304 (with value) or 2305 (with 0) of the media-library plug-in;
    // its answer, 0 without the library.
    virtual std::intptr_t LibraryRequest(std::uint32_t request, std::uintptr_t value) {
        (void)request;
        (void)value;
        return 0;
    }

    // ---- titles ----
    // Codes 297, 298 and 851: the title rules over the running player. The handlers hand it
    // records whose texts and buffers are copies of ours, never the sender's memory.
    virtual TitleHost &Titles() = 0;

    // ---- windows and menus (the front end around the main window answers these) ----
    // Code 617: the accelerator table of the message's window applied to it; true when a key
    // binding took it.
    virtual bool ApplyAccelerators(const KeyMessage &message) {
        (void)message;
        return false;
    }
    // Code 280: the menu-position offset after change (-1, +1, or 0 to read it).
    virtual int ChangeMenuOffset(int change) {
        (void)change;
        return 0;
    }
    // Code 281: a menu handle (0 the main popup menu, 1-10 a sub-menu of menu 256, -1 menu 101).
    virtual std::uintptr_t MenuHandle(std::intptr_t which) {
        (void)which;
        return 0;
    }
    // Code 360: the open-address dialog owned by owner; a block the caller frees (GlobalFree)
    // holding the ANSI address, or 0.
    virtual std::uintptr_t AskAddress(std::uintptr_t owner) {
        (void)owner;
        return 0;
    }
    // Code 362: the open-files dialog owned by owner; the files replace the playlist and play.
    virtual void OpenFilesReplacing(std::uintptr_t owner) { (void)owner; }
    // Code 361: the menu of a main-window button at the mouse (0 eject, 1 previous, 2 next,
    // 3 pause, 4 play, 5 stop).
    virtual void ShowButtonMenu(int button) { (void)button; }
    // Code 409: the jump-to-file dialog's matcher, an address in this process (0: the built-in
    // one again). Only a sender that may pass pointers reaches this.
    virtual void SetJumpMatcher(std::uintptr_t matcher) { (void)matcher; }

    // ---- plug-in support ----
    // Codes 800 and 801: the address of the vis export routine wParam names (see
    // velmor/VisModule.h), 0 for other values or while there is none.
    virtual std::intptr_t VisDataRoutine(std::uintptr_t which) = 0;
    virtual std::intptr_t LevelRoutine(std::uintptr_t which) = 0;
    // Code 3025: the service registry (a Dispatchable), 0 while it does not exist.
    virtual std::intptr_t ServiceRegistry() = 0;
};

// Process-lifetime state behind the codes. Pointers handed out by codes point into these
// buffers and stay valid until the next call of a code sharing the buffer.
struct MessageState {
    CloseBlockers closeBlockers;
    bool restartRequested = false;
    bool otherProgramReported = false; // code 666
    bool startNoticesEnabled = true;   // code 3007: 3003/13003 are sent
    int eqIndex = 0;                   // remembered by code 127 for code 128
    int nextPluginCommand = 40461;     // code 3019: the first free menu-command identifier
    std::u16string nameChars;          // code 100 by characters
    std::u16string dirChars;           // code 103 by characters
    NamedCodes namedCodes;             // code 65536

    // Paths (set by the main window at creation).
    std::string iniPath;        // ANSI, code 334
    std::string iniDir;         // ANSI, code 335
    std::string pluginDir;      // ANSI, code 336
    std::u16string playlistDir; // code 338
    std::string bookmarkFile;   // ANSI, code 129

    // Answer buffers.
    std::string playlistDirAnsi; // code 337, converted once
    bool playlistDirConverted = false;
    std::string ansiEntryBuffer;    // codes 211/212
    std::u16string wideEntryBuffer; // codes 213/214
    std::u16string currentFileBuffer;
    std::u16string currentTitleBuffer;
};

struct MessageContext {
    MessageState &state;
    MessageHost &host;
    // The gate for pointer arguments of the message being handled; grants nothing by default.
    const PointerCheck *pointers = nullptr;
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
    bool wide; // the payload is UTF-16; else ANSI bytes
    std::string_view what;
};
// Sorted by code, codes unique.
std::span<const CopyDataRow> CopyDataTable();
// The wide text of a WM_COPYDATA payload: bytes are read only within `bytes`; the text ends at
// the first zero or at the end of the data. nullopt when the payload is refused: missing data,
// an odd byte count, more than kMaxCopyDataBytes, or text longer than kMaxEntryChars. data need
// not be aligned.
std::optional<std::u16string> DecodeWideCopyData(const void *data, std::size_t bytes);
// The same for ANSI payloads (converted from the code page).
std::optional<std::u16string> DecodeAnsiCopyData(const void *data, std::size_t bytes);
// WM_COPYDATA: 1 when a row handled the code, 0 for unknown codes and refused payloads. The
// system copies the payload into our process, so any sender may use it.
std::intptr_t HandleCopyData(MessageContext &ctx, std::uint32_t code, const void *data,
                             std::size_t bytes);

} // namespace velmor
