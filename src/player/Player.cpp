// The player object: the playlist and playback control joined, the rules the front ends share
// (seeking, the equalizer indices, renaming the current entry, wildcards), and the notices fanned
// out to the observers.
#include "player/Player.h"

#include "base/Text.h"
#include "config/ConfigStore.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/ProfileFile.h"
#include "player/Commands.h"
#include "player/ConfigPlaybackSettings.h"

#include <algorithm>
#include <vector>

namespace velmor {
namespace {

// The ini value of `rmudhack` that keeps the playlist when it is cleared.
constexpr int kKeepOnClearValue = 666;
constexpr std::string_view kKeepOnClearKey = "rmudhack";

// The names a wildcard pattern matches in its folder, sorted; the name itself without a
// wildcard.
std::vector<std::u16string> ExpandWildcards(FileSystem &fs, std::u16string_view name) {
    if (name.find_first_of(u"*?") == std::u16string_view::npos)
        return {std::u16string(name)};
    const std::size_t slash = name.find_last_of(u"\\/");
    const std::u16string_view folder =
        slash == std::u16string_view::npos ? std::u16string_view() : name.substr(0, slash + 1);
    const std::u16string_view pattern =
        slash == std::u16string_view::npos ? name : name.substr(slash + 1);
    std::vector<std::u16string> found;
    for (const DirectoryEntry &entry : fs.List(folder.empty() ? u"." : folder, pattern))
        if (!entry.directory)
            found.push_back(std::u16string(folder) + entry.name);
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
    void OpenFiles() override { player_.host_.OpenFiles(); }

    // ---- PlaybackObserver ----
    void OnPlaybackChanged(ChangeKind kind) override {
        // Every start, stop, pause and unpause ends in this notice (from the UI thread).
        if (kind == ChangeKind::PlayState && player_.controller_)
            player_.audio_.SetPlayState(player_.controller_->Status());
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
        const bool loaded = next_.AutoloadEqualizer(path);
        if (loaded)
            audio_.ApplyEqFromConfig();
        return loaded;
    }
    void SetAnalyzerMode(int mode) override {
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

    bool ReadInfoOnAdd() override { return player_.Flag(Key::riol); }
    int32_t ShuffleMorphRate() override { return player_.config_.Int(Key::shuffle_morph_rate); }
    // A shuffle pass that ends with repeat on morphs its order and plays on.
    bool Repeat() override { return player_.Flag(Key::repeat); }
    // Not a stored setting: read from the ini each time, as the file says now.
    bool KeepOnClear() override {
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
        if (!config.Wide(Key::titlefmt).empty())
            settings.format = config.Wide(Key::titlefmt);
        settings.useExtTitles = config.Int(Key::useexttitles) != 0;
        settings.fixTitles = static_cast<uint8_t>(config.Int(Key::fixtitles));
        settings.showNumbers = config.Int(Key::shownumsinpl) != 0;
        return settings;
    }
    int32_t SendAnsiHook(VelmorTitleHookA &record) override {
        return player_.observers_.Ask<int32_t>(
            0, [&record](PlayerObserver &o) { return o.AnswerTitleHook(record); });
    }
    int32_t SendWideHook(VelmorTitleHookW &record) override {
        return player_.observers_.Ask<int32_t>(
            0, [&record](PlayerObserver &o) { return o.AnswerTitleHook(record); });
    }
    bool InputFileInfo(std::u16string_view path, bool current, std::u16string &title,
                       int32_t &lengthMs) override {
        // The input host is asked once playback control started (after the plug-ins loaded).
        return player_.controller_ && player_.host_.InputFileInfo(path, current, title, lengthMs);
    }
    std::u16string PlayingPath() override {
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

Player::Player(const PlayerContext &context)
    : config_(context.config), ini_(context.ini), fs_(context.fs), host_(context.host),
      lists_(context.lists), audio_(context.config), playlist_(random_),
      playlistLink_(std::make_unique<PlaylistLink>(*this)),
      titleLink_(std::make_unique<TitleLink>(*this)),
      titleSource_(std::make_unique<PlayerTitleSource>(*titleLink_)),
      playbackLink_(std::make_unique<PlaybackLink>(*this)),
      playbackSettings_(std::make_unique<ConfigPlaybackSettings>(context.config)) {
    random_.SeedByArray(context.shuffleSeed.data(), context.shuffleSeed.size());
    playlist_.SetSettings(playlistLink_.get());
    playlist_.SetTitleSource(titleSource_.get());
    playlist_.SetObserver(playlistLink_.get());
}

Player::~Player() {
    StopPlaybackControl();
    playlist_.SetObserver(nullptr);
    playlist_.SetTitleSource(nullptr);
    playlist_.SetSettings(nullptr);
}

TitleHost &Player::Titles() {
    return *titleLink_;
}

void Player::StartPlaybackControl(PlaybackBackend &backend, PlaybackClock &clock,
                                  PlaybackSeams &seams) {
    if (controller_)
        return;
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
    controller_->StopPlayback(true);
    controller_.reset();
    audioSeams_.reset();
    audio_.SetPlayState(PlayStatus::Stopped);
}

bool Player::Command(int id) {
    const CommandRow *row = FindCommand(id);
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
    config_.SetInt(key, Flag(key) ? 0 : 1);
}

bool Player::Shuffle() const {
    return Flag(Key::shuffle);
}

bool Player::Repeat() const {
    return Flag(Key::repeat);
}

bool Player::ManualAdvance() const {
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
    if (playlist_.Count() == 0)
        return;
    playlist_.SetCurrent(0);
    if (Shuffle())
        playlist_.MarkShuffleDirty();
    if (controller_)
        controller_->PlayCurrent();
}

PlayStatus Player::Status() const {
    return controller_ ? controller_->Status() : PlayStatus::Stopped;
}

std::int32_t Player::PositionMs() const {
    if (!controller_ || !controller_->Playing())
        return -1;
    return controller_->PositionMs();
}

std::int32_t Player::LengthSeconds() const {
    if (controller_ && controller_->Playing())
        return controller_->LengthSeconds();
    return playlist_.Length(playlist_.Current());
}

int Player::Seek(std::int32_t targetMs) {
    if (!controller_ || !controller_->Playing())
        return -1;
    PlaybackModule *module = controller_->CurrentModule();
    // A section of a larger file cannot be sought within.
    if (!module || !module->Seekable() || playlist_.EndTime(playlist_.Current()) > 0)
        return -1;
    const int length = module->LengthMs();
    if (length >= 0 && targetMs > length) {
        host_.SendEndOfTrack();
        return 1;
    }
    controller_->SeekTo(targetMs);
    return 0;
}

int Player::Volume() const {
    return controller_ ? controller_->Volume() : config_.Int(Key::volume);
}

void Player::SetVolume(int volume) {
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
    if (index >= 0 && index < kEqBands)
        return config_.Eq()[static_cast<std::size_t>(index)];
    const EqSwitchRow *row = EqSwitch(index);
    return row ? config_.Int(row->key) : 0;
}

void Player::SetEqValue(int index, std::uint8_t value) {
    if (index >= 0 && index < kEqBands) {
        EqBands bands = config_.Eq();
        bands[static_cast<std::size_t>(index)] = value;
        config_.SetEq(bands);
    } else if (const EqSwitchRow *row = EqSwitch(index)) {
        config_.SetInt(row->key, value);
    } else {
        return;
    }
    if (index != kEqAutoload)
        audio_.ApplyEqFromConfig();
    playbackLink_->OnPlaybackChanged(ChangeKind::Equalizer);
}

StreamFigures Player::Stream() const {
    if (!controller_)
        return {};
    const StreamInfoValues values = controller_->Stream().Values();
    return {values.sampleRateKhz, values.bitrateKbps, values.channels};
}

void Player::InvalidateTitle() {
    observers_.Notify([](PlayerObserver &o) { o.OnTitleInvalidated(); });
}

// ---- playlist ----

void Player::AddFiles(std::u16string_view name) {
    for (const std::u16string &path : ExpandWildcards(fs_, name))
        playlist_.AppendEntry(path, std::nullopt, -1);
}

void Player::AddEntry(std::u16string_view path, std::optional<std::u16string_view> title,
                      std::int32_t lengthSeconds) {
    if (title)
        playlist_.AppendEntry(path, title, lengthSeconds);
    else
        playlist_.AppendEntry(path, std::nullopt, -1);
}

bool Player::ClearPlaylist() {
    const bool had = playlist_.Count() > 0;
    playlist_.Clear();
    playlist_.MarkShuffleDirty();
    return had;
}

std::optional<std::string> Player::EntryFileAnsi(std::int32_t position) const {
    // One locked look: the list may shrink between a count and a read on another thread.
    const auto line = playlist_.Line(position);
    if (!line)
        return std::nullopt;
    std::string ansi = WideToAnsi(line->path);
    if (AnsiToWide(ansi) == line->path)
        return ansi;
    // Characters the code page cannot hold: the short form names the same file in ASCII.
    if (const auto shortPath = fs_.ShortPath(line->path))
        return WideToAnsi(*shortPath);
    return ansi;
}

void Player::SetCurrentFile(std::u16string_view path) {
    if (playlist_.Count() == 0)
        return;
    const int current = playlist_.Current();
    playlist_.SetPathAndTitle(current, path, playlist_.Title(current));
    playlist_.RefreshInfo(current);
    observers_.Notify([](PlayerObserver &o) { o.OnCurrentFileChanged(); });
}

void Player::MarkUnread(const std::u16string *prefix) {
    const Playlist::Guard guard(playlist_);
    const int count = playlist_.Count();
    for (int i = 0; i < count; ++i)
        if (!prefix || StartsWithNoCase(playlist_.Path(i), *prefix))
            playlist_.SetInfoKnown(i, false);
}

bool Player::SaveDefaultList() {
    return velmor::SaveDefaultList(playlist_, fs_, lists_);
}

void Player::LoadDefaultList() {
    (void)velmor::LoadDefaultList(playlist_, fs_, lists_);
}

} // namespace velmor
