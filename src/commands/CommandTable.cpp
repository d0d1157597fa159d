// The rows of the command table.
#include "commands/CommandTable.h"

#include <algorithm>
#include <iterator>

namespace velmor {
namespace {

// Finds commands by number or by name in two constant tables, one holding a row for each fixed
// number and the other holding blocks of numbers made at run time. A number is looked up in the
// rows by binary search and in the blocks by a linear scan, while a name is compared with the rows
// one after another. A compile-time check ties the tables together, so a number has at most one
// row or one block, never both. Nothing here is written after compilation, so lookups share no
// changing state and need no set-up call.
constexpr CommandInfo kRows[] = {
    {VELMOR_CMD_PE_ADD_FILES, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_REMOVE, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_CROP, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_ADD_FOLDER, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_ADD_ADDRESS, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_EXIT, "exit", CommandOwner::Windows},
    {VELMOR_CMD_PREFERENCES, "preferences", CommandOwner::Windows},
    {VELMOR_CMD_ALWAYS_ON_TOP, "aot", CommandOwner::Windows},
    {VELMOR_CMD_REPEAT, "repeat", CommandOwner::Player},
    {VELMOR_CMD_SHUFFLE, "shuffle", CommandOwner::Player},
    {VELMOR_CMD_OPEN_FILES, "open", CommandOwner::Player},
    {VELMOR_CMD_EQUALIZER, "equalizer", CommandOwner::Windows},
    {VELMOR_CMD_TIME_ELAPSED, "elapsed", CommandOwner::Windows},
    {VELMOR_CMD_TIME_REMAINING, "remaining", CommandOwner::Windows},
    {VELMOR_CMD_PLAYLIST_EDITOR, "playlist", CommandOwner::Windows},
    {VELMOR_CMD_ABOUT, "about", CommandOwner::Windows},
    {VELMOR_CMD_MAIN_MENU, "menu", CommandOwner::Windows},
    {VELMOR_CMD_PREVIOUS, "prev", CommandOwner::Player},
    {VELMOR_CMD_PLAY, "play", CommandOwner::Player},
    {VELMOR_CMD_PAUSE, "pause", CommandOwner::Player},
    {VELMOR_CMD_STOP, "stop", CommandOwner::Player},
    {VELMOR_CMD_NEXT, "next", CommandOwner::Player},
    {VELMOR_CMD_VOLUME_UP, "volup", CommandOwner::Player},
    {VELMOR_CMD_VOLUME_DOWN, "voldown", CommandOwner::Player},
    {VELMOR_CMD_FORWARD_5S, "forward", CommandOwner::Player},
    {VELMOR_CMD_BACK_5S, "back", CommandOwner::Player},
    {VELMOR_CMD_NEXT_WINDOW, "nextwindow", CommandOwner::Windows},
    {VELMOR_CMD_SHADE, "shade", CommandOwner::Windows},
    {VELMOR_CMD_RESERVED_40113, "", CommandOwner::Reserved},
    {VELMOR_CMD_BACK_5S_ALIAS, "", CommandOwner::Player},
    {VELMOR_CMD_OPEN_FILES_ALIAS, "", CommandOwner::Player},
    {VELMOR_CMD_RESERVED_40146, "", CommandOwner::Reserved},
    {VELMOR_CMD_FADE_STOP, "fadestop", CommandOwner::Player},
    {VELMOR_CMD_FORWARD_5S_ALIAS, "", CommandOwner::Player},
    {VELMOR_CMD_FIRST, "first", CommandOwner::Player},
    {VELMOR_CMD_OPEN_ADDRESS_ALIAS, "", CommandOwner::Windows},
    {VELMOR_CMD_RESERVED_40156, "", CommandOwner::Reserved},
    {VELMOR_CMD_STOP_AFTER_CURRENT, "stopafter", CommandOwner::Player},
    {VELMOR_CMD_LAST, "last", CommandOwner::Player},
    {VELMOR_CMD_DOUBLE_SIZE, "doublesize", CommandOwner::Windows},
    {VELMOR_CMD_PE_INVERT_SELECTION, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_EQ_LOAD_PRESET, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_LOAD_AUTO, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_LOAD_DEFAULT, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_SAVE_PRESET, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_SAVE_AUTO, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_SAVE_DEFAULT, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_DELETE_PRESET, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_DELETE_AUTO, "", CommandOwner::Equalizer},
    {VELMOR_CMD_PE_PLAY_SELECTED, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_OPEN_ADDRESS, "openurl", CommandOwner::Windows},
    {VELMOR_CMD_EASY_MOVE, "easymove", CommandOwner::Windows},
    {VELMOR_CMD_OPEN_FOLDER, "openfolder", CommandOwner::Windows},
    {VELMOR_CMD_FILE_INFO, "fileinfo", CommandOwner::Windows},
    {VELMOR_CMD_SCROLL_TITLE, "scrolltitle", CommandOwner::Windows},
    {VELMOR_CMD_SELECT_VIS, "selectvis", CommandOwner::Windows},
    {VELMOR_CMD_TOGGLE_VIS, "vis", CommandOwner::Player},
    {VELMOR_CMD_JUMP_TIME, "jumptime", CommandOwner::Windows},
    {VELMOR_CMD_JUMP_FILE, "jumpfile", CommandOwner::Windows},
    {VELMOR_CMD_TEN_FORWARD, "tenforward", CommandOwner::Player},
    {VELMOR_CMD_TEN_BACK, "tenback", CommandOwner::Player},
    {VELMOR_CMD_BACK_UNASKED, "", CommandOwner::Player},
    {VELMOR_CMD_OPEN_PLAYLIST, "loadlist", CommandOwner::Player},
    {VELMOR_CMD_SAVE_PLAYLIST, "savelist", CommandOwner::Player},
    {VELMOR_CMD_PE_SELECT_ALL, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_SELECT_NONE, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_FILE_INFO, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_SORT_TITLE, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_SORT_FILE_NAME, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_SORT_PATH, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_RANDOMIZE, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_REVERSE, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_NEW_LIST, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_MOVE_UP, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_MOVE_DOWN, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_SKINS, "skins", CommandOwner::Windows},
    {VELMOR_CMD_CONFIGURE_VIS, "configvis", CommandOwner::Windows},
    {VELMOR_CMD_PE_REMOVE_MISSING, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_DELETE_FILES, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_MAIN_WINDOW_ALIAS, "", CommandOwner::Windows},
    {VELMOR_CMD_TOGGLE_TIME_MODE, "timemode", CommandOwner::Windows},
    {VELMOR_CMD_EQ_TOGGLE, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_AUTO, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_PRESET_MENU, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_LOAD_FILE, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_SAVE_FILE, "", CommandOwner::Equalizer},
    {VELMOR_CMD_PE_EDIT_PATHS, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_PAGE_UP, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_PAGE_DOWN, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_MAIN_WINDOW, "mainwindow", CommandOwner::Windows},
    {VELMOR_CMD_PE_HOME, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_END, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_SHADE, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_EQ_BAND1_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND2_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND3_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND4_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND5_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND6_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND7_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND8_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND9_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND10_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_PREAMP_DOWN, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_PREAMP_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND1_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND2_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND3_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND4_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND5_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND6_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND7_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND8_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND9_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BAND10_UP, "", CommandOwner::Equalizer},
    {VELMOR_CMD_PE_UP, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_DOWN, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_RELOAD_SKIN, "reloadskin", CommandOwner::Windows},
    {VELMOR_CMD_HTML_VIEW, "htmlview", CommandOwner::Player},
    {VELMOR_CMD_PE_REREAD_INFO, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_RESERVED_40298, "", CommandOwner::Reserved},
    {VELMOR_CMD_NEW_INSTANCE, "newinstance", CommandOwner::Windows},
    {VELMOR_CMD_EQ_SHADE, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BALANCE_LEFT, "", CommandOwner::Equalizer},
    {VELMOR_CMD_EQ_BALANCE_RIGHT, "", CommandOwner::Equalizer},
    {VELMOR_CMD_DOWNLOAD_SKINS, "getskins", CommandOwner::Windows},
    {VELMOR_CMD_JUMP_FILE_ALIAS, "", CommandOwner::Windows},
    {VELMOR_CMD_PE_BOOKMARK_SELECTED, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_EDIT_BOOKMARKS, "editbookmarks", CommandOwner::Player},
    {VELMOR_CMD_ADD_BOOKMARK, "bookmark", CommandOwner::Player},
    {VELMOR_CMD_VIDEO, "video", CommandOwner::Windows},
    {VELMOR_CMD_MINIMIZE, "minimize", CommandOwner::Windows},
    {VELMOR_CMD_PE_FONT_LARGER, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_PE_FONT_SMALLER, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_FULL_SCREEN, "fullscreen", CommandOwner::Windows},
    {VELMOR_CMD_ABOUT_ALIAS, "", CommandOwner::Windows},
    {VELMOR_CMD_HELP, "help", CommandOwner::Windows},
    {VELMOR_CMD_VOLUME_UP_5, "volup5", CommandOwner::Player},
    {VELMOR_CMD_VOLUME_DOWN_5, "voldown5", CommandOwner::Player},
    {VELMOR_CMD_PE_PREFERENCES, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_LIBRARY_40359, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40360, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40361, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40370, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40371, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40372, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40373, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40374, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40375, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40376, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40377, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40378, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40379, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_UNSUPPRESS, "", CommandOwner::Library},
    {VELMOR_CMD_VIDEO_PLUGIN_40382, "", CommandOwner::Video},
    {VELMOR_CMD_VIDEO_PLUGIN_40383, "", CommandOwner::Video},
    {VELMOR_CMD_VIDEO_PLUGIN_40384, "", CommandOwner::Video},
    {VELMOR_CMD_VIDEO_PLUGIN_40389, "", CommandOwner::Video},
    {VELMOR_CMD_VIDEO_PLUGIN_40390, "", CommandOwner::Video},
    {VELMOR_CMD_VIDEO_PLUGIN_40391, "", CommandOwner::Video},
    {VELMOR_CMD_PE_SHOW_CURRENT, "", CommandOwner::PlaylistEditor},
    {VELMOR_CMD_MANUAL_ADVANCE, "advance", CommandOwner::Player},
    {VELMOR_CMD_RATE_CURRENT_5, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_CURRENT_4, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_CURRENT_3, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_CURRENT_2, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_CURRENT_1, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_CURRENT_0, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_SELECTED_5, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_SELECTED_4, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_SELECTED_3, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_SELECTED_2, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_SELECTED_1, "", CommandOwner::Library},
    {VELMOR_CMD_RATE_SELECTED_0, "", CommandOwner::Library},
    {VELMOR_CMD_LIBRARY_40451, "", CommandOwner::Library},
};

// An entry covers first to last with both ends included, so a single number is entered by giving
// it twice, as for the built-in skin. Keep the entries in rising order, because the check below
// compares neighbours only. Numbers in these blocks have no row in kRows and so no name:
// FindCommandInfo gives null for them and a search by name cannot reach them. An entry tells the
// kind of command and its owner, not which item of the block is meant.
constexpr CommandRange kRanges[] = {
    {VELMOR_CMD_CLASSIC_SKIN, VELMOR_CMD_CLASSIC_SKIN, "the built-in skin", CommandOwner::Windows},
    {VELMOR_CMD_SKIN_FIRST, VELMOR_CMD_SKIN_LAST, "a skin of the skin menu", CommandOwner::Windows},
    {VELMOR_CMD_BOOKMARK_FIRST, VELMOR_CMD_BOOKMARK_LAST, "a bookmark", CommandOwner::Windows},
    {VELMOR_CMD_AUDIO_CD_FIRST, VELMOR_CMD_AUDIO_CD_LAST, "an audio CD drive", CommandOwner::Windows},
    {VELMOR_CMD_PLUGIN_BLOCK_FIRST, VELMOR_CMD_PLUGIN_BLOCK_LAST, "a plug-in's block",
     CommandOwner::Plugin},
    {VELMOR_CMD_LIBRARY_WINDOW_FIRST, VELMOR_CMD_LIBRARY_WINDOW_LAST, "the library window",
     CommandOwner::Library},
};

// Evaluated by the compiler through the static_assert below, so a badly ordered table stops the
// build rather than making a lookup miss at run time. It returns at the first rule broken and does
// not say which one, so after a failure look at the rows and ranges edited last.
constexpr bool RowsSortedAndOutsideRanges() {
    // Starting at 1 keeps i - 1 inside the table. The test is >= rather than >, so a repeated id
    // fails as well as a falling one: ids 5, 7, 7 are refused at the second 7. Comparing
    // neighbours is enough, since a list in which each id exceeds the one before it is sorted
    // throughout.
    for (std::size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i - 1].id >= kRows[i].id)
            return false;
    // The ranges get three tests each: the range itself, its predecessor, and then the whole row
    // table.
    for (std::size_t i = 0; i < std::size(kRanges); ++i) {
        // A reversed range would match no number at all in FindCommandRange. Equal ends pass,
        // which the one-number entry relies on.
        if (kRanges[i].first > kRanges[i].last)
            return false;
        // Because last is inclusive, two ranges sharing one number already overlap: 10 to 20
        // followed by 20 to 30 fails, while 10 to 19 followed by 20 to 30 passes. With each range
        // running forward and beginning after its predecessor ends, ranges further apart cannot
        // overlap either. The first range has no predecessor, hence the test of i.
        if (i > 0 && kRanges[i - 1].last >= kRanges[i].first)
            return false;
        // A row inside a range would give its number two answers, possibly with different owners,
        // and the result would depend on which table a caller asked first. Trying every row
        // against every range is affordable because it happens during compilation only.
        for (const CommandInfo &row : kRows)
            if (row.id >= kRanges[i].first && row.id <= kRanges[i].last)
                return false;
    }
    // An empty table would also get here, as none of its loops would find anything to refuse.
    return true;
}
// A new row has to go in at its sorted place, not at the end. Out of order, FindCommandInfo could
// step past a row that exists and report its number as unknown. The build stops here too when the
// ranges are out of order or one of them covers a row.
static_assert(RowsSortedAndOutsideRanges(), "rows are looked up by binary search");

} // namespace

