// The player's host over the App, its clock, and playback control over the plug-in hosts.
#include "core/win32/AppPlayer.h"

#include "base/Text.h"
#include "core/win32/App.h"
#include "ipc/MessageCodes.h"
#include "platform/CodePage.h"
#include "platform/win32/WideText.h"
#include "playlist/win32/PlaylistFileAccessWin32.h"
#include "velmor/PlaylistManagerApi.h"

#include <vector>

namespace velmor {
namespace {

// The main window's timer id of the playback clock.
constexpr UINT_PTR kPlaybackTimerId = 0x7650;

// Strings of the open-files filter.
constexpr int kAllTypesString = 23;
constexpr int kPlaylistFilesString = 184;
constexpr int kAllFilesString = 252;
// Size of the pattern buffer in characters, its closing zero included.
constexpr std::size_t kPatternChars = 1024;

// Asks for the size first, then for the text. The first call counts the terminating zero and a
// successful second one does not: for "abc" needed is 4 and got is 3. If the variable grew in
// between, got is at least needed and the result is nullopt. An empty variable gives got 0 and so
// counts as unset.
std::optional<std::wstring> EnvironmentValue(const wchar_t *name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0)
        return std::nullopt;
    std::wstring value(needed, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, value.data(), needed);
    if (got == 0 || got >= needed)
        return std::nullopt;
    value.resize(got);
    return value;
}

// Nullopt means the file could not be opened; an empty file gives an empty text. Sharing for
// reading and writing lets it be opened while another process has it open for writing.
std::optional<std::string> ReadWholeFile(const std::wstring &path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

} // namespace

// Reads the table anew on each call and keeps no state, which is what lets any thread call it. The
// first line whose address equals url byte for byte in UTF-8 decides the result, even when its
// copy fails; later lines with the same address are not tried.
bool SeamDownloader::Download(std::u16string_view url, std::u16string_view file) {
    const std::optional<std::wstring> table = EnvironmentValue(L"VELMOR_TEST_DOWNLOADS");
    if (!table)
        return false;
    const std::optional<std::string> text = ReadWholeFile(*table);
    if (!text)
        return false;
    const std::string wanted = Utf16ToUtf8(url);
    std::size_t at = 0;
    while (at < text->size()) {
        std::size_t end = text->find('\n', at);
        // A last line without a newline still counts: end becomes the text's size, and at then
        // lies one past it, which ends the loop.
        if (end == std::string::npos)
            end = text->size();
        std::string_view line(text->data() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || line.substr(0, tab) != wanted)
            continue;
        const std::wstring from = W(Utf8ToUtf16(line.substr(tab + 1)));
        // FALSE lets the copy replace a file that already exists under the target name.
        return CopyFileW(from.c_str(), W(file).c_str(), FALSE) != 0;
    }
    return false;
}

// The configuration, ini and file system are dereferenced here, so they must exist first. The
// player gets plain pointers to listFiles_ and to this object; listFiles_ is declared before
// player_, so it is built earlier and destroyed later than the player using it.
AppPlayer::AppPlayer(App &app) : app_(app), listFiles_(MakePlaylistFileAccessWin32()) {
    PlayerContext context{*app.config,
                          *app.ini,
                          *app.fs,
                          *this,
                          {app.paths.defaultPlaylistM3u8, app.paths.defaultPlaylistM3u,
                           app.paths.playlistBaseDir, AnsiToWide(app.paths.bookmarksFile),
                           AnsiToWide(app.paths.tempFile)},
                          {GetTickCount(), GetCurrentProcessId()},
                          listFiles_.get(),
                          app.dialogs.get()};
    player_ = std::make_unique<Player>(context);
}

// Playback control has to end before the members go: backend_ is declared after player_ and would
// be destroyed first, while the player was still working with it.
AppPlayer::~AppPlayer() {
    StopPlaybackControl();
}

HWND AppPlayer::MainWindow() const {
    return app_.mainWindow ? app_.mainWindow->Handle() : nullptr;
}

// Called off the UI thread, this loads nothing and returns the host as it stands.
InputPluginHost *AppPlayer::Inputs() {
    if (!app_.plugins)
        return nullptr;
    // They live on the UI thread; the part loads them once.
    if (GetCurrentThreadId() == app_.uiThreadId)
        app_.parts.plugins->LoadInputPlugins();
    return app_.plugins->Host().Inputs();
}

ExtendedInfoHost *AppPlayer::Info() {
    // Inputs() is called for its effects too: it loads the input plug-ins when on the UI thread,
    // and a non-null result shows that app_.plugins can be dereferenced.
    return Inputs() ? app_.plugins->Host().ExtendedInfo() : nullptr;
}

// A set backend_ marks control as running, so a second call changes nothing. The order below
// matters: the backend comes first, the player then makes its controller over it, and only after
// that can the audio part and the stream information sink be attached.
void AppPlayer::StartPlaybackControl() {
    if (backend_ || !app_.plugins)
        return;
    PluginHost &host = app_.plugins->Host();
    // Asked of the host directly, not through Inputs(), so this step triggers no loading. Without
    // an input host backend_ stays null, and a later call can try again.
    InputPluginHost *inputs = host.Inputs();
    if (!inputs)
        return;
    backend_ = std::make_unique<Win32PlaybackBackend>(*inputs, host.Outputs(), *app_.config,
                                                      [this] { return MainWindow(); });
    player_->StartPlaybackControl(*backend_, *this, seams_);
    if (app_.audio)
        app_.audio->Attach(*player_, *backend_);
    streamInfo_ = InstallStreamInfoSink(*player_->Controller());
    // File information about the file now playing falls back on its module, and decoding by
    // playing is refused for that module: playing it for someone else would end the user's.
    if (ExtendedInfoHost *info = host.ExtendedInfo())
        info->SetNowPlayingQuery([backend = backend_.get()] {
            // Works on a plain pointer to the backend, which holds because StopPlaybackControl
            // clears this query before it releases the backend.
            Win32PlaybackBackend::Playing now = backend->NowPlaying();
            return NowPlaying{now.module, std::move(now.path)};
        });
}

// Takes down in an order that keeps each object alive while something still uses it: the setInfo
// feed before the controller, the controller before the sound path, and the backend last. The test
// of backend_ makes a repeated call harmless, such as the destructor's after an explicit stop.
void AppPlayer::StopPlaybackControl() {
    if (!backend_)
        return;
    // Waits out a setInfo still inside the controller; later ones are dropped.
    streamInfo_.reset();
    player_->StopPlaybackControl();
    // Decoding has stopped: the callbacks, the plug-in hosts and the analyser let go of the
    // player's sound path and of the backend.
    if (app_.audio)
        app_.audio->Detach();
    // Before the backend the query reads goes; the query lock waits out a query running now.
    if (app_.plugins)
        if (ExtendedInfoHost *info = app_.plugins->Host().ExtendedInfo())
            info->SetNowPlayingQuery(nullptr);
    backend_.reset();
}

// A false result tells the window that the timer is someone else's and still has to be handled.
bool AppPlayer::OnTimer(UINT_PTR id) {
    if (id != kPlaybackTimerId)
        return false;
    player_->OnPlaybackTimer();
    return true;
}

// Queues the message and returns at once, so the calling thread does not wait for the UI thread.
// Without a main window the message is dropped.
void AppPlayer::PostEndOfTrack() {
    if (HWND window = MainWindow())
        PostMessageW(window, kEndOfTrackMessage, 0, 0);
}

// Unlike PostEndOfTrack, returns only after the window has handled the message, so a caller on
// another thread waits for the UI thread.
void AppPlayer::SendEndOfTrack() {
    if (HWND window = MainWindow())
        SendMessageW(window, kEndOfTrackMessage, 0, 0);
}

std::u16string AppPlayer::String(int id) {
    return app_.String(id);
}

// False means no input plug-in takes the path, and title and lengthMs are then left untouched. For
// the current file the module gets no path, which asks about what it is playing.
bool AppPlayer::InputFileInfo(std::u16string_view path, bool current, std::u16string &title,
                              int32_t &lengthMs) {
    InputPluginHost *inputs = Inputs();
    InputModule *module = inputs ? inputs->FindInputModule(path) : nullptr;
    if (!module)
        return false;
    // Stays -1 when the module reports no length.
    int length = -1;
    inputs->GetFileInfo(*module, current ? std::nullopt : std::optional<std::u16string_view>(path),
                        &title, &length);
    lengthMs = length;
    return true;
}

std::optional<std::u16string> AppPlayer::ExtendedInfo(std::u16string_view path,
                                                      std::u16string_view field) {
    ExtendedInfoHost *info = Info();
    if (!info)
        return std::nullopt;
    std::vector<char16_t> value(kTagValueChars + 1, u'\0');
    if (info->GetExtendedFileInfo(path, field, value.data(), static_cast<int32_t>(value.size())) ==
        0)
        return std::nullopt;
    // The last character is forced to zero whatever the plug-in wrote, so building the string
    // below, which reads up to the first zero, cannot run past the buffer.
    value.back() = u'\0';
    return std::u16string(value.data());
}

Dispatchable *AppPlayer::TitleFormatter() {
    return app_.plugins ? app_.plugins->Host().Components().TitleFormatter() : nullptr;
}

Dispatchable *AppPlayer::PlaylistManager() {
    return app_.plugins ? app_.plugins->Host().Components().PlaylistManagerService() : nullptr;
}

ShortcutResolver *AppPlayer::Shortcuts() {
    // The shell may ask over the main window when a shortcut's target moved.
    if (!shortcuts_)
        shortcuts_ = std::make_unique<ShortcutResolverWin32>(MainWindow());
    return shortcuts_.get();
}

std::vector<std::string> AppPlayer::InputExtensions() {
    InputPluginHost *inputs = Inputs();
    std::vector<std::string> extensions;
    if (!inputs)
        return extensions;
    // One extension per zero-terminated text, ended by an empty one.
    const std::u16string list = inputs->ListInputExtensionsWide();
    // For "mp3", zero, "ogg", zero, zero: the first pass takes 0 to 3 and moves to 4, the second
    // takes 4 to 7 and moves to 8, where the zero ends the loop. A list that lacks its last zero
    // is cut at its size instead.
    std::size_t at = 0;
    while (at < list.size() && list[at] != u'\0') {
        const std::size_t end = list.find(u'\0', at);
        const std::u16string_view one(list.data() + at,
                                      (end == std::u16string::npos ? list.size() : end) - at);
        extensions.push_back(Utf16ToUtf8(one));
        if (end == std::u16string::npos)
            break;
        at = end + 1;
    }
    return extensions;
}

// Empty without a plug-in host. The playlist patterns are optional: without a playlist manager
// they keep their default, and the filter is still built.
std::u16string AppPlayer::OpenFilesFilter() {
    InputPluginHost *inputs = Inputs();
    if (!inputs)
        return {};
    OpenFilterTexts texts;
    texts.allTypes = app_.String(kAllTypesString);
    texts.playlistFormat = app_.String(kPlaylistFilesString);
    texts.allFiles = app_.String(kAllFilesString);
    if (Dispatchable *service = PlaylistManager()) {
        // Filled with zeros so that a service that writes nothing leaves an empty pattern text;
        // the last character is set to zero again after the call.
        std::vector<char16_t> patterns(kPatternChars, u'\0');
        char16_t *buffer = patterns.data();
        (void)DispatchValue(service, VELMOR_PLM_PATTERNS, int32_t{0}, buffer,
                            static_cast<int32_t>(patterns.size()));
        patterns.back() = u'\0';
        texts.playlistPatterns = patterns.data();
    }
    return inputs->BuildOpenFilterWide(texts);
}

// Posted, so the load's worker does not wait for the UI thread, which collects the results when it
// reaches the message.
void AppPlayer::WakeForLoads() {
    if (HWND window = MainWindow())
        PostMessageW(window, kLoadsReadyMessage, 0, 0);
}

std::uintptr_t AppPlayer::DialogOwner() {
    return reinterpret_cast<std::uintptr_t>(MainWindow());
}

// The copy supplies the terminating zero that a view does not promise and c_str() needs. True
// means that a plug-in took the address or the dialogs opened it.
bool AppPlayer::OpenDocument(std::u16string_view path) {
    const std::u16string text(path);
    // Plug-ins that show pages themselves take it first.
    if (app_.services && app_.services->Services().Created() &&
        app_.services->Services().Callbacks().RaiseUrlOpening(text.c_str()))
        return true;
    return app_.dialogs && app_.dialogs->OpenDocument(DialogOwner(), text);
}

std::u16string AppPlayer::TemporaryFileName(std::u16string_view prefix) {
    wchar_t name[MAX_PATH + 1] = {};
    // The 0 lets the system pick a number that gives an unused name, and it creates that file to
    // reserve it. Failure gives an empty name, which the caller has to check.
    if (GetTempFileNameW(W(app_.tempDir).c_str(), W(prefix).c_str(), 0, name) == 0)
        return {};
    // The system made the name's file (empty); the caller writes beside it under a longer name.
    DeleteFileW(name);
    return U(std::wstring_view(name));
}

bool AppPlayer::StartTimer(int intervalMs) {
    HWND window = MainWindow();
    // Setting a timer with the same window and id replaces the running one, so a second call just
    // changes the interval. Without a window the result is false and StopTimer has nothing to do.
    timerRunning_ =
        window && SetTimer(window, kPlaybackTimerId, static_cast<UINT>(intervalMs), nullptr) != 0;
    return timerRunning_;
}

void AppPlayer::StopTimer() {
    if (!timerRunning_)
        return;
    timerRunning_ = false;
    // When the window is already gone its timer went with it, so clearing the flag is enough.
    if (HWND window = MainWindow())
        KillTimer(window, kPlaybackTimerId);
}

} // namespace velmor
