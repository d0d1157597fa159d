// The message codes' view of the player, and the codes the player's notices and questions
// become.
#include "ipc/PlayerMessageHost.h"

#include "base/Text.h"
#include "config/ConfigStore.h"
#include "platform/FileSystem.h"

namespace velmor {

// Carries calls both ways between the player and its main window. Requests coming in are passed to
// the player, its playlist, its configuration or a callback in links_, while the player's notices
// and questions and the library's requests go out as window messages. Outgoing paths load window_
// once and work on that copy; when it is null the message is dropped or a fixed answer is
// returned. Construction registers the object as observer and library port, so the player can call
// in before SetWindow has supplied a window.
PlayerMessageHost::PlayerMessageHost(Player &player, MessageState &state, MessageLinks links)
    : player_(player), state_(state), links_(std::move(links)) {
    player_.AddObserver(*this);
    player_.Library().SetPort(this);
}

// Undoes the constructor's two registrations in reverse order. The player outlives this object, so
// a registration left behind would have it call a destroyed host.
PlayerMessageHost::~PlayerMessageHost() {
    player_.Library().SetPort(nullptr);
    player_.RemoveObserver(*this);
}

std::intptr_t PlayerMessageHost::Send(std::uint32_t code, std::uintptr_t wParam,
                                      std::intptr_t none) {
    // One load serves both the test and the call, so a SetWindow(nullptr) on another thread cannot
    // turn the pointer null in between. The load does not keep the window object alive. `none` is
    // returned only without a window; an answer of 0 from a real window is passed through as 0.
    MessageWindow *window = window_.load();
    return window ? window->SendCode(code, wParam) : none;
}

// ---- MessageHost ----

void PlayerMessageHost::RequestClose() {
    // Calling an empty std::function throws, so each optional link is tested before use and an
    // unset one makes the request do nothing.
    if (links_.requestClose)
        links_.requestClose();
}

void PlayerMessageHost::WriteConfig(int mode) {
    (void)player_.Config().WriteAll(mode);
}

bool PlayerMessageHost::NoRegistry() {
    return player_.Config().Int(Key::no_registry) != 0;
}

void PlayerMessageHost::Command(int id) {
    if (MessageWindow *window = window_.load())
        window->SendCommand(id);
}

void PlayerMessageHost::PlayFirst() {
    player_.PlayFirst();
}

// The status leaves as its plain number, so renumbering its values would change what callers
// receive.
int PlayerMessageHost::PlaybackStatus() {
    return static_cast<int>(player_.Status());
}

std::int32_t PlayerMessageHost::PositionMs() {
    return player_.PositionMs();
}

std::int32_t PlayerMessageHost::LengthSeconds() {
    return player_.LengthSeconds();
}

int PlayerMessageHost::Seek(std::int32_t targetMs) {
    return player_.Seek(targetMs);
}

bool PlayerMessageHost::Shuffle() {
    return player_.Shuffle();
}

bool PlayerMessageHost::Repeat() {
    return player_.Repeat();
}

bool PlayerMessageHost::ManualAdvance() {
    return player_.ManualAdvance();
}

void PlayerMessageHost::MarkTitleChanged() {
    player_.InvalidateTitle();
}

int PlayerMessageHost::Volume() {
    return player_.Volume();
}

void PlayerMessageHost::SetVolume(int volume) {
    player_.SetVolume(volume);
}

int PlayerMessageHost::Balance() {
    return player_.Balance();
}

void PlayerMessageHost::SetBalance(int balance) {
    player_.SetBalance(balance);
}

int PlayerMessageHost::EqValue(int index) {
    return player_.EqValue(index);
}

void PlayerMessageHost::SetEqValue(int index, std::uint8_t value) {
    player_.SetEqValue(index, value);
}

StreamFigures PlayerMessageHost::Stream() {
    return player_.Stream();
}

void PlayerMessageHost::AddFiles(std::u16string_view name) {
    player_.AddFiles(name);
}

void PlayerMessageHost::AddEntry(std::u16string_view path, const std::u16string *title,
                                 std::int32_t length) {
    // Title and length travel together: with a title, a length of 240 is passed on as 240; with a
    // null title the same 240 is dropped and the entry is added with no title and length -1.
    if (title)
        player_.AddEntry(path, std::u16string_view(*title), length);
    else
        player_.AddEntry(path, std::nullopt, -1);
}

bool PlayerMessageHost::ClearPlaylist() {
    return player_.ClearPlaylist();
}

void PlayerMessageHost::ChangeDirectory(std::u16string_view dir) {
    (void)links_.fs.SetWorkingDirectory(dir);
}

std::int32_t PlayerMessageHost::SavePlaylists() {
    // Asked for in so many words: written even when the files already hold the list.
    (void)player_.SaveDefaultList(true);
    // The answer is a position and does not tell whether the save succeeded: -1 for an empty list,
    // otherwise the current position, so a current position of 4 returns 4.
    Playlist &playlist = player_.ThePlaylist();
    return playlist.Count() == 0 ? -1 : playlist.Current();
}

void PlayerMessageHost::SetPosition(std::int32_t position) {
    player_.ThePlaylist().SetCurrent(position);
}

std::int32_t PlayerMessageHost::Count() {
    return player_.ThePlaylist().Count();
}

std::int32_t PlayerMessageHost::Position() {
    return player_.ThePlaylist().Current();
}

std::optional<std::u16string> PlayerMessageHost::EntryFile(std::int32_t position) {
    // One locked look: the list may shrink between a count and a read on another thread.
    const auto line = player_.ThePlaylist().Line(position);
    // A position without a line gives nullopt, which stays distinct from a line whose path is
    // empty.
    if (!line)
        return std::nullopt;
    return line->path;
}

// Takes its own look at the list, so a title and a path fetched by separate calls can belong to
// different entries if the list changes in between.
std::optional<std::u16string> PlayerMessageHost::EntryTitle(std::int32_t position) {
    const auto line = player_.ThePlaylist().Line(position);
    if (!line)
        return std::nullopt;
    return line->title;
}

std::optional<std::string> PlayerMessageHost::EntryFileAnsi(std::int32_t position) {
    return player_.EntryFileAnsi(position);
}

void PlayerMessageHost::SetCurrentFile(std::u16string_view path) {
    player_.SetCurrentFile(path);
}

void PlayerMessageHost::MarkUnread(const std::u16string *prefix) {
    player_.MarkUnread(prefix);
}

std::int32_t PlayerMessageHost::NextSelected(std::int32_t position) {
    return player_.ThePlaylist().NextSelected(position);
}

std::int32_t PlayerMessageHost::SelectedCount() {
    return player_.ThePlaylist().SelectedCount();
}

void PlayerMessageHost::AddBookmark(std::u16string_view path) {
    if (links_.addBookmark)
        links_.addBookmark(path);
}

std::u16string PlayerMessageHost::CurrentSkin() {
    return player_.Config().Wide(Key::skin);
}

void PlayerMessageHost::ChangeSkin(std::u16string_view name) {
    // Stored before the callback runs, because reloadSkin takes no argument and so cannot carry
    // the new name itself.
    player_.Config().SetWide(Key::skin, name);
    if (links_.reloadSkin)
        links_.reloadSkin();
}

bool PlayerMessageHost::IsOtherProgram(std::u16string_view path) {
    const auto shortForm = [this](std::u16string_view p) {
        // Both paths are reduced to their short form, so C:\PROGRA~1\X\a.exe and C:\Program
        // Files\X\A.EXE can compare equal when they name one file. Where no short form is
        // available the path is compared as given.
        return links_.fs.ShortPath(p).value_or(std::u16string(p));
    };
    return !EqualsNoCase(shortForm(path), shortForm(links_.programFile));
}

TitleHost &PlayerMessageHost::Titles() {
    return player_.Titles();
}

std::intptr_t PlayerMessageHost::LibraryRequest(std::uint32_t request, std::uintptr_t value) {
    return player_.Library().Request(request, value);
}

// ---- LibraryPort ----

std::uint32_t PlayerMessageHost::RegisterName(std::string_view name) {
    // A string_view need not end in a zero, so the name is copied to get a terminated string. The
    // copy lives until Send returns, and the pointer is valid for the receiver only that long.
    const std::string text(name);
    return static_cast<std::uint32_t>(
        Send(code::kRegisterName, reinterpret_cast<std::uintptr_t>(text.c_str()), 0));
}

std::uintptr_t PlayerMessageHost::AskMainWindow(std::uint32_t code) {
    return static_cast<std::uintptr_t>(Send(code, 0, 0));
}

bool PlayerMessageHost::WindowShown(std::uintptr_t window) {
    MessageWindow *port = window_.load();
    return port != nullptr && port->WindowShown(window);
}

std::intptr_t PlayerMessageHost::SendRequest(std::uintptr_t window, std::uint32_t code,
                                             std::uintptr_t wParam) {
    MessageWindow *port = window_.load();
    // The code travels in lParam, as it does for the main window's own codes, hence the swapped
    // order. Without a main window port the answer is 0, even if the target window exists.
    return port ? port->SendToWindow(window, library::kRequestMessage, wParam, code) : 0;
}

// The library's way to the same WM_COMMAND path that Command uses for message codes.
void PlayerMessageHost::SendCommand(int id) {
    if (MessageWindow *port = window_.load())
        port->SendCommand(id);
}

// ---- PlayerObserver ----

void PlayerMessageHost::OnPlaybackChanged(ChangeKind kind) {
    // Posted: observers see it later, and decoding threads never wait for the UI thread.
    if (MessageWindow *window = window_.load())
        window->PostCode(code::kNotify, static_cast<std::uintptr_t>(kind));
}

void PlayerMessageHost::OnEntryStarted(std::string_view ansiPath, std::u16string_view path) {
    // Code 3007 0 silences these.
    if (!state_.startNoticesEnabled)
        return;
    // Terminated copies that must outlive both sends. Observers get the ANSI path first, then the
    // wide one.
    const std::string ansi(ansiPath);
    const std::u16string wide(path);
    (void)Send(code::kStartedAnsi, reinterpret_cast<std::uintptr_t>(ansi.c_str()), 0);
    (void)Send(code::kStartedWide, reinterpret_cast<std::uintptr_t>(wide.c_str()), 0);
}

void PlayerMessageHost::OnPlaylistChanged() {
    // Sent, so an observer sees the list as it is now; from another thread the send waits for
    // the UI thread, which the playlist allows (its lock is released).
    (void)Send(code::kPlaylistChanged, 0, 0);
}

// Without a window the player gets kUsualOrder. With one, the window's answer is returned
// unchanged, 0 included.
int PlayerMessageHost::NextIndexWanted() {
    return static_cast<int>(Send(code::kAskNext, 0, kUsualOrder));
}

int PlayerMessageHost::PreviousIndexWanted() {
    return static_cast<int>(Send(code::kAskPrevious, 0, kUsualOrder));
}

// The record is passed by address, so whatever a handler writes into it is there for the player
// when the call returns. This has to be a send: a posted message could arrive after the record is
// gone.
int32_t PlayerMessageHost::AnswerTitleHook(VelmorTitleHookA &record) {
    return static_cast<int32_t>(
        Send(code::kTitleHookAnsi, reinterpret_cast<std::uintptr_t>(&record), 0));
}

void PlayerMessageHost::OnBookmarkAdded(std::string_view path, std::string_view title) {
    // Code 129 with the path and the title, each zero-terminated, for the plug-ins that keep
    // bookmark lists of their own.
    std::string block(path);
    // This zero separates the two strings: "a.mp3" and "Song" make 5 + 1 + 4 + 1 = 11 bytes, with
    // the title at offset 6. An empty title still gets its own terminator.
    block.push_back('\0');
    block.append(title);
    block.push_back('\0');
    (void)Send(code::kBookmarkAdded, reinterpret_cast<std::uintptr_t>(block.data()), 0);
}

int32_t PlayerMessageHost::AnswerTitleHook(VelmorTitleHookW &record) {
    return static_cast<int32_t>(
        Send(code::kTitleHookWide, reinterpret_cast<std::uintptr_t>(&record), 0));
}

// `which` is handed on uninterpreted; an unset link answers 0, meaning no routine.
std::intptr_t PlayerMessageHost::VisDataRoutine(std::uintptr_t which) {
    return links_.visDataRoutine ? links_.visDataRoutine(which) : 0;
}

std::intptr_t PlayerMessageHost::LevelRoutine(std::uintptr_t which) {
    return links_.levelRoutine ? links_.levelRoutine(which) : 0;
}

std::intptr_t PlayerMessageHost::ServiceRegistry() {
    return links_.serviceRegistry ? links_.serviceRegistry() : 0;
}

} // namespace velmor
