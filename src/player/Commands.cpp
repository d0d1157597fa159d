// The rows of the command table.
#include "player/Commands.h"

#include "player/Player.h"

#include <algorithm>

namespace velmor {
namespace {

PlaybackController &Control(Player &player) {
    // Rows that need playback run only while it exists (CommandNeeds::Playback).
    return *player.Controller();
}

constexpr CommandNeeds kAny = CommandNeeds::Nothing;
constexpr CommandNeeds kPlayback = CommandNeeds::Playback;

constexpr CommandRow kCommands[] = {
    {cmd::kRepeat, "repeat", kAny, [](Player &p) { p.ToggleRepeat(); }},
    {cmd::kShuffle, "shuffle", kAny, [](Player &p) { p.ToggleShuffle(); }},
    {cmd::kOpenFiles, "open", kAny, [](Player &p) { p.OpenFilesDialog(); }},
    {cmd::kPrevious, "prev", kPlayback, [](Player &p) { Control(p).Previous(); }},
    {cmd::kPlay, "play", kPlayback, [](Player &p) { p.Play(); }},
    {cmd::kPause, "pause", kPlayback, [](Player &p) { Control(p).TogglePause(); }},
    {cmd::kStop, "stop", kPlayback, [](Player &p) { Control(p).StopPlayback(false); }},
    {cmd::kNext, "next", kPlayback, [](Player &p) { Control(p).Next(); }},
    {cmd::kForward5s, "forward", kPlayback, [](Player &p) { Control(p).SeekBy(kSeekStepMs); }},
    {cmd::kBack5s, "back", kPlayback, [](Player &p) { Control(p).SeekBy(-kSeekStepMs); }},
    {cmd::kBack5sAlias, "", kPlayback, [](Player &p) { Control(p).SeekBy(-kSeekStepMs); }},
    {cmd::kFadeStop, "fadestop", kPlayback, [](Player &p) { Control(p).FadeStop(); }},
    {cmd::kForward5sAlias, "", kPlayback, [](Player &p) { Control(p).SeekBy(kSeekStepMs); }},
    {cmd::kFirst, "first", kPlayback, [](Player &p) { Control(p).First(); }},
    {cmd::kStopAfterCurrent, "stopafter", kPlayback,
     [](Player &p) { Control(p).ToggleStopAfterCurrent(); }},
    {cmd::kLast, "last", kPlayback, [](Player &p) { Control(p).Last(); }},
    {cmd::kToggleVis, "vis", kAny, [](Player &p) { p.Audio().ToggleVis(); }},
    {cmd::kOpenPlaylist, "loadlist", kAny, [](Player &p) { p.OpenListCommand(); }},
    {cmd::kSavePlaylist, "savelist", kAny, [](Player &p) { (void)p.SavePlaylistDialog(); }},
    {cmd::kHtmlView, "htmlview", kAny, [](Player &p) { p.ShowHtmlView(); }},
    {cmd::kEditBookmarks, "editbookmarks", kAny, [](Player &p) { p.ExplainBookmarkEditing(); }},
    {cmd::kAddBookmark, "bookmark", kAny, [](Player &p) { p.AddCurrentBookmark(); }},
    {cmd::kManualAdvance, "advance", kAny, [](Player &p) { p.ToggleAdvance(); }},
};

constexpr bool SortedAndUnique() {
    for (std::size_t i = 1; i < std::size(kCommands); ++i)
        if (kCommands[i - 1].id >= kCommands[i].id)
            return false;
    return true;
}
static_assert(SortedAndUnique(), "the command table is looked up by binary search");

} // namespace

std::span<const CommandRow> CommandTable() {
    return kCommands;
}

const CommandRow *FindCommand(int id) {
    const auto it =
        std::lower_bound(std::begin(kCommands), std::end(kCommands), id,
                         [](const CommandRow &row, int wanted) { return row.id < wanted; });
    return it != std::end(kCommands) && it->id == id ? &*it : nullptr;
}

const CommandRow *FindCommandByName(std::string_view name) {
    if (name.empty())
        return nullptr;
    for (const CommandRow &row : kCommands)
        if (row.name == name)
            return &row;
    return nullptr;
}

} // namespace velmor
