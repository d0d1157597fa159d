// The player object: the playlist and playback control joined, the rules the front ends share
// (seeking, the equalizer indices, renaming the current entry, wildcards), and the notices fanned
// out to the observers.
#include "player/Player.h"

#include "base/Product.h"
#include "base/Text.h"
#include "config/ConfigStore.h"
#include "platform/AnsiPath.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/ProfileFile.h"
#include "player/Commands.h"
#include "player/ConfigPlaybackSettings.h"
#include "playlist/Bookmarks.h"
#include "playlist/HtmlView.h"
#include "playlist/ModelLoaderTarget.h"
#include "playlist/PlaylistPath.h"
#include "playlist/PlaylistWriters.h"
#include "velmor/PlaylistManagerApi.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace velmor {
namespace {

// The ini value of `rmudhack` that keeps the playlist when it is cleared.
constexpr int kKeepOnClearValue = 666;
constexpr std::string_view kKeepOnClearKey = "rmudhack";

// Curtain texts of playlist items may name pages of this address (the radio lists' service).
constexpr std::u16string_view kCurtainPrefix = u"https://radio.velmor.example/";
// The longest the UI thread reads titles at a time after a background load (`riol`).
constexpr auto kTitleSlice = std::chrono::milliseconds(20);
// Shuffle-step delta that goes to the first entry of a new order.
constexpr std::int32_t kFirstOfNewOrder = -1000000000;

// Strings of the resource module.
constexpr int kErrorCaption = 4;
constexpr int kHtmlWriteFailed = 231;
constexpr int kOpenFilesTitle = 250;
constexpr int kBookmarkEditing = 302;
constexpr int kNoPlaylistSupport = 303;
constexpr int kPlaylistLoadCaption = 304;
constexpr int kOpenPlaylistTitle = 305;
constexpr int kAddPlaylistTitle = 306;
constexpr int kSavePlaylistTitle = 307;
constexpr int kSavePlaylistFilter = 308;
constexpr std::u16string_view kSavePlaylistFilterFallback =
    u"M3U список|*.m3u|PLS список|*.pls|M3U8 (Unicode) список|*.m3u8||";
constexpr std::u16string_view kHtmlFallbackName = u"vlhtml_tmp.html";
constexpr std::size_t kDialogFilterChars = 2048;
constexpr std::size_t kPlaylistNameChars = 1040;
constexpr std::size_t kSaveNameChars = 259;
constexpr std::size_t kOpenFilesChars = 262015;

// Takes nothing: the planner of AddPath only asks what a path is.
class NoTarget final : public LoaderTarget {
public:
    // The methods have empty bodies, so a loader built on this target can plan without changing
    // the real playlist.
    std::int32_t Count() override { return 0; }
    void Clear() override {}
    void Append(std::u16string_view, std::optional<std::u16string_view>, std::int32_t,
                std::string_view, bool) override {}
    void SetLastRepeatCount(std::int32_t) override {}
    void SetLastStartEnd(std::int32_t, std::int32_t) override {}
    void SortByPathFrom(std::int32_t) override {}
};

// "a|b||" with every '|' a zero character.
std::u16string ZeroSeparated(std::u16string_view text) {
    // The copy keeps its length, since each bar is replaced in place. The two bars that close a
    // filter become the two zeros that end the list.
    std::u16string out(text);
    std::replace(out.begin(), out.end(), u'|', u'\0');
    return out;
}

// The names a wildcard pattern matches in its folder, sorted; the name itself without a
// wildcard.
std::vector<std::u16string> ExpandWildcards(FileSystem &fs, std::u16string_view name) {
    // A plain name returns here without a look at the disk, so a name the file system does not
    // know still reaches AddPath.
    if (name.find_first_of(u"*?") == std::u16string_view::npos)
        return {std::u16string(name)};
    const std::size_t slash = name.find_last_of(u"\\/");
    const std::u16string_view folder =
        slash == std::u16string_view::npos ? std::u16string_view() : name.substr(0, slash + 1);
    const std::u16string_view pattern =
        slash == std::u16string_view::npos ? name : name.substr(slash + 1);
    std::vector<std::u16string> found;
    // A pattern without a folder is listed in the current directory, but the results stay bare
    // names, because the empty folder and not the dot is put in front. Directories are dropped,
    // and no match gives an empty list.
    for (const DirectoryEntry &entry : fs.List(folder.empty() ? u"." : folder, pattern))
        if (!entry.directory)
            found.push_back(std::u16string(folder) + entry.name);
    // The comparison goes by character code, so B.mp3 comes before a.mp3, whatever order the file
    // system listed them in.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// Playback control's host and observer: questions go to the observers, notices out to all of
// them.
class Player::PlaybackLink final : public PlaybackHost, public PlaybackObserver {
public:
    explicit PlaybackLink(Player &player) : player_(player) {}

    // ---- PlaybackHost ----
    void PostEndOfTrack() override { player_.host_.PostEndOfTrack(); }
    int AskNextIndex() override {
        return player_.observers_.Ask(-1, [](PlayerObserver &o) { return o.NextIndexWanted(); });
    }
    int AskPreviousIndex() override {
        return player_.observers_.Ask(-1,
                                      [](PlayerObserver &o) { return o.PreviousIndexWanted(); });
    }
    std::u16string String(int id) override { return player_.host_.String(id); }
    void OpenFiles() override { player_.OpenFilesDialog(); }

    // ---- PlaybackObserver ----
    void OnPlaybackChanged(ChangeKind kind) override {
        // Every start, stop, pause and unpause ends in this notice (from the UI thread).
        if (kind == ChangeKind::PlayState && player_.controller_)
            player_.audio_.SetPlayState(player_.controller_->Status());
        // This comes after the sound path has been given the new state, so an observer reacting to
        // the notice finds it up to date. Other kinds of change, and notices without a controller,
        // go straight to the observers.
        player_.observers_.Notify([kind](PlayerObserver &o) { o.OnPlaybackChanged(kind); });
    }
    void OnEntryStarted(std::string_view ansiPath, std::u16string_view path) override {
        player_.observers_.Notify([&](PlayerObserver &o) { o.OnEntryStarted(ansiPath, path); });
    }
    void OnCaptionChanged(std::u16string_view caption) override {
        player_.observers_.Notify([&](PlayerObserver &o) { o.OnCaptionChanged(caption); });
    }
    void OnPlayStateShown(PlayStatus status) override {
        player_.observers_.Notify([status](PlayerObserver &o) { o.OnPlayStateShown(status); });
    }
    void OnPlaybackStarted(bool resetPosition) override {
        player_.observers_.Notify(
            [resetPosition](PlayerObserver &o) { o.OnPlaybackStarted(resetPosition); });
    }
    void OnTimeShown(int seconds) override {
        player_.observers_.Notify([seconds](PlayerObserver &o) { o.OnTimeShown(seconds); });
    }
    void OnStopAfterCurrentChanged(bool checked) override {
        player_.observers_.Notify(
            [checked](PlayerObserver &o) { o.OnStopAfterCurrentChanged(checked); });
    }

private:
    Player &player_;
};

// The seams of playback control that belong to the sound path are answered here; each call is
// passed on to the seams the player was given.
class Player::AudioSeams final : public PlaybackSeams {
public:
    AudioSeams(PlayerAudio &audio, PlaybackSeams &next) : audio_(audio), next_(next) {}

    bool AutoloadEqualizer(std::u16string_view path) override {
        // The next seam loads first, because ApplyEqFromConfig takes its values from the config.
        // If nothing was loaded, the sound path keeps what it has.
        const bool loaded = next_.AutoloadEqualizer(path);
        if (loaded)
            audio_.ApplyEqFromConfig();
        return loaded;
    }
    void SetAnalyzerMode(int mode) override {
        // From here on the sound path is told first and the given seam second, the reverse of the
        // autoload above, where the sound path needs the seam's result.
        audio_.SetAnalyzerMode(mode);
        next_.SetAnalyzerMode(mode);
    }
    void ReinitEqualizer() override {
        audio_.PlaybackStarting();
        next_.ReinitEqualizer();
    }
    void FreeEqualizer() override {
        audio_.PlaybackStopped();
        next_.FreeEqualizer();
    }
    void StartConfiguredVis() override {
        audio_.StartConfiguredVis();
        next_.StartConfiguredVis();
    }
    void LoadConfiguredDsp() override {
        audio_.LoadConfiguredDsp();
        next_.LoadConfiguredDsp();
    }
    // Volume, pan and the end-of-track claim concern only the given seams, so the sound path is
    // not involved.
    void VolumeShown() override { next_.VolumeShown(); }
    void PanShown() override { next_.PanShown(); }
    void ChannelsChanged(int channels) override {
        audio_.ChannelsChanged(channels);
        next_.ChannelsChanged(channels);
    }
    bool ClaimEndOfTrack() override { return next_.ClaimEndOfTrack(); }

private:
    PlayerAudio &audio_;
    PlaybackSeams &next_;
};

// The playlist's settings and its change notices.
class Player::PlaylistLink final : public PlaylistObserver, public PlaylistSettings {
public:
    explicit PlaylistLink(Player &player) : player_(player) {}

    void OnPlaylistChanged() override {
        player_.observers_.Notify([](PlayerObserver &o) { o.OnPlaylistChanged(); });
    }

    // This applies to entries that are added directly to the player's own list. Lists of
    // background loads take LoaderLink as their settings, which does not answer this question
    // itself, and their titles are read afterwards by ReadTitlesSlice.
    bool ReadInfoOnAdd() override { return player_.Flag(Key::riol); }
    int32_t ShuffleMorphRate() override { return player_.config_.Int(Key::shuffle_morph_rate); }
    // A shuffle pass that ends with repeat on morphs its order and plays on.
    bool Repeat() override { return player_.Flag(Key::repeat); }
    // Not a stored setting: read from the ini each time, as the file says now.
    bool KeepOnClear() override {
        // A missing key reads as 0, so the list is really cleared unless the ini holds exactly the
        // expected value.
        return player_.ini_.ReadInt(kConfigSection, kKeepOnClearKey, 0) == kKeepOnClearValue;
    }
    std::optional<std::u16string> FullPath(std::u16string_view path) override {
        return player_.fs_.FullPath(path);
    }

private:
    Player &player_;
};

// Where entry titles and lengths come from: the observers' title hooks, then the input
// plug-in that takes the file.
class Player::TitleLink final : public TitleHost {
public:
    explicit TitleLink(Player &player) : player_(player) {}

    TitleSettings Settings() override {
        TitleSettings settings;
        ConfigStore &config = player_.config_;
        // An empty setting leaves the format that TitleSettings starts with.
        if (!config.Wide(Key::titlefmt).empty())
            settings.format = config.Wide(Key::titlefmt);
        settings.useExtTitles = config.Int(Key::useexttitles) != 0;
        // Only the low eight bits survive the cast: 3 stays 3, while 256 would become 0.
        settings.fixTitles = static_cast<uint8_t>(config.Int(Key::fixtitles));
        settings.showNumbers = config.Int(Key::shownumsinpl) != 0;
        return settings;
    }
    int32_t SendAnsiHook(VelmorTitleHookA &record) override {
        // The record goes to the observers by reference, so one that answers can fill it in place.
        // The 0 is the answer given to Ask to use otherwise.
        return player_.observers_.Ask<int32_t>(
            0, [&record](PlayerObserver &o) { return o.AnswerTitleHook(record); });
    }
    int32_t SendWideHook(VelmorTitleHookW &record) override {
        return player_.observers_.Ask<int32_t>(
            0, [&record](PlayerObserver &o) { return o.AnswerTitleHook(record); });
    }
    bool InputFileInfo(std::u16string_view path, bool current, std::u16string &title,
                       int32_t &lengthMs) override {
        // The host answers false until the input plug-ins are loaded.
        return player_.host_.InputFileInfo(path, current, title, lengthMs);
    }
    std::u16string PlayingPath() override {
        // The path is empty unless something is playing, so a current entry that is merely
        // selected does not count as the playing one.
        if (!player_.controller_ || !player_.controller_->Playing())
            return {};
        const auto item = player_.playlist_.CurrentPathAndTitle();
        return item ? item->path : std::u16string();
    }
    std::optional<std::u16string> ExtendedInfo(std::u16string_view path,
                                               std::u16string_view field) override {
        return player_.host_.ExtendedInfo(path, field);
    }
    Dispatchable *Formatter() override { return player_.host_.TitleFormatter(); }

private:
    Player &player_;
};

// What the loaders reach through the player: the end of a replacing load, the CD drives'
// track counts, and the rules the background loads' own lists follow (any thread).
class Player::LoaderLink final : public LoaderPlayer,
                                 public CdTrackCounter,
                                 public PlaylistSettings {
public:
    explicit LoaderLink(Player &player) : player_(player) {}

    void ListReplaced(bool startPlaying) override { player_.ListReplaced(startPlaying); }
    std::int32_t TrackCount(std::u16string_view drivePath) override {
        const std::optional<std::u16string> value =
            player_.host_.ExtendedInfo(drivePath, u"ntracks");
        if (!value)
            return 0;
        // The number is read from the front of the text: "12" gives 12 and "12 tracks" also gives
        // 12. Text that does not start with a number, or one too large for 32 bits, leaves the 0
        // set below.
        const std::string digits = Utf16ToUtf8(*value);
        std::int32_t tracks = 0;
        (void)std::from_chars(digits.data(), digits.data() + digits.size(), tracks);
        return tracks;
    }
    std::optional<std::u16string> FullPath(std::u16string_view path) override {
        return player_.fs_.FullPath(path);
    }

private:
    Player &player_;
};

// The links receive the player while it is still being built. Their constructors only keep the
// reference, and must go on doing so, since not every member may exist yet when they run.
Player::Player(const PlayerContext &context)
    : config_(context.config), ini_(context.ini), fs_(context.fs), host_(context.host),
      files_(context.files), listFiles_(context.listFiles), dialogs_(context.dialogs),
      audio_(context.config), playlist_(random_),
      playlistLink_(std::make_unique<PlaylistLink>(*this)),
      titleLink_(std::make_unique<TitleLink>(*this)),
      titleSource_(std::make_unique<PlayerTitleSource>(*titleLink_)),
      playbackLink_(std::make_unique<PlaybackLink>(*this)),
      playbackSettings_(std::make_unique<ConfigPlaybackSettings>(context.config)),
      loaderLink_(std::make_unique<LoaderLink>(*this)),
      loads_(std::make_unique<PlaylistLoads>(
          playlist_, random_, [this] { host_.WakeForLoads(); },
          [this](const LoadProgress &progress) { TellLoadProgress(progress); })) {
    random_.SeedByArray(context.shuffleSeed.data(), context.shuffleSeed.size());
    playlist_.SetSettings(playlistLink_.get());
    playlist_.SetTitleSource(titleSource_.get());
    playlist_.SetObserver(playlistLink_.get());
}

Player::~Player() {
    // The worker appends nothing after this: its loads are dropped and it ends.
    loads_->CancelAll();
    // The loads go first because their callbacks capture this player and use its host and
    // observers. No callback may arrive while the rest is taken apart.
    loads_.reset();
    StopPlaybackControl();
    // The playlist was given plain pointers to the link objects and the title source. They are
    // taken back before those objects are destroyed, but after playback has stopped, which may
    // still use the list.
    playlist_.SetObserver(nullptr);
    playlist_.SetTitleSource(nullptr);
    playlist_.SetSettings(nullptr);
}

TitleHost &Player::Titles() {
    return *titleLink_;
}

void Player::StartPlaybackControl(PlaybackBackend &backend, PlaybackClock &clock,
                                  PlaybackSeams &seams) {
    // A second call while control is running changes nothing, and the new backend, clock and seams
    // are ignored. StopPlaybackControl has to come in between to exchange them.
    if (controller_)
        return;
    // The wrapper must exist before the controller that is built on it. It keeps a reference to
    // the given seams, so they have to live until StopPlaybackControl.
    audioSeams_ = std::make_unique<AudioSeams>(audio_, seams);
    controller_ = std::make_unique<PlaybackController>(
        PlaybackLinks{backend, playbackPlaylist_, *playbackLink_, *playbackLink_, clock,
                      *playbackSettings_, *audioSeams_});
    // Settings pushed before any playback only reach the host side once a stream reports its
    // channels; they are in place for that.
    audio_.ApplyEqFromConfig();
}

void Player::StopPlaybackControl() {
    if (!controller_)
        return;
    // Playback is stopped while the controller, its links and its seams are all still there. Then
    // the controller goes before audioSeams_, because it was handed a reference to them.
    controller_->StopPlayback(true);
    controller_.reset();
    audioSeams_.reset();
    // The state is set directly, as OnPlaybackChanged takes it from a live controller and there is
    // none any more.
    audio_.SetPlayState(PlayStatus::Stopped);
}

bool Player::Command(int id) {
    // Media library ids are sorted out first and do not reach the command table, so the library
    // alone decides about their result.
    if (MediaLibrary::IsMenuCommand(id))
        return library_.MenuCommand(id);
    const CommandRow *row = FindPlayerCommand(id);
    // False means that nothing was run: the id is unknown, or the command needs playback control
    // and there is none. True says only that the handler ran, not that it achieved anything.
    if (!row || (row->needs == CommandNeeds::Playback && !controller_))
        return false;
    row->handler(*this);
    return true;
}

void Player::OnEndOfTrack() {
    if (controller_)
        controller_->OnEndOfTrack();
}

void Player::OnPlaybackTimer() {
    if (controller_)
        controller_->OnTimer();
}

// ---- settings ----

bool Player::Flag(Key key) const {
    return config_.Int(key) != 0;
}

void Player::ToggleFlag(Key key) {
    // A stored value other than 0 counts as on, so 5 toggles to 0 and then to 1. The old 5 does
    // not come back.
    config_.SetInt(key, Flag(key) ? 0 : 1);
}

bool Player::Shuffle() const {
    return Flag(Key::shuffle);
}

bool Player::Repeat() const {
    return Flag(Key::repeat);
}

bool Player::ManualAdvance() const {
    // The setting is inverted here: 0 means that the user advances by hand, and a nonzero value
    // that playback moves on by itself.
    return config_.Int(Key::pladv) == 0;
}

void Player::ToggleShuffle() {
    ToggleFlag(Key::shuffle);
    // A fresh order for the new state; built lazily at the next step.
    playlist_.MarkShuffleDirty();
}

void Player::ToggleRepeat() {
    ToggleFlag(Key::repeat);
}

void Player::ToggleAdvance() {
    ToggleFlag(Key::pladv);
}

// ---- playback ----

void Player::PlayFirst() {
    // An empty list has nothing to play now. The request is kept only if loads are running,
    // otherwise it is dropped.
    if (playlist_.Count() == 0) {
        // Entries still loading: the first of them plays once they are in.
        if (loads_->Busy())
            loads_->After([this] {
                // The list is checked again because the load may have added nothing. Without the
                // check, PlayFirst could queue itself once more while other loads are busy.
                if (playlist_.Count() > 0)
                    PlayFirst();
            });
        return;
    }
    // Entry 0 plays even with shuffle on. Marking the order dirty afterwards affects only the
    // steps that follow, which then use a new order.
    playlist_.SetCurrent(0);
    if (Shuffle())
        playlist_.MarkShuffleDirty();
    if (controller_)
        controller_->PlayCurrent();
}

void Player::Play() {
    if (!controller_)
        return;
    // Only an empty list makes Play wait. If there are entries already, playback starts at once
    // and the loads continue beside it.
    if (playlist_.Count() == 0 && loads_->Busy()) {
        loads_->After([this] {
            // The action may run much later, when playback control could have been stopped, so the
            // controller is checked anew.
            if (controller_)
                controller_->Play();
        });
        return;
    }
    controller_->Play();
}

PlayStatus Player::Status() const {
    return controller_ ? controller_->Status() : PlayStatus::Stopped;
}

std::int32_t Player::PositionMs() const {
    // Callers must tell -1, nothing playing, from 0, the very start of a track.
    if (!controller_ || !controller_->Playing())
        return -1;
    return controller_->PositionMs();
}

std::int32_t Player::LengthSeconds() const {
    // While playing, the length comes from the controller. Otherwise it is the one stored with the
    // current entry, so front ends can show it before playback starts.
    if (controller_ && controller_->Playing())
        return controller_->LengthSeconds();
    return playlist_.Length(playlist_.Current());
}

int Player::Seek(std::int32_t targetMs) {
    // The result is -1 if seeking is impossible, 1 if the target lies past the end and the track
    // was ended instead, and 0 if the seek was passed on.
    if (!controller_ || !controller_->Playing())
        return -1;
    PlaybackModule *module = controller_->CurrentModule();
    // A section of a larger file cannot be sought within.
    if (!module || !module->Seekable() || playlist_.EndTime(playlist_.Current()) > 0)
        return -1;
    const int length = module->LengthMs();
    // With a length of 180000 ms, a target of 180000 is still sought, while 180001 ends the track.
    // A negative length skips the comparison, so the target goes to the controller unchecked.
    if (length >= 0 && targetMs > length) {
        host_.SendEndOfTrack();
        return 1;
    }
    controller_->SeekTo(targetMs);
    return 0;
}

int Player::Volume() const {
    // Without playback control the stored setting is the answer, so front ends can show and change
    // the volume before any playback. Balance below works the same way.
    return controller_ ? controller_->Volume() : config_.Int(Key::volume);
}

void Player::SetVolume(int volume) {
    // With a controller the change goes through it alone. Without one, the config is written
    // directly, where Volume then finds it.
    if (controller_)
        controller_->SetVolume(volume);
    else
        config_.SetInt(Key::volume, volume);
}

int Player::Balance() const {
    return controller_ ? controller_->Pan() : config_.Int(Key::pan);
}

void Player::SetBalance(int balance) {
    if (controller_)
        controller_->SetPan(balance);
    else
        config_.SetInt(Key::pan, balance);
}

namespace {
struct EqSwitchRow {
    int index;
    Key key;
};
// These indices lie outside the bands and each stand for one config key. An index added here works
// in EqValue and SetEqValue without further changes there.
constexpr EqSwitchRow kEqSwitches[] = {
    {kEqPreamp, Key::preamp}, {kEqEnabled, Key::use_eq}, {kEqAutoload, Key::autoload_eq}};

const EqSwitchRow *EqSwitch(int index) {
    for (const EqSwitchRow &row : kEqSwitches)
        if (row.index == index)
            return &row;
    return nullptr;
}
} // namespace

int Player::EqValue(int index) const {
    // Bands are tested first: indices from 0 to kEqBands - 1 go to the band array, and the rest
    // are looked up in the switch table. The check also keeps a negative index from becoming a
    // huge one in the cast.
    if (index >= 0 && index < kEqBands)
        return config_.Eq()[static_cast<std::size_t>(index)];
    const EqSwitchRow *row = EqSwitch(index);
    // An unknown index reads as 0, which a caller cannot tell from a real value of 0.
    return row ? config_.Int(row->key) : 0;
}

void Player::SetEqValue(int index, std::uint8_t value) {
    if (index >= 0 && index < kEqBands) {
        // The config takes the bands only as a whole, so the current set is copied, one band is
        // changed and the set is written back.
        EqBands bands = config_.Eq();
        bands[static_cast<std::size_t>(index)] = value;
        config_.SetEq(bands);
    } else if (const EqSwitchRow *row = EqSwitch(index)) {
        config_.SetInt(row->key, value);
    } else {
        // An unknown index leaves before the notice, so observers hear only of values that were
        // stored.
        return;
    }
    // The autoload switch changes neither the bands nor the preamp nor the on/off state, so there
    // is nothing to hand to the sound path.
    if (index != kEqAutoload)
        audio_.ApplyEqFromConfig();
    // The notice goes through the link and not the controller, so equalizer changes reach the
    // observers even when playback control is not running.
    playbackLink_->OnPlaybackChanged(ChangeKind::Equalizer);
}

StreamFigures Player::Stream() const {
    if (!controller_)
        return {};
    // The three figures are taken from one set of values and not asked for one by one.
    const StreamInfoValues values = controller_->Stream().Values();
    return {values.sampleRateKhz, values.bitrateKbps, values.channels};
}

void Player::InvalidateTitle() {
    observers_.Notify([](PlayerObserver &o) { o.OnTitleInvalidated(); });
}

// ---- playlist ----

LoaderServices Player::UiLoaderServices() {
    LoaderServices services;
    services.playlistManager = host_.PlaylistManager();
    services.shortcuts = host_.Shortcuts();
    services.downloader = host_.Downloader();
    services.cd = loaderLink_.get();
    services.player = loaderLink_.get();
    return services;
}

LoaderSettings Player::CurrentLoaderSettings() {
    // The settings are collected anew for each loader. A change in the config therefore applies to
    // the next load, while one already queued keeps the values it was given.
    LoaderSettings settings;
    settings.listBase = files_.baseDir;
    settings.rofiob = config_.Int(Key::rofiob);
    settings.curtainPrefix = std::u16string(kCurtainPrefix);
    settings.inputExtensions = host_.InputExtensions();
    settings.downloadFile = files_.downloadFile;
    return settings;
}

LoadSetting Player::BackgroundSetting() {
    // No shortcut service is handed over: AddPath has followed shortcuts before it queues a path,
    // so the worker does not need the shell for them.
    LoadSetting setting;
    setting.files = listFiles_;
    setting.playlistManager = host_.PlaylistManager();
    setting.downloader = host_.Downloader();
    setting.settings = CurrentLoaderSettings();
    setting.listSettings = loaderLink_.get();
    setting.fixTitles = static_cast<std::uint8_t>(config_.Int(Key::fixtitles));
    return setting;
}

void Player::AddFiles(std::u16string_view name) {
    // A pattern is expanded once, at the call, and each match is added as if it had been given
    // alone. A pattern without matches adds nothing and reports nothing.
    for (const std::u16string &path : ExpandWildcards(fs_, name))
        AddPath(path);
}

void Player::AddPath(std::u16string_view given) {
    // Without the list-file access no loader can be built, so the path is appended as it is, with
    // no title and -1 for the length.
    if (listFiles_ == nullptr) {
        playlist_.AppendEntry(given, std::nullopt, -1);
        return;
    }
    // Shortcuts are resolved here, on the UI thread, where the shell's objects live.
    NoTarget none;
    // The planner gets the real services but a target that stores nothing, since it is asked only
    // two questions: where a shortcut leads and what kind of work the path means.
    PlaylistLoader planner(none, *listFiles_, UiLoaderServices(), CurrentLoaderSettings());
    std::optional<std::u16string> path = planner.FollowShortcuts(given);
    // A shortcut that yields no path ends the add here, and no entry is made for it.
    if (!path)
        return;
    // Long work goes to the background so that the window keeps answering. Its entries arrive
    // later, when the load is collected.
    if (PlaylistLoader::IsLongWork(planner.Plan(*path))) {
        LoadInBackground([p = std::move(*path)](PlaylistLoader &loader) { loader.AddPath(p); });
        return;
    }
    // Even a quick path is queued behind the running loads. Added at once, it would land in front
    // of entries that the user had asked for earlier.
    loads_->After([this, p = std::move(*path)] { AddQuickPath(p); });
}

void Player::AddQuickPath(const std::u16string &path) {
    // The loader is built when the action runs, not when it was queued, so it works with the
    // services and settings of that moment.
    ModelLoaderTarget target(playlist_);
    PlaylistLoader loader(target, *listFiles_, UiLoaderServices(), CurrentLoaderSettings());
    loader.AddPath(path);
}

void Player::AddSelection(std::u16string_view selection) {
    if (listFiles_ == nullptr || host_.PlaylistManager() == nullptr || selection.empty())
        return;
    // The text is copied by its length, because a selection of several files holds zero characters
    // between the names. Copying up to the first zero would lose all names but the first part.
    std::u16string text(selection);
    // Terminated twice whatever the caller gave, so the service never reads past it.
    text.append(2, u'\0');
    // The lambda owns the text, since the caller's view may be gone when the worker runs. The
    // pointer it passes stays valid for the call, as the string lives in the lambda.
    LoadInBackground(
        [t = std::move(text)](PlaylistLoader &loader) { loader.AddDialogSelection(t.c_str()); });
}

std::int32_t Player::OpenPlaylist(std::u16string_view path, std::int32_t mode) {
    Dispatchable *service = host_.PlaylistManager();
    const std::u16string hint = TypeHintOf(path);
    // A mode below 1 replaces the list, and 0 also starts playing; mode 1 adds to it. The result
    // -1 means that nothing was changed or queued, so callers can treat the path as something
    // other than a playlist.
    if (listFiles_ == nullptr || service == nullptr || hint.empty())
        return -1;
    const std::u16string type = hint;
    const char16_t *typeText = type.c_str();
    // The service is asked before the list is cleared. A type it does not take therefore costs the
    // user no entries.
    if (DispatchValue(service, VELMOR_PLM_TAKES_TYPE, int32_t{0}, typeText) == 0)
        return -1;
    // ClearPlaylist is called only for the replacing modes and says whether there were entries
    // before. ListReplaced later runs only if there were, so a load into an empty list does not
    // pass through it.
    const bool replaced = mode < 1 && ClearPlaylist();
    LoadInBackground([p = std::u16string(path), hint](
                         PlaylistLoader &loader) { (void)loader.LoadPlaylist(p, hint, 1, false); },
                     [this, replaced, mode](std::int32_t) {
                         if (replaced)
                             ListReplaced(mode == 0);
                     });
    // Success means that the load was queued. A list that turns out to be unreadable is not
    // reported here.
    return 0;
}

void Player::LoadInBackground(PlaylistLoads::Work work, std::function<void(std::int32_t)> done) {
    loads_->Load(BackgroundSetting(), std::move(work),
                 [this, done = std::move(done)](std::int32_t added) {
                     // The titles are queued before the caller's own completion runs.
                     // QueueTitleReads takes the last entries of the list as the new ones, and
                     // that would be wrong if done had appended or removed something first.
                     QueueTitleReads(added);
                     if (done)
                         done(added);
                 });
}

// The background loads make placeholders only; with `riol` the titles of the entries they
// added are then read here, a slice at a time, so the window keeps answering.
void Player::QueueTitleReads(std::int32_t added) {
    if (added <= 0 || !Flag(Key::riol))
        return;
    // New entries stand at the end. With 120 entries of which 20 were added, the range is 100 to
    // 120, the end not included.
    const std::int32_t end = playlist_.Count();
    // Ranges are kept as indices and not as entries. The lower bound is held at 0, and
    // ReadTitlesSlice copes with a list that has changed since.
    titleReads_.push_back({std::max(0, end - added), end});
    host_.WakeForLoads();
}

void Player::ReadTitlesSlice() {
    if (titleReads_.empty())
        return;
    // The time is checked between titles and not within one, so a single slow file can make the
    // slice longer than its 20 ms.
    const auto deadline = std::chrono::steady_clock::now() + kTitleSlice;
    while (!titleReads_.empty() && std::chrono::steady_clock::now() < deadline) {
        std::pair<std::int32_t, std::int32_t> &range = titleReads_.front();
        // A finished range is removed and the loop starts over, which takes a fresh reference. The
        // old one must not be used after the pop.
        if (range.first >= range.second) {
            titleReads_.pop_front();
            continue;
        }
        // The index moves on before the title is read, so each position is tried once, and a file
        // that gives no title cannot hold up the queue.
        const std::int32_t index = range.first++;
        // The list may have changed meanwhile: whatever entry is there now is read if it needs it.
        if (index < playlist_.Count() && !playlist_.InfoKnown(index))
            playlist_.RefreshInfo(index);
    }
    // Work is left over, so the host is asked for another wake-up. The next CollectLoads then
    // continues where this slice ended.
    if (!titleReads_.empty())
        host_.WakeForLoads();
}

void Player::ListReplaced(bool startPlaying) {
    // What was playing came from the list that is gone, so it is stopped before a new current
    // entry is chosen.
    if (controller_)
        controller_->StopPlayback(true);
    // With shuffle on, a new order is made and its first entry becomes the current one. This must
    // happen before playing starts, or the wrong entry would be heard or shown.
    if (Shuffle()) {
        playlist_.MarkShuffleDirty();
        (void)playlist_.ShuffleStep(kFirstOfNewOrder);
    }
    if (!controller_)
        return;
    if (startPlaying)
        controller_->PlayCurrent();
    else
        controller_->StopPlayback(false); // the caption shows the new current entry
}

void Player::CollectLoads() {
    // Loads are taken in before titles are read, so a slice works on the list as it stands after
    // them.
    loads_->Collect();
    ReadTitlesSlice();
}

bool Player::Loading() const {
    return loads_->Busy();
}

void Player::SettleLoads(bool runActions) {
    loads_->Settle(runActions);
}

void Player::StopLoads() {
    loads_->Stop();
}

std::int32_t Player::SettledPosition() {
    loads_->Settle(true);
    // A shutdown's settle drops the actions, the restore among them; the list is in now.
    ApplyRestoredPosition();
    return playlist_.Current();
}

void Player::RestorePosition(std::int32_t position) {
    // The position is kept in a member and not in the action. Either the queued action or
    // SettledPosition can then apply it, and whichever comes second finds it empty and does
    // nothing.
    restoredPosition_ = position;
    loads_->After([this] { ApplyRestoredPosition(); });
}

void Player::ApplyRestoredPosition() {
    if (!restoredPosition_)
        return;
    (void)playlist_.SetCurrent(*restoredPosition_);
    // Cleared after use, so that a later call cannot move the user away from an entry chosen
    // since.
    restoredPosition_.reset();
}

void Player::TellLoadProgress(const LoadProgress &progress) {
    observers_.Notify([&progress](PlayerObserver &o) { o.OnLoadProgress(progress); });
}

void Player::AddEntry(std::u16string_view path, std::optional<std::u16string_view> title,
                      std::int32_t lengthSeconds) {
    // Behind whatever is still loading, like every other add.
    loads_->After([this, p = std::u16string(path),
                   t = title ? std::optional<std::u16string>(*title) : std::nullopt,
                   lengthSeconds] {
        // Path and title were copied into the action because the caller's views may not outlast
        // the wait. Without a title the given length is not used either, and the entry gets -1.
        if (t)
            playlist_.AppendEntry(p, std::u16string_view(*t), lengthSeconds);
        else
            playlist_.AppendEntry(p, std::nullopt, -1);
    });
}

bool Player::ClearPlaylist() {
    // Taken before clearing, as the count says nothing afterwards. With KeepOnClear the answer is
    // still true if there were entries, so it does not prove that the list is now empty.
    const bool had = playlist_.Count() > 0;
    // What is still loading would have been cleared with the rest.
    if (!playlistLink_->KeepOnClear()) {
        // Waiting title ranges and a saved position refer to the old list, so they go together
        // with its loads. Left in place, they would be applied to whatever entries come next.
        loads_->CancelAll();
        titleReads_.clear();
        restoredPosition_.reset();
    }
    playlist_.Clear();
    // The shuffle order was made for the previous contents, so the next step has to build a new
    // one.
    playlist_.MarkShuffleDirty();
    return had;
}

std::optional<std::string> Player::EntryFileAnsi(std::int32_t position) const {
    // One locked look: the list may shrink between a count and a read on another thread.
    const auto line = playlist_.Line(position);
    if (!line)
        return std::nullopt;
    std::string ansi = WideToAnsi(line->path);
    // The name is converted there and back. Getting the same text again shows that the code page
    // holds all its characters, and the long form can be used as it is.
    if (AnsiToWide(ansi) == line->path)
        return ansi;
    // Characters the code page cannot hold: the short form names the same file in ASCII.
    if (const auto shortPath = fs_.ShortPath(line->path))
        return WideToAnsi(*shortPath);
    // Without a short form the lossy name is returned. It may not open the file, so callers should
    // not take a value here as proof of a usable path.
    return ansi;
}

void Player::SetCurrentFile(std::u16string_view path) {
    if (playlist_.Count() == 0)
        return;
    const int current = playlist_.Current();
    // Only the path changes at first; the old title is handed back in, so the entry is not without
    // one. RefreshInfo then reads the information for the new path.
    playlist_.SetPathAndTitle(current, path, playlist_.Title(current));
    playlist_.RefreshInfo(current);
    observers_.Notify([](PlayerObserver &o) { o.OnCurrentFileChanged(); });
}

void Player::MarkUnread(const std::u16string *prefix) {
    // The guard is held over the whole loop, so the count and the indices stay valid between the
    // calls. Those calls lock the model again themselves, which requires a lock that one thread
    // can take repeatedly.
    const Playlist::Guard guard(playlist_);
    const int count = playlist_.Count();
    // A null prefix marks every entry. Otherwise case is ignored, so the prefix C:\Music also
    // matches c:\music\a.mp3, and it matches C:\Music2 as well unless it ends in a slash.
    for (int i = 0; i < count; ++i)
        if (!prefix || StartsWithNoCase(playlist_.Path(i), *prefix))
            playlist_.SetInfoKnown(i, false);
}

bool Player::SaveListFile(std::u16string_view path, bool relative, std::u16string_view baseDir) {
    // This form makes its own walk over the live playlist. SaveDefaultList uses the other one, to
    // share a single walk between two files.
    return SaveListFile(path, relative, baseDir, WritableWalkOf(playlist_));
}

bool Player::SaveListFile(std::u16string_view path, bool relative, std::u16string_view baseDir,
                          const WritableWalk &walk) {
    WriteOptions options;
    options.baseDir = std::u16string(baseDir);
    // Names the code page cannot hold are written in their short form, which it can.
    options.ansiPath = [this](std::u16string_view p) {
        return ToAnsiPath(p, [this](std::u16string_view q) { return fs_.ShortPath(q); });
    };
    options.ansiPathKeepsHeldPaths = true;
    return SavePlaylistFile(fs_, path, walk, relative, std::move(options));
}

bool Player::SaveDefaultList(bool evenUnchanged) {
    // Loads still running are brought in first. Otherwise the saved list would lack their entries,
    // and they would be missing at the next start.
    loads_->Settle(true);
    // LoadDefaultList sets this flag when it could not read the saved list. Saving would then
    // overwrite files whose contents were not taken in.
    if (keepDefaultList_)
        return false;
    // Writing a long list twice costs seconds at every exit; unchanged, the files hold it.
    const std::uint64_t revision = playlist_.Revision();
    // Writing is skipped only if the revision is the saved one and both files exist, so a file
    // deleted meanwhile is written again. With evenUnchanged the files are written in any case.
    if (!evenUnchanged && savedRevision_ == revision && fs_.FileExists(files_.m3u8) &&
        fs_.FileExists(files_.m3u))
        return true;
    // Both files at once, the ANSI copy on a second thread: each is made and written piece by
    // piece, and a long list's writes take much of the time. The lock is held throughout, so
    // the entries the views read stay as they are.
    const Playlist::Guard guard(playlist_);
    // Both writers use these views and the one walk over them, so the two files are made from the
    // same entries.
    const std::vector<WritableView> views = WritableViewsOf(playlist_);
    const WritableWalk walk = WalkOf(std::span<const WritableView>(views));
    // The copy thread sets this variable and this thread reads it only after the join, so it needs
    // no lock of its own.
    bool wroteM3u = false;
    std::thread copy;
    try {
        // The overload that takes a walk must be used here. It does not touch playlist_, whose
        // lock the starting thread holds until after the join.
        copy =
            std::thread([&] { wroteM3u = SaveListFile(files_.m3u, true, files_.baseDir, walk); });
    } catch (const std::system_error &) {
        // No thread to be had: one after the other.
    }
    const bool wroteM3u8 = SaveListFile(files_.m3u8, true, files_.baseDir, walk);
    // A thread that was started must be joined before the views and the guard go out of scope. If
    // none could be started, the ANSI file is written here instead.
    if (copy.joinable())
        copy.join();
    else
        wroteM3u = SaveListFile(files_.m3u, true, files_.baseDir, walk);
    // The revision is remembered only if both files were written. After a failure the next save
    // does not take the skip above on the strength of this one and tries again.
    if (wroteM3u8 && wroteM3u)
        savedRevision_ = revision;
    return wroteM3u8 && wroteM3u;
}

void Player::LoadDefaultList() {
    // The .m3u8 file is preferred and the .m3u one read only if it is missing. With neither, there
    // is nothing to load, and saving stays allowed.
    const bool haveM3u8 = fs_.FileExists(files_.m3u8);
    if (!haveM3u8 && !fs_.FileExists(files_.m3u))
        return;
    const std::u16string path = haveM3u8 ? files_.m3u8 : files_.m3u;
    Dispatchable *service = host_.PlaylistManager();
    // A list that cannot be read now (no playlist-manager component, a locked file) is left
    // as it is on disk rather than replaced by an empty one at exit.
    if (listFiles_ == nullptr || service == nullptr || !listFiles_->OpenRead(path)) {
        keepDefaultList_ = true;
        return;
    }
    // The worker writes the result and the completion reads it, both after this method has
    // returned, so they share ownership. It starts at -1, so a load that sets nothing counts as
    // failed.
    auto result = std::make_shared<std::int32_t>(-1);
    LoadInBackground(
        [path, result](PlaylistLoader &loader) {
            *result = loader.LoadPlaylist(path, TypeHintOf(path), 1, true);
        },
        [this, result, haveM3u8](std::int32_t added) {
            // A failed read must not lead to a save, as the list in memory may hold only part of
            // the file. The flag makes SaveDefaultList leave both files alone.
            if (*result != 0) {
                keepDefaultList_ = true;
                return;
            }
            // An older installation's ANSI list: from now on the UTF-8 one is read.
            if (!haveM3u8)
                (void)SaveListFile(files_.m3u8, true, files_.baseDir);
            // Read whole into an empty list: the files hold exactly it.
            if (playlist_.Count() == added)
                savedRevision_ = playlist_.Revision();
        });
}

// ---- dialogs, bookmarks and the HTML view ----

std::u16string Player::DialogFolder() {
    return config_.Wide(Key::cwd);
}

void Player::RememberDialogFolder(std::u16string_view chosen) {
    const std::u16string_view folder = FolderOf(chosen);
    // A choice without a folder part keeps the folder remembered before, so the next dialog still
    // opens somewhere useful.
    if (!folder.empty())
        config_.SetWide(Key::cwd, folder);
}

int Player::OpenPlaylistDialog(std::int32_t mode) {
    Dispatchable *service = host_.PlaylistManager();
    if (service == nullptr || listFiles_ == nullptr) {
        if (dialogs_)
            (void)dialogs_->Show(host_.DialogOwner(), host_.String(kNoPlaylistSupport),
                                 host_.String(kPlaylistLoadCaption), BoxKind::Error);
        return 0;
    }
    // A modal dialog keeps handling messages, so another command can arrive while it is open. The
    // flag, shared by the three file dialogs, refuses a second one.
    if (dialogOpen_ || dialogs_ == nullptr)
        return 0;
    // The playlist manager writes its filter into this buffer. The vector starts out filled with
    // zeros, so whatever the service leaves unwritten stays zero.
    std::vector<char16_t> filter(kDialogFilterChars, u'\0');
    char16_t *buffer = filter.data();
    const int32_t written = DispatchValue(service, VELMOR_PLM_DIALOG_FILTER, int32_t{0}, buffer,
                                          static_cast<int32_t>(filter.size()));
    FileDialogRequest request;
    request.kind = FileDialogKind::OpenFile;
    request.title = host_.String(mode == 1 ? kAddPlaylistTitle : kOpenPlaylistTitle);
    // One character more than written is taken to keep a closing zero, up to the buffer's size: 40
    // written gives 41, and 2048 written stays 2048. If nothing was written, the request keeps its
    // own filter.
    if (written > 0)
        request.filter.assign(
            filter.data(),
            std::min<std::size_t>(filter.size(), static_cast<std::size_t>(written) + 1));
    request.defaultExtension = u"pls";
    request.folder = DialogFolder();
    request.capacity = kPlaylistNameChars;
    dialogOpen_ = true;
    const std::optional<std::u16string> chosen = dialogs_->ChooseFile(host_.DialogOwner(), request);
    dialogOpen_ = false;
    if (!chosen || chosen->empty())
        return 0;
    RememberDialogFolder(*chosen);
    (void)OpenPlaylist(*chosen, mode);
    // The 1 says that the user chose a file, not that it was a playlist or that it loaded.
    // OpenListCommand needs only to know whether the dialog was cancelled.
    return 1;
}

void Player::OpenListCommand() {
    // Mode -1 replaces the list without starting playback, so the new list is only shown.
    if (OpenPlaylistDialog(-1) == 0)
        return;
    // OpenPlaylist calls ListReplaced only if it cleared some entries. This action runs after the
    // load in either case, so a list opened into an empty player also gets its first entry
    // selected.
    loads_->After([this] {
        (void)playlist_.SetCurrent(0);
        if (Shuffle()) {
            playlist_.MarkShuffleDirty();
            (void)playlist_.ShuffleStep(kFirstOfNewOrder);
        }
        // Playback that is running is left alone, as StopPlayback would end it just to renew the
        // caption.
        if (controller_ && !controller_->Playing())
            controller_->StopPlayback(false); // the caption shows the new current entry
    });
}

bool Player::SavePlaylist(std::u16string_view path, bool relative) {
    // The user expects everything added so far in the file, so loads still running are finished
    // first.
    loads_->Settle(true);
    return SaveListFile(path, relative, {});
}

int Player::SavePlaylistDialog() {
    if (dialogOpen_ || dialogs_ == nullptr)
        return 0;
    std::u16string filterText = host_.String(kSavePlaylistFilter);
    if (filterText.empty())
        filterText = kSavePlaylistFilterFallback;
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = host_.String(kSavePlaylistTitle);
    // The dialog wants zeros between the parts of its filter, which the resource text and the
    // fallback write as bars.
    request.filter = ZeroSeparated(filterText);
    request.defaultExtension = u"m3u";
    request.folder = DialogFolder();
    request.fileName = lastSaveName_;
    request.capacity = kSaveNameChars;
    dialogOpen_ = true;
    const std::optional<std::u16string> chosen = dialogs_->ChooseFile(host_.DialogOwner(), request);
    dialogOpen_ = false;
    if (!chosen || chosen->empty())
        return 0;
    // Only the name is kept to be offered next time. The folder is remembered separately and
    // shared with the other dialogs.
    lastSaveName_ = std::u16string(PathFileName(*chosen));
    RememberDialogFolder(*chosen);
    // A read-only list is made writable, as the user asked to overwrite it.
    (void)fs_.MakeWritable(*chosen);
    return SavePlaylist(*chosen, true) ? 1 : 0;
}

void Player::OpenFilesDialog() {
    if (dialogOpen_ || dialogs_ == nullptr)
        return;
    FileDialogRequest request;
    request.kind = FileDialogKind::OpenFiles;
    request.title = host_.String(kOpenFilesTitle);
    request.filter = host_.OpenFilesFilter();
    request.folder = DialogFolder();
    request.capacity = kOpenFilesChars;
    dialogOpen_ = true;
    const std::optional<std::u16string> chosen = dialogs_->ChooseFile(host_.DialogOwner(), request);
    dialogOpen_ = false;
    if (!chosen || chosen->empty())
        return;
    // Several files come back as one text, the folder first and then the names: C:\Music, zero,
    // a.mp3, zero, b.mp3. A single file is just its full path, and a missing zero makes substr
    // take the whole text.
    const std::size_t zero = chosen->find(u'\0');
    const std::u16string first = chosen->substr(0, zero);
    // A zero alone does not mean several files, since a single path may be followed by closing
    // zeros. Only another character right after the first zero shows that a name follows.
    const bool many =
        zero != std::u16string::npos && zero + 1 < chosen->size() && (*chosen)[zero + 1] != u'\0';
    // With several files the first part is the folder itself. The added backslash marks it as one,
    // so that its last component is not taken for a file name and cut off.
    RememberDialogFolder(many ? first + u"\\" : first);
    (void)ClearPlaylist();
    if (many) {
        // The count is not necessarily 0 here, because KeepOnClear can leave entries in place.
        // Sorting starts behind them, so their order stays.
        const std::int32_t before = playlist_.Count();
        AddSelection(*chosen);
        // Only the lowest bit of the setting matters: 1 and 3 sort the added files, 0 and 2 do
        // not. The sort is queued, as the entries are not in the list yet.
        if ((config_.Int(Key::rofiob) & 1) != 0)
            loads_->After([this, before] { playlist_.SortRange(2, before); });
    } else if (OpenPlaylist(first, 1) == -1) {
        // OpenPlaylist refused the path, so it is added as an ordinary entry. The list has been
        // cleared already, which is why mode 1 was passed above.
        loads_->After([this, first] { playlist_.AppendEntry(first, std::nullopt, -1); });
    }
    // Queued after the adds, so the first entry exists when PlayFirst runs.
    loads_->After([this] { PlayFirst(); });
}

void Player::AddBookmark(std::string_view ansiPath, std::string_view ansiTitle) {
    if (files_.bookmarks.empty())
        return;
    // A file that cannot be read counts as empty, so the first bookmark creates it.
    std::vector<std::uint8_t> bytes =
        fs_.ReadFile(files_.bookmarks).value_or(std::vector<std::uint8_t>{});
    const std::string added = FormatBookmark(ansiPath, ansiTitle);
    bytes.insert(bytes.end(), added.begin(), added.end());
    // The file is replaced as a whole, old bytes and new line together. If that fails, observers
    // get no notice, so they do not show a bookmark that was not stored.
    if (!fs_.WriteFileReplacing(files_.bookmarks, bytes))
        return;
    observers_.Notify([&](PlayerObserver &o) { o.OnBookmarkAdded(ansiPath, ansiTitle); });
}

void Player::AddBookmarkForPath(std::u16string_view given) {
    std::u16string_view path = given;
    // The length check keeps a lone quotation mark from being taken as both the opening and the
    // closing one. A pair with nothing between becomes empty and is ignored below.
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"')
        path = path.substr(1, path.size() - 2);
    if (path.empty())
        return;
    // The title is looked up through titleLink_, the same source that playlist entries use. If
    // nothing is found, the placeholder title made from the path is stored, so the bookmark has a
    // name to show.
    const TitleResult found = LookupTitle(*titleLink_, path, true);
    const std::u16string title = found.title.empty() ? PlaceholderTitleOf(path) : found.title;
    // Bookmarks are stored as ANSI text. A path the code page cannot hold can use its short form,
    // while a title has no such substitute and is simply converted.
    AddBookmark(ToAnsiPath(path, [this](std::u16string_view p) { return fs_.ShortPath(p); }),
                WideToAnsi(title));
}

void Player::AddCurrentBookmark() {
    // The guard keeps the current index and the entry behind it together until path and title have
    // been read. Without it the list could change in between, and the bookmark could mix two
    // entries.
    const Playlist::Guard guard(playlist_);
    const std::int32_t current = playlist_.Current();
    const std::optional<PlaylistLine> line = playlist_.Line(current);
    // Nothing is added if there is no current entry, or if it has alternatives or extra
    // information.
    if (!line || line->altCount != 0 || line->hasExtraInfo)
        return;
    AddBookmark(playlist_.PathAnsi(current), playlist_.TitleAnsi(current));
}

bool Player::ExportBookmarksXml(std::u16string_view file, int maxCount) {
    const std::optional<std::vector<std::uint8_t>> bytes = fs_.ReadFile(files_.bookmarks);
    if (!bytes)
        return false;
    const std::vector<Bookmark> bookmarks = ParseBookmarks(*bytes);
    // The bookmarks are kept as ANSI bytes, so the number of the code page goes along with them to
    // the formatter.
    const std::string xml = FormatBookmarksXml(bookmarks, AnsiCodePageNumber(), maxCount);
    return fs_.WriteFileReplacing(file, std::vector<std::uint8_t>(xml.begin(), xml.end()));
}

void Player::ShowHtmlView() {
    std::vector<HtmlEntry> entries;
    // Title and length are copied out, so the page is formatted and written from this copy and not
    // from the live list.
    playlist_.ForEachEntry([&entries](const PlaylistEntry &entry) {
        entries.push_back({entry.title, entry.lengthSeconds});
    });
    std::u16string name = host_.TemporaryFileName(u"VHT");
    // The ending is appended, not exchanged, so a name such as VHT1.tmp becomes VHT1.tmp.html and
    // opens as a web page. If the host gives no temporary name, the fixed one is used.
    name = name.empty() ? std::u16string(kHtmlFallbackName) : name + u".html";
    // The fallback name is relative, so it is made absolute before the page is written and opened.
    // If that fails, the name is used as it is.
    if (std::optional<std::u16string> full = fs_.FullPath(name))
        name = *full;
    const std::string page = FormatHtmlView(entries, name);
    if (!fs_.WriteFileReplacing(name, std::vector<std::uint8_t>(page.begin(), page.end()))) {
        if (dialogs_)
            (void)dialogs_->Show(host_.DialogOwner(), host_.String(kHtmlWriteFailed),
                                 host_.String(kErrorCaption), BoxKind::Error);
        // After a failed write nothing is opened, as the name could lead to no file or to an older
        // page.
        return;
    }
    (void)host_.OpenDocument(name);
}

void Player::ExplainBookmarkEditing() {
    if (dialogs_)
        (void)dialogs_->Show(host_.DialogOwner(), host_.String(kBookmarkEditing),
                             std::u16string(kProductName), BoxKind::Info);
}

} // namespace velmor
