// The message interface over the player: what the code tables ask (MessageHost) answered by the
// player's operations, and what the player tells and asks turned into the codes the player
// sends its own main window for the plug-ins that subclass it (603, 3002, 3003/13003, 636/637,
// 850/851).
#pragma once

#include "ipc/MessageCodes.h"
#include "ipc/MessageWindow.h"
#include "player/MediaLibrary.h"
#include "player/Player.h"

#include <atomic>
#include <functional>
#include <string>

namespace velmor {

class FileSystem;

// What the message interface needs besides the player.
struct MessageLinks {
    FileSystem &fs;             // the current directory (code 103), short forms (code 109)
    std::u16string programFile; // this program, for code 109
    // Code 135: the main window's close procedure (the restart flag is already set).
    std::function<void()> requestClose;
    // WM_COPYDATA 129/131: a path for the bookmarks.
    std::function<void(std::u16string_view)> addBookmark;
    // WM_COPYDATA 199/200 changed the skin name: the skin reload command is issued.
    std::function<void()> reloadSkin;
    // Codes 800/801: the vis export routines' addresses by wParam (null: none).
    std::function<std::intptr_t(std::uintptr_t)> visDataRoutine;
    std::function<std::intptr_t(std::uintptr_t)> levelRoutine;
    // Code 3025: the service registry (null: none).
    std::function<std::intptr_t()> serviceRegistry;
};

// The codes about windows and menus, answered by the front end around the main window
// (MessageHost's "windows and menus"); set once it exists.
class WindowCodes {
public:
    virtual bool ApplyAccelerators(const KeyMessage &message) = 0;
    virtual int ChangeMenuOffset(int change) = 0;
    virtual std::uintptr_t MenuHandle(std::intptr_t which) = 0;
    virtual std::uintptr_t AskAddress(std::uintptr_t owner) = 0;
    virtual void OpenFilesReplacing(std::uintptr_t owner) = 0;
    virtual void ShowButtonMenu(int button) = 0;
    virtual void SetJumpMatcher(std::uintptr_t matcher) = 0;

protected:
    ~WindowCodes() = default;
};

// Thread: the MessageHost calls on the UI thread; the observer calls on the threads the player
// makes them on (the window port posts from any thread). player, state and links must outlive
// the object; it adds itself to the player's observers and removes itself when destroyed.
class PlayerMessageHost final : public MessageHost, private PlayerObserver, private LibraryPort {
public:
    PlayerMessageHost(Player &player, MessageState &state, MessageLinks links);
    ~PlayerMessageHost() override;
    PlayerMessageHost(const PlayerMessageHost &) = delete;
    PlayerMessageHost &operator=(const PlayerMessageHost &) = delete;

    // The main window the notices go to; null: none are sent or asked (the window is gone, or
    // observers are being told to quit). Must outlive the time it is set.
    void SetWindow(MessageWindow *window) { window_.store(window); }
    // The front end's codes; null: they answer as unknown to the front end (0).
    void SetWindowCodes(WindowCodes *codes) { windowCodes_ = codes; }

    bool ApplyAccelerators(const KeyMessage &message) override {
        return windowCodes_ && windowCodes_->ApplyAccelerators(message);
    }
    int ChangeMenuOffset(int change) override {
        return windowCodes_ ? windowCodes_->ChangeMenuOffset(change) : 0;
    }
    std::uintptr_t MenuHandle(std::intptr_t which) override {
        return windowCodes_ ? windowCodes_->MenuHandle(which) : 0;
    }
    std::uintptr_t AskAddress(std::uintptr_t owner) override {
        return windowCodes_ ? windowCodes_->AskAddress(owner) : 0;
    }
    void OpenFilesReplacing(std::uintptr_t owner) override {
        if (windowCodes_)
            windowCodes_->OpenFilesReplacing(owner);
    }
    void ShowButtonMenu(int button) override {
        if (windowCodes_)
            windowCodes_->ShowButtonMenu(button);
    }
    void SetJumpMatcher(std::uintptr_t matcher) override {
        if (windowCodes_)
            windowCodes_->SetJumpMatcher(matcher);
    }

    // ---- MessageHost ----
    void RequestClose() override;
    void WriteConfig(int mode) override;
    bool NoRegistry() override;
    void Command(int id) override;
    void PlayFirst() override;
    int PlaybackStatus() override;
    std::int32_t PositionMs() override;
    std::int32_t LengthSeconds() override;
    int Seek(std::int32_t targetMs) override;
    bool Shuffle() override;
    bool Repeat() override;
    bool ManualAdvance() override;
    void MarkTitleChanged() override;
    int Volume() override;
    void SetVolume(int volume) override;
    int Balance() override;
    void SetBalance(int balance) override;
    int EqValue(int index) override;
    void SetEqValue(int index, std::uint8_t value) override;
    StreamFigures Stream() override;
    void AddFiles(std::u16string_view name) override;
    void AddEntry(std::u16string_view path, const std::u16string *title,
                  std::int32_t length) override;
    bool ClearPlaylist() override;
    void ChangeDirectory(std::u16string_view dir) override;
    std::int32_t SavePlaylists() override;
    void SetPosition(std::int32_t position) override;
    std::int32_t Count() override;
    std::int32_t Position() override;
    std::optional<std::u16string> EntryFile(std::int32_t position) override;
    std::optional<std::u16string> EntryTitle(std::int32_t position) override;
    std::optional<std::string> EntryFileAnsi(std::int32_t position) override;
    void SetCurrentFile(std::u16string_view path) override;
    void MarkUnread(const std::u16string *prefix) override;
    std::int32_t NextSelected(std::int32_t position) override;
    std::int32_t SelectedCount() override;
    void AddBookmark(std::u16string_view path) override;
    std::u16string CurrentSkin() override;
    void ChangeSkin(std::u16string_view name) override;
    bool IsOtherProgram(std::u16string_view path) override;
    TitleHost &Titles() override;
    std::intptr_t VisDataRoutine(std::uintptr_t which) override;
    std::intptr_t LevelRoutine(std::uintptr_t which) override;
    std::intptr_t ServiceRegistry() override;
    std::intptr_t LibraryRequest(std::uint32_t request, std::uintptr_t value) override;

private:
    // ---- PlayerObserver ----
    void OnPlaybackChanged(ChangeKind kind) override;
    void OnEntryStarted(std::string_view ansiPath, std::u16string_view path) override;
    void OnPlaylistChanged() override;
    int NextIndexWanted() override;
    int PreviousIndexWanted() override;
    int32_t AnswerTitleHook(VelmorTitleHookA &record) override;
    int32_t AnswerTitleHook(VelmorTitleHookW &record) override;
    void OnBookmarkAdded(std::string_view path, std::string_view title) override;

    // ---- LibraryPort: the library window through the main window ----
    std::uint32_t RegisterName(std::string_view name) override;
    std::uintptr_t AskMainWindow(std::uint32_t code) override;
    bool WindowShown(std::uintptr_t window) override;
    std::intptr_t SendRequest(std::uintptr_t window, std::uint32_t code,
                              std::uintptr_t wParam) override;
    void SendCommand(int id) override;

    [[nodiscard]] std::intptr_t Send(std::uint32_t code, std::uintptr_t wParam, std::intptr_t none);

    Player &player_;
    MessageState &state_;
    MessageLinks links_;
    WindowCodes *windowCodes_ = nullptr;
    std::atomic<MessageWindow *> window_{nullptr};
};

} // namespace velmor
