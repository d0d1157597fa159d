// The message codes' view of the running player, and the notices the player sends itself.
#include "core/win32/PlayerMessageHost.h"

#include "base/Text.h"
#include "core/win32/App.h"
#include "platform/win32/WideText.h"
#include "ipc/win32/UserMessages.h"
#include "platform/CodePage.h"
#include "core/win32/HostSubsystems.h"
#include "host/win32/InputCallbacks.h"

#include <algorithm>
#include <vector>

namespace velmor {
namespace {

// These three commands only flip a stored setting, so OnCommand handles them itself and they work
// without a playback controller.
constexpr int kCommandRepeat = 40022;
constexpr int kCommandShuffle = 40023;
constexpr int kCommandManualAdvance = 40395;
// The ini value of `rmudhack` that keeps the playlist when it is cleared.
constexpr int kKeepOnClearValue = 666;

// A string_view need not end in a null character, which the Win32 calls require. The copy is a
// temporary: its c_str() may be used only within the same full expression.
std::wstring Zeroed(std::u16string_view text) {
    return W(text);
}

// The names a wildcard pattern matches in its folder, sorted; the pattern itself when it has
// no wildcard.
std::vector<std::u16string> ExpandWildcards(std::u16string_view name) {
    // A plain name is returned without looking at the disk, so the file need not exist.
    if (name.find_first_of(u"*?") == std::u16string_view::npos)
        return {std::u16string(name)};
    const std::size_t slash = name.find_last_of(u"\\/");
    // Keeps the trailing separator, because the search yields bare file names. For C:\Music\*.mp3
    // the last slash is at 8, so the folder is the first 9 characters, C:\Music\. Without a slash
    // the folder is empty and the names stay relative.
    const std::u16string folder(name.substr(0, slash == std::u16string_view::npos ? 0 : slash + 1));
    std::vector<std::u16string> found;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(Zeroed(name).c_str(), &data);
    // No match gives an empty list, and AddFiles then appends nothing.
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do {
        // Skips subfolders, including the "." and ".." entries. In a do-while loop continue jumps
        // to the condition, so the search still moves on to the next file.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        found.push_back(folder + U(data.cFileName));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // The order of the search depends on the file system. This comparison goes by character code,
    // so B.mp3 comes before a.mp3.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// The playlist as playback control sees it.
class PlayerMessageHost::PlaylistLink final : public PlaybackPlaylist {
public:
    explicit PlaylistLink(Playlist &playlist) : playlist_(playlist) {}
    int Count() override { return playlist_.Count(); }
    int Current() override { return playlist_.Current(); }
    int SetCurrent(int index) override { return playlist_.SetCurrent(index); }
    int Step(int delta) override {
        // Playback control and the playlist each have their own marker for the end-of-track step,
        // so it is translated here; other deltas pass through unchanged. ShuffleStep does the same
        // for the reset marker.
        return playlist_.Step(delta == kStepEndOfTrack ? STEP_END_OF_TRACK : delta);
    }
    int ShuffleStep(int delta) override {
        return playlist_.ShuffleStep(delta == kShuffleReset ? SHUFFLE_RESET : delta);
    }
    bool CurrentPathAndTitle(std::u16string *path, std::u16string *title) override {
        // Path and title come from one call, so they belong to the same entry. Either pointer may
        // be null; without a current entry both targets are left untouched.
        const auto item = playlist_.CurrentPathAndTitle();
        if (!item)
            return false;
        if (path)
            *path = item->path;
        if (title)
            *title = item->title;
        return true;
    }
    void RefreshInfo(int index) override { playlist_.RefreshInfo(index); }
    bool HasMoreAlternatives(int index) override {
        // The playlist answers this for its current entry alone, so any other index gets false.
        return index == playlist_.Current() && playlist_.HasMoreAlternatives();
    }
    bool NextAlternative() override { return playlist_.NextAlternative() != 0; }
    bool HasExtraInfo(int index) override { return playlist_.HasExtraInfo(index); }
    void ClearCurrentDeleted() override { playlist_.SetCurrentDeleted(false); }

private:
    Playlist &playlist_;
};

// Where entry titles and lengths come from: the observers' title hooks, then the input
// plug-in that takes the file.
class PlayerMessageHost::TitleLink final : public TitleHost {
public:
    explicit TitleLink(PlayerMessageHost &owner) : owner_(owner) {}

    TitleSettings Settings() override {
        TitleSettings settings;
        if (ConfigStore *config = owner_.app_.config.get()) {
            // An empty format keeps the default that TitleSettings starts with.
            if (!config->Wide(Key::titlefmt).empty())
                settings.format = config->Wide(Key::titlefmt);
            settings.useExtTitles = config->Int(Key::useexttitles) != 0;
            settings.fixTitles = static_cast<uint8_t>(config->Int(Key::fixtitles));
            settings.showNumbers = config->Int(Key::shownumsinpl) != 0;
        }
        return settings;
    }
    int32_t SendAnsiHook(VelmorTitleHookA &record) override {
        return Send(code::kTitleHookAnsi, &record);
    }
    int32_t SendWideHook(VelmorTitleHookW &record) override {
        return Send(code::kTitleHookWide, &record);
    }
    bool InputFileInfo(std::u16string_view path, bool current, std::u16string &title,
                       int32_t &lengthMs) override {
        // The input host exists once playback control started (after the plug-ins loaded).
        HostSubsystems *hosts = owner_.Hosts();
        if (!owner_.controller_ || !hosts)
            return false;
        InputModule *module = hosts->Inputs().FindInputModule(path);
        if (!module)
            return false;
        // Starts as -1, the same value AddFiles passes for an entry whose length is not known, in
        // case the module reports no length.
        int length = -1;
        hosts->Inputs().GetFileInfo(
            *module, current ? std::nullopt : std::optional<std::u16string_view>(path), &title,
            &length);
        lengthMs = length;
        return true;
    }
    std::u16string PlayingPath() override {
        // Empty unless something is playing, even when the playlist has a current entry.
        if (!owner_.controller_ || !owner_.controller_->Playing())
            return {};
        const auto item = owner_.playlist_.CurrentPathAndTitle();
        return item ? item->path : std::u16string();
    }
    std::optional<std::u16string> ExtendedInfo(std::u16string_view path,
                                               std::u16string_view field) override {
        HostSubsystems *hosts = owner_.Hosts();
        ExtendedInfoHost *info = hosts ? hosts->ExtendedInfo() : nullptr;
        if (!info)
            return std::nullopt;
        // One character more than a value may hold, for the terminator. The last character is set
        // to zero again after the call, so building the string from data() cannot run past the
        // buffer even if the value filled it completely.
        std::vector<char16_t> value(kTagValueChars + 1, u'\0');
        if (info->GetExtendedFileInfo(path, field, value.data(),
                                      static_cast<int32_t>(value.size())) == 0)
            return std::nullopt;
        value.back() = u'\0';
        return std::u16string(value.data());
    }
    Dispatchable *Formatter() override {
        HostSubsystems *hosts = owner_.Hosts();
        return hosts ? hosts->Components().TitleFormatter() : nullptr;
    }

private:
    // The record travels as a pointer in WPARAM, so it must stay alive until the call returns.
    // Without a window no hook can be reached, and the answer is 0.
    int32_t Send(std::uint32_t hookCode, void *record) {
        if (!owner_.window_)
            return 0;
        return static_cast<int32_t>(
            SendUserCode(owner_.window_, hookCode, reinterpret_cast<WPARAM>(record)));
    }

    PlayerMessageHost &owner_;
};

// The links hold references to playlist_ and to this object, and titles_ is built on titleLink_,
// so the members must be declared in an order that creates each one before its users. The playlist
// is connected to this object only in the body, when all the links exist.
PlayerMessageHost::PlayerMessageHost(App &app, MessageState &state)
    : app_(app), state_(state), playlist_(random_),
      link_(std::make_unique<PlaylistLink>(playlist_)),
      titleLink_(std::make_unique<TitleLink>(*this)),
      titles_(std::make_unique<PlayerTitleSource>(*titleLink_)) {
    // The process id makes two players started within the same clock tick shuffle differently.
    const std::uint32_t seed[] = {GetTickCount(), GetCurrentProcessId()};
    random_.SeedByArray(seed, std::size(seed));
    playlist_.SetSettings(this);
    playlist_.SetTitleSource(titles_.get());
    playlist_.SetObserver(this);
}

// Playback stops first, while the playlist still has its settings, titles and observer. Then the
// three connections are cut, so that nothing the playlist does later calls back into an object
// that is being destroyed.
PlayerMessageHost::~PlayerMessageHost() {
    StopPlaybackControl();
    playlist_.SetObserver(nullptr);
    playlist_.SetTitleSource(nullptr);
    playlist_.SetSettings(nullptr);
}

// Null when there are no subsystems or when they are of another type; callers have to check.
HostSubsystems *PlayerMessageHost::Hosts() const {
    return dynamic_cast<HostSubsystems *>(app_.subsystems.get());
}

// Does nothing if control already runs, or if the configuration or the plug-in hosts are not there
// yet. Until it succeeds controller_ stays null, and the other methods fall back on stored
// settings or neutral answers.
void PlayerMessageHost::StartPlaybackControl() {
    if (controller_ || !app_.config)
        return;
    HostSubsystems *hosts = Hosts();
    if (!hosts)
        return;
    // The backend gets a function instead of the handle, so it reads window_ at the time of each
    // use and follows later changes to it.
    backend_ = std::make_unique<Win32PlaybackBackend>(hosts->Inputs(), hosts->Outputs(),
                                                      *app_.config, [this] { return window_; });
    // The controller works through *backend_, which therefore has to outlive it;
    // StopPlaybackControl releases the two in the opposite order.
    controller_ = std::make_unique<PlaybackController>(*backend_, *link_, *this, clock_,
                                                       *app_.config, seams_);
    SetStreamInfoSink(controller_.get());
    // File information about the file now playing falls back on its module, and decoding by
    // playing is refused for that module: playing it for someone else would end the user's.
    if (ExtendedInfoHost *info = hosts->ExtendedInfo())
        info->SetNowPlayingQuery([backend = backend_.get()] {
            Win32PlaybackBackend::Playing now = backend->NowPlaying();
            return NowPlaying{now.module, std::move(now.path)};
        });
}

void PlayerMessageHost::StopPlaybackControl() {
    // Makes a second call harmless, such as the destructor's after an earlier stop.
    if (!controller_)
        return;
    controller_->StopPlayback(true);
    // The decoder has stopped: no setInfo can be inside the sink any more.
    SetStreamInfoSink(nullptr);
    // Before the backend the query reads goes; the query lock waits out a query running now.
    if (HostSubsystems *hosts = Hosts())
        if (ExtendedInfoHost *info = hosts->ExtendedInfo())
            info->SetNowPlayingQuery(nullptr);
    // The controller goes before the backend it was built on.
    controller_.reset();
    backend_.reset();
}

// An end-of-track message may still be in the queue when playback control has stopped; it then
// finds no controller and is dropped.
void PlayerMessageHost::OnEndOfTrack() {
    if (controller_)
        controller_->OnEndOfTrack();
}

// True means the command was taken. The settings are tried first, the rest goes to the controller;
// without one, any other id is reported as not handled.
bool PlayerMessageHost::OnCommand(int id) {
    switch (id) {
    case kCommandRepeat:
        ToggleFlag(Key::repeat);
        return true;
    case kCommandShuffle:
        ToggleFlag(Key::shuffle);
        // A fresh order for the new state; built lazily at the next step.
        playlist_.MarkShuffleDirty();
        return true;
    case kCommandManualAdvance:
        ToggleFlag(Key::pladv);
        return true;
    default:
        return controller_ && controller_->Command(id);
    }
}

// Without a configuration every flag reads as off.
bool PlayerMessageHost::Flag(Key key) const {
    return app_.config && app_.config->Int(key) != 0;
}

// Any nonzero value counts as on and becomes 0, and 0 becomes 1; a stored 5 therefore turns into
// 0, not back into 5 on the next toggle.
void PlayerMessageHost::ToggleFlag(Key key) {
    if (app_.config)
        app_.config->SetInt(key, Flag(key) ? 0 : 1);
}

// ---- MessageHost ----

void PlayerMessageHost::RequestClose() {
    // Close may refuse, and its answer is not passed on, so a caller cannot take the window to be
    // gone afterwards.
    if (app_.mainWindow)
        app_.mainWindow->Close();
}

void PlayerMessageHost::WriteConfig(int mode) {
    if (app_.config)
        (void)app_.config->WriteAll(mode);
}

bool PlayerMessageHost::NoRegistry() {
    return Flag(Key::no_registry);
}

// Posted, so the caller goes on without waiting for whoever reacts to the notice.
void PlayerMessageHost::Notify(NotifyKind kind) {
    if (window_)
        PostUserCode(window_, code::kNotify, static_cast<WPARAM>(kind));
}

// Goes through the window procedure like a menu choice, and is sent, so the command has been
// handled when this returns.
void PlayerMessageHost::Command(int id) {
    if (window_)
        SendMessageW(window_, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// The first entry is made current before playback starts, because PlayCurrent plays whatever is
// current. With shuffle on, the old order no longer fits the new starting point and is marked for
// rebuilding.
void PlayerMessageHost::PlayFirst() {
    if (playlist_.Count() == 0)
        return;
    playlist_.SetCurrent(0);
    if (Flag(Key::shuffle))
        playlist_.MarkShuffleDirty();
    if (controller_)
        controller_->PlayCurrent();
}

int PlayerMessageHost::PlaybackStatus() {
    return controller_ ? static_cast<int>(controller_->Status()) : 0;
}

std::int32_t PlayerMessageHost::PositionMs() {
    if (!controller_ || !controller_->Playing())
        return -1;
    return controller_->PositionMs();
}

// While playing, the controller's figure counts; otherwise the length stored with the current
// playlist entry.
std::int32_t PlayerMessageHost::LengthSeconds() {
    if (controller_ && controller_->Playing())
        return controller_->LengthSeconds();
    return playlist_.Length(playlist_.Current());
}

// Returns 0 after a seek, 1 when the target lies beyond the end and the track is finished instead,
// and -1 when seeking is impossible. With a length of 200000 ms, a target of 90000 seeks and gives
// 0, while 250000 ends the track and gives 1.
int PlayerMessageHost::Seek(std::int32_t targetMs) {
    if (!controller_ || !controller_->Playing())
        return -1;
    PlaybackModule *module = controller_->CurrentModule();
    const int current = playlist_.Current();
    // A section of a larger file cannot be sought within.
    if (!module || !module->Seekable() || playlist_.EndTime(current) > 0)
        return -1;
    const int length = module->LengthMs();
    // A negative length means there is no end to compare with, so the target goes to the
    // controller unchecked.
    if (length >= 0 && targetMs > length) {
        // Sent, not posted, so the end of the track has been dealt with before the result is
        // returned.
        if (window_)
            SendMessageW(window_, kEndOfTrackMessage, 0, 0);
        return 1;
    }
    controller_->SeekTo(targetMs);
    return 0;
}

bool PlayerMessageHost::Shuffle() {
    return Flag(Key::shuffle);
}

bool PlayerMessageHost::Repeat() {
    return Flag(Key::repeat);
}

// The setting has the opposite sense: pladv 0 means manual advance is on. Without a configuration
// the answer is false, which is why this is not simply the negation of Flag.
bool PlayerMessageHost::ManualAdvance() {
    return app_.config && app_.config->Int(Key::pladv) == 0;
}

void PlayerMessageHost::MarkTitleChanged() {
    // The skinned main window's one-second timer redraws the title; until it exists the
    // caption is already current.
}

// The controller's value counts while there is one; before that the stored setting stands in, and
// SetVolume writes to the same place. Balance and SetBalance follow the same pattern with the pan
// setting.
int PlayerMessageHost::Volume() {
    if (controller_)
        return controller_->Volume();
    return app_.config ? app_.config->Int(Key::volume) : 0;
}

void PlayerMessageHost::SetVolume(int volume) {
    if (controller_)
        controller_->SetVolume(volume);
    else if (app_.config)
        app_.config->SetInt(Key::volume, volume);
}

int PlayerMessageHost::Balance() {
    if (controller_)
        return controller_->Pan();
    return app_.config ? app_.config->Int(Key::pan) : 0;
}

void PlayerMessageHost::SetBalance(int balance) {
    if (controller_)
        controller_->SetPan(balance);
    else if (app_.config)
        app_.config->SetInt(Key::pan, balance);
}

// Indices from 0 to kEqBands - 1 are the bands, three named indices beyond them select the other
// equalizer settings, and an unknown index gives 0.
int PlayerMessageHost::EqValue(int index) {
    if (!app_.config)
        return 0;
    if (index >= 0 && index < kEqBands)
        return app_.config->Eq()[static_cast<std::size_t>(index)];
    switch (index) {
    case kEqPreamp:
        return app_.config->Int(Key::preamp);
    case kEqEnabled:
        return app_.config->Int(Key::use_eq);
    case kEqAutoload:
        return app_.config->Int(Key::autoload_eq);
    default:
        return 0;
    }
}

void PlayerMessageHost::SetEqValue(int index, std::uint8_t value) {
    if (!app_.config)
        return;
    // The range is checked before the cast to an unsigned type, since a negative index would turn
    // into a huge one.
    if (index >= 0 && index < kEqBands) {
        // The bands are stored as one value, so a copy is changed and written back whole.
        EqBands bands = app_.config->Eq();
        bands[static_cast<std::size_t>(index)] = value;
        app_.config->SetEq(bands);
        return;
    }
    // The equalizer filter and window pick the values up when they exist.
    switch (index) {
    case kEqPreamp:
        app_.config->SetInt(Key::preamp, value);
        return;
    case kEqEnabled:
        app_.config->SetInt(Key::use_eq, value);
        return;
    case kEqAutoload:
        app_.config->SetInt(Key::autoload_eq, value);
        return;
    default:
        return;
    }
}

StreamFigures PlayerMessageHost::Stream() {
    if (!controller_)
        return {};
    const StreamInfoValues values = controller_->Stream().Values();
    return {values.sampleRateKhz, values.bitrateKbps, values.channels};
}

void PlayerMessageHost::AddFiles(std::u16string_view name) {
    for (const std::u16string &path : ExpandWildcards(name))
        playlist_.AppendEntry(path, std::nullopt, -1);
}

// A length counts only together with a title. Without a title the entry is added with the length
// -1, whatever the caller passed.
void PlayerMessageHost::AddEntry(std::u16string_view path, const std::u16string *title,
                                 std::int32_t length) {
    if (title)
        playlist_.AppendEntry(path, std::u16string_view(*title), length);
    else
        playlist_.AppendEntry(path, std::nullopt, -1);
}

bool PlayerMessageHost::ClearPlaylist() {
    // Read before clearing: the result tells whether the list had entries beforehand, not whether
    // it is empty now.
    const bool had = playlist_.Count() > 0;
    playlist_.Clear();
    playlist_.MarkShuffleDirty();
    return had;
}

// The current directory belongs to the whole process, so this also changes how FullPath and a
// wildcard without a folder resolve relative names. A failure is not reported.
void PlayerMessageHost::ChangeDirectory(std::u16string_view dir) {
    SetCurrentDirectoryW(Zeroed(dir).c_str());
}

std::int32_t PlayerMessageHost::SavePlaylists() {
    app_.configHooks.SavePlaylists();
    // An empty list gives -1 instead of whatever index the playlist holds as current.
    return playlist_.Count() == 0 ? -1 : playlist_.Current();
}

void PlayerMessageHost::SetPosition(std::int32_t position) {
    playlist_.SetCurrent(position);
}

std::int32_t PlayerMessageHost::Count() {
    return playlist_.Count();
}

std::int32_t PlayerMessageHost::Position() {
    return playlist_.Current();
}

std::optional<std::u16string> PlayerMessageHost::EntryFile(std::int32_t position) {
    // One locked look: the list may shrink between a count and a read on another thread.
    const auto line = playlist_.Line(position);
    if (!line)
        return std::nullopt;
    return line->path;
}

std::optional<std::u16string> PlayerMessageHost::EntryTitle(std::int32_t position) {
    const auto line = playlist_.Line(position);
    if (!line)
        return std::nullopt;
    return line->title;
}

std::optional<std::string> PlayerMessageHost::EntryFileAnsi(std::int32_t position) {
    const auto path = EntryFile(position);
    if (!path)
        return std::nullopt;
    std::string ansi = WideToAnsi(*path);
    // Converting there and back shows whether the code page held every character. A name that
    // comes back with a replacement such as "?" differs from the original and needs the short
    // form.
    if (AnsiToWide(ansi) == *path)
        return ansi;
    // Characters the code page cannot hold: the short form names the same file in ASCII.
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD n = GetShortPathNameW(Zeroed(*path).c_str(), shortPath, MAX_PATH);
    // The call fails, for instance, for a file that does not exist, and returns the needed size
    // when the buffer is too small. The lossy conversion is then the best answer left.
    if (n == 0 || n >= MAX_PATH)
        return ansi;
    return WideToAnsi(U(std::wstring_view(shortPath, n)));
}

// Replaces the path of the current entry but keeps its title until the information is read again
// for the new file. An empty list is left alone.
void PlayerMessageHost::SetCurrentFile(std::u16string_view path) {
    const int current = playlist_.Current();
    if (playlist_.Count() == 0)
        return;
    playlist_.SetPathAndTitle(current, path, playlist_.Title(current));
    playlist_.RefreshInfo(current);
    if (HWND editor = app_.mainWindow ? app_.mainWindow->PlaylistEditor() : nullptr)
        PostMessageW(editor, WM_USER + 1, 0, 0);
}

void PlayerMessageHost::MarkUnread(const std::u16string *prefix) {
    // Held over the whole loop, so another thread cannot shorten or reorder the list between the
    // count, the path check and the change of the same index.
    const Playlist::Guard guard(playlist_);
    const int count = playlist_.Count();
    // A null prefix marks every entry; otherwise only those whose path starts with it, ignoring
    // case.
    for (int i = 0; i < count; ++i)
        if (!prefix || StartsWithNoCase(playlist_.Path(i), *prefix))
            playlist_.SetInfoKnown(i, false);
}

std::int32_t PlayerMessageHost::NextSelected(std::int32_t position) {
    return playlist_.NextSelected(position);
}

std::int32_t PlayerMessageHost::SelectedCount() {
    return playlist_.SelectedCount();
}

void PlayerMessageHost::AddBookmark(std::u16string_view path) {
    app_.subsystems->AddBookmark(path);
}

std::u16string PlayerMessageHost::CurrentSkin() {
    return app_.config ? app_.config->Wide(Key::skin) : std::u16string();
}

void PlayerMessageHost::ChangeSkin(std::u16string_view name) {
    if (!app_.config)
        return;
    app_.config->SetWide(Key::skin, name);
    // The skin loader reloads here (command 40291) once skins exist.
}

TitleHost &PlayerMessageHost::Titles() {
    return *titleLink_;
}

// Both paths are brought to their short form first, so a long and an 8.3 spelling of the same
// program compare as equal. A path whose short form cannot be had is compared as it stands.
bool PlayerMessageHost::IsOtherProgram(std::u16string_view path) {
    const auto shortForm = [](std::u16string_view p) {
        wchar_t buffer[MAX_PATH] = {};
        const DWORD n = GetShortPathNameW(Zeroed(p).c_str(), buffer, MAX_PATH);
        if (n == 0 || n >= MAX_PATH)
            return std::u16string(p);
        return U(std::wstring_view(buffer, n));
    };
    return !EqualsNoCase(shortForm(path), shortForm(app_.programFile));
}

// ---- PlaybackNotifier ----

void PlayerMessageHost::PostNotice(ChangeKind kind) {
    // The value is cast, not translated, so the members of ChangeKind must keep the numbers of
    // their counterparts in NotifyKind.
    Notify(static_cast<NotifyKind>(kind));
}

// Posted, so the caller does not wait for the next track to start; Seek sends the same message
// because it needs the outcome at once.
void PlayerMessageHost::PostEndOfTrack() {
    if (window_)
        PostMessageW(window_, kEndOfTrackMessage, 0, 0);
}

void PlayerMessageHost::SendStarted(std::string_view ansiPath, std::u16string_view path) {
    if (!window_)
        return;
    // The views need not be null-terminated, so both texts are copied. The messages carry bare
    // pointers to these copies, which works because the calls return only after the window has
    // handled them; posting would leave the pointers dangling.
    const std::string ansi(ansiPath);
    const std::u16string wide(path);
    SendUserCode(window_, code::kStartedAnsi, reinterpret_cast<WPARAM>(ansi.c_str()));
    SendUserCode(window_, code::kStartedWide, reinterpret_cast<WPARAM>(wide.c_str()));
}

bool PlayerMessageHost::StartNoticesSuppressed() {
    return !state_.startNoticesEnabled;
}

// Without a window there is nobody to ask, and kUsualOrder stands for the playlist's own choice of
// the next or previous entry.
int PlayerMessageHost::Ask(std::uint32_t askCode) {
    if (!window_)
        return static_cast<int>(kUsualOrder);
    return static_cast<int>(SendUserCode(window_, askCode));
}

int PlayerMessageHost::AskNextIndex() {
    return Ask(code::kAskNext);
}

int PlayerMessageHost::AskPreviousIndex() {
    return Ask(code::kAskPrevious);
}

std::u16string PlayerMessageHost::String(int id) {
    return app_.String(id);
}

void PlayerMessageHost::SetCaption(std::u16string_view caption, ChangeKind kind) {
    // Cut to leave room for the terminator in a buffer of kCaptionBuffer characters. The text is
    // set before the notice goes out, so whoever reads the caption on that notice gets the new
    // one.
    if (window_)
        SetWindowTextW(window_, Zeroed(caption.substr(0, kCaptionBuffer - 1)).c_str());
    PostNotice(kind);
}

// The skinned main window draws these; until it exists there is nothing to show them on.
void PlayerMessageHost::ShowPlayState(PlayStatus) {}
void PlayerMessageHost::ShowStarted(bool) {}
void PlayerMessageHost::ShowTime(int) {}
void PlayerMessageHost::SetStopAfterCurrentMarks(bool) {}
void PlayerMessageHost::OpenFiles() {}

// ---- PlaylistObserver ----

void PlayerMessageHost::OnPlaylistChanged() {
    // Synchronous, so an observer sees the list as it is now; from another thread SendMessage
    // waits for the UI thread, which the model allows (the lock is released).
    if (window_)
        SendUserCode(window_, code::kPlaylistChanged);
}

// ---- PlaylistSettings ----

bool PlayerMessageHost::ReadInfoOnAdd() {
    return Flag(Key::riol);
}

int32_t PlayerMessageHost::ShuffleMorphRate() {
    // The rate of 50 applies only while there is no configuration.
    return app_.config ? app_.config->Int(Key::shuffle_morph_rate) : 50;
}

bool PlayerMessageHost::KeepOnClear() {
    // Not a stored setting: read from the ini each time, as the file says now.
    return app_.ini && app_.ini->ReadInt(kConfigSection, "rmudhack", 0) == kKeepOnClearValue;
}

std::optional<std::u16string> PlayerMessageHost::FullPath(std::u16string_view path) {
    wchar_t buffer[MAX_PATH * 4] = {};
    // Resolves against the current directory and does not check that the file exists.
    const DWORD n = GetFullPathNameW(Zeroed(path).c_str(), static_cast<DWORD>(std::size(buffer)),
                                     buffer, nullptr);
    // On success n excludes the terminator; when the buffer is too small it is the size needed, so
    // n at or above the buffer size means there is no usable text.
    if (n == 0 || n >= std::size(buffer))
        return std::nullopt;
    return U(std::wstring_view(buffer, n));
}

} // namespace velmor
