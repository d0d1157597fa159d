// The player's rows of the command table.
#include "player/Commands.h"

#include "player/Player.h"

#include <algorithm>

namespace velmor {
namespace {

// Binds command numbers to the player's actions. Each row pairs an id with what it needs and a
// handler, and FindPlayerCommand finds the row by binary search. Neither the lookup nor the
// handlers test the need: the caller must do so before it runs a row, because Control dereferences
// the controller unchecked.
PlaybackController &Control(Player &player) {
    // Rows that need playback run only while it exists (CommandNeeds::Playback).
    return *player.Controller();
}

constexpr int kVolumeStep = 4;
// Counted in volume steps, so the big step is 5 * 4 = 20.
constexpr int kBigVolumeSteps = 5;
constexpr int kTenSteps = 10;

void StepVolume(Player &player, int steps) {
    // The clamp lets a step end short at the limits: 253 plus one step gives 255, not 257.
    player.SetVolume(std::clamp(player.Volume() + steps * kVolumeStep, 0, 255));
}

// Ten entries on; playback stops meanwhile and starts again at the new entry.
void StepTen(Player &player, bool forward) {
    PlaybackController &control = Control(player);
    // Read before the stop, since afterwards the status could no longer tell whether to start
    // again. A paused player also counts as playing here, so it is started at the new entry.
    const bool wasPlaying = player.Status() != PlayStatus::Stopped;
    if (wasPlaying)
        control.StopPlayback(false);
    for (int i = 0; i < kTenSteps; ++i)
        forward ? control.Next() : control.Previous();
    if (wasPlaying)
        control.Play();
}

constexpr CommandNeeds kAny = CommandNeeds::Nothing;
constexpr CommandNeeds kPlayback = CommandNeeds::Playback;

// Rows stand in ascending order of id, not grouped by purpose, so a new command goes where its
// number falls. An alias has a row of its own with the same action. The lambdas capture nothing,
// which lets them convert to plain function pointers.
constexpr CommandRow kCommands[] = {
    {cmd::kRepeat, kAny, [](Player &p) { p.ToggleRepeat(); }},
    {cmd::kShuffle, kAny, [](Player &p) { p.ToggleShuffle(); }},
    {cmd::kOpenFiles, kAny, [](Player &p) { p.OpenFilesDialog(); }},
    {cmd::kPrevious, kPlayback, [](Player &p) { Control(p).Previous(); }},
    {cmd::kPlay, kPlayback, [](Player &p) { p.Play(); }},
    {cmd::kPause, kPlayback, [](Player &p) { Control(p).TogglePause(); }},
    {cmd::kStop, kPlayback, [](Player &p) { Control(p).StopPlayback(false); }},
    {cmd::kNext, kPlayback, [](Player &p) { Control(p).Next(); }},
    {cmd::kVolumeUp, kAny, [](Player &p) { StepVolume(p, 1); }},
    {cmd::kVolumeDown, kAny, [](Player &p) { StepVolume(p, -1); }},
    {cmd::kForward5s, kPlayback, [](Player &p) { Control(p).SeekBy(kSeekStepMs); }},
    {cmd::kBack5s, kPlayback, [](Player &p) { Control(p).SeekBy(-kSeekStepMs); }},
    {cmd::kBack5sAlias, kPlayback, [](Player &p) { Control(p).SeekBy(-kSeekStepMs); }},
    {cmd::kOpenFilesAlias, kAny, [](Player &p) { p.OpenFilesDialog(); }},
    {cmd::kFadeStop, kPlayback, [](Player &p) { Control(p).FadeStop(); }},
    {cmd::kForward5sAlias, kPlayback, [](Player &p) { Control(p).SeekBy(kSeekStepMs); }},
    {cmd::kFirst, kPlayback, [](Player &p) { Control(p).First(); }},
    {cmd::kStopAfterCurrent, kPlayback, [](Player &p) { Control(p).ToggleStopAfterCurrent(); }},
    {cmd::kLast, kPlayback, [](Player &p) { Control(p).Last(); }},
    {cmd::kToggleVis, kAny, [](Player &p) { p.Audio().ToggleVis(); }},
    {cmd::kTenForward, kPlayback, [](Player &p) { StepTen(p, true); }},
    {cmd::kTenBack, kPlayback, [](Player &p) { StepTen(p, false); }},
    {cmd::kBackUnasked, kPlayback, [](Player &p) { Control(p).PreviousUnasked(); }},
    {cmd::kOpenPlaylist, kAny, [](Player &p) { p.OpenListCommand(); }},
    {cmd::kSavePlaylist, kAny, [](Player &p) { (void)p.SavePlaylistDialog(); }},
    {cmd::kHtmlView, kAny, [](Player &p) { p.ShowHtmlView(); }},
    {cmd::kEditBookmarks, kAny, [](Player &p) { p.ExplainBookmarkEditing(); }},
    {cmd::kAddBookmark, kAny, [](Player &p) { p.AddCurrentBookmark(); }},
    {cmd::kVolumeUp5, kAny, [](Player &p) { StepVolume(p, kBigVolumeSteps); }},
    {cmd::kVolumeDown5, kAny, [](Player &p) { StepVolume(p, -kBigVolumeSteps); }},
    {cmd::kManualAdvance, kAny, [](Player &p) { p.ToggleAdvance(); }},
};

// Checked at compile time; the >= rejects a repeated id as well as a wrong order.
constexpr bool SortedAndUnique() {
    for (std::size_t i = 1; i < std::size(kCommands); ++i)
        if (kCommands[i - 1].id >= kCommands[i].id)
            return false;
    return true;
}
static_assert(SortedAndUnique(), "the player's rows are looked up by binary search");

} // namespace

std::span<const CommandRow> PlayerCommandTable() {
    // The span refers to a static array, so it stays valid for the whole run.
    return kCommands;
}

const CommandRow *FindPlayerCommand(int id) {
    const auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), id,
                                     [](const CommandRow &row, int wanted) { return row.id < wanted; });
    // lower_bound stops at the first id not below the wanted one, so an unknown id lands on a
    // larger row or at the end; the end test must come first.
    return it != std::end(kCommands) && it->id == id ? &*it : nullptr;
}

} // namespace velmor