// The span views the static table itself, so it stays valid for the whole run and copying it costs
// nothing.
std::span<const CommandInfo> CommandRows() {
    return kRows;
}

// As with CommandRows, callers see the table in place, in the rising order checked above.
std::span<const CommandRange> CommandRanges() {
    return kRanges;
}

// The pointer returned leads into the static table: callers may keep it and must not free it.
const CommandInfo *FindCommandInfo(int id) {
    // Stops at the first row whose id is not below the wanted one. With ids 10, 20, 30, a search
    // for 20 stops at 20, a search for 25 stops at 30, and a search for 31 stops at the end.
    const auto it = std::lower_bound(std::begin(kRows), std::end(kRows), id,
                                     [](const CommandInfo &row, int wanted) { return row.id < wanted; });
    // The end test has to come first, because the end iterator must not be dereferenced. The
    // second test is needed because the search also stops at the next higher id when the wanted
    // one is absent, as 25 stops at 30 in the example above. &*it turns the iterator into a plain
    // pointer.
    return it != std::end(kRows) && it->id == id ? &*it : nullptr;
}

// A linear scan is enough for this handful of ranges. As they are disjoint, the first match is the
// only possible one, and both ends count as inside.
const CommandRange *FindCommandRange(int id) {
    for (const CommandRange &range : kRanges)
        if (id >= range.first && id <= range.last)
            return &range;
    // Reached for numbers that have a row of their own as well as for unknown ones, so null here
    // does not mean that the command is unknown. IsKnownCommand answers that question.
    return nullptr;
}

// The order of the two lookups cannot change the answer, since no number is in both tables. Rows
// owned by Reserved count as known too, so true does not promise that the command does anything.
bool IsKnownCommand(int id) {
    return FindCommandInfo(id) != nullptr || FindCommandRange(id) != nullptr;
}

// The rows are sorted by id and not by name, so binary search is no use here and the rows are
// tried in turn. The comparison is exact: "play" finds its row and "Play" finds none.
const CommandInfo *FindCommandInfoByName(std::string_view name) {
    // Many rows carry an empty name. Without this test an empty argument would match the first of
    // them, which is the first row of the table, and a caller passing no name would get a playlist
    // editor command.
    if (name.empty())
        return nullptr;
    // The compile-time check covers ids and not names, so keep names unique when adding rows: of
    // two equal names, the row with the lower id would be found.
    for (const CommandInfo &row : kRows)
        if (row.name == name)
            return &row;
    // Aliases and passed-on commands cannot be found by name; they are reached by number only.
    return nullptr;
}

} // namespace velmor
