// The key table of section `Velmor` and the bulk reader's and writer's orders.
#include "config/ConfigKeys.h"

#include "base/CaseFold.h"

#include <array>

namespace velmor {
namespace {

// The name column is spelled from the enumerator, so the two cannot drift apart.
#define VELMOR_INT(k, kind, def, group)                                                            \
    KeyRow {                                                                                       \
        Key::k, #k, KeyKind::kind, 0, def, {}, KeyGroup::group                                     \
    }
// The text counterpart of VELMOR_INT: it fills in the size and the text default and leaves the
// numeric default at 0, where VELMOR_INT does the reverse. Both macros build the complete row, so
// a change to the fields of KeyRow has to be made in both.
#define VELMOR_TEXT(k, kind, size, def, group)                                                     \
    KeyRow {                                                                                       \
        Key::k, #k, KeyKind::kind, size, 0, def, KeyGroup::group                                   \
    }

// Row position is meaning here: Row() uses the key's number as the index, so rows must follow the
// order of the enumerators. The last argument names the group that decides which write order the
// key belongs to: P rows are listed in kPrefWriteOrder and S rows are gathered into
// kStateWriteOrder. The rows for utf8 and browserbrand belong to other groups and appear in
// neither. The default of a FloatItem is in thousandths, so -6000 stands for -6.
constexpr std::array<KeyRow, kKeyCount> kRows = {{
    VELMOR_INT(utf8, I32, 1, Always),
    VELMOR_TEXT(defext, String, 32, "mp3", P),
    VELMOR_TEXT(titlefmt, WideString, 1024, "[%artist% - ]$if2(%title%,$filepart(%filename%))", P),
    VELMOR_INT(proxy80, BoolItem, 0, P),
    VELMOR_TEXT(proxy, String, 256, "", P),
    VELMOR_TEXT(visplugin_name, String, 260, "", P),
    VELMOR_TEXT(dspplugin_name, String, 260, "", P),
    VELMOR_INT(check_ft_startup, I8, 1, P),
    VELMOR_INT(visplugin_num, I8, 0, P),
    VELMOR_INT(pe_fontsize, I32, 11, P),
    VELMOR_INT(pe_direction, I32, 1, P),
    VELMOR_INT(visplugin_priority, I8, 2, P),
    VELMOR_INT(visplugin_autoexec, I8, 0, P),
    VELMOR_INT(dspplugin_num, U8, 0, P),
    VELMOR_INT(sticon, U8, 0, P),
    VELMOR_INT(splash, U8, 0, P),
    VELMOR_INT(taskbar, U8, 0, P),
    VELMOR_INT(dropaotfs, U8, 1, P),
    VELMOR_INT(ascb_new, U8, 1, P),
    VELMOR_INT(ttips, U8, 1, P),
    VELMOR_INT(riol, U8, 0, P),
    VELMOR_INT(minst, U8, 0, P),
    VELMOR_INT(whichicon, U8, 1, P),
    VELMOR_INT(whichicon2, U8, 1, P),
    VELMOR_INT(addtolist, U8, 0, P),
    VELMOR_INT(snap, U8, 1, P),
    VELMOR_INT(snaplen, U8, 10, P),
    VELMOR_INT(parent, U8, 1, P),
    VELMOR_INT(hilite, U8, 1, P),
    VELMOR_INT(disvis, U8, 1, P),
    VELMOR_INT(rofiob, U8, 0, P),
    VELMOR_INT(shownumsinpl, U8, 1, P),
    VELMOR_INT(keeponscreen, U8, 1, P),
    VELMOR_INT(eqdsize, U8, 1, P),
    VELMOR_INT(usecursors, U8, 1, P),
    VELMOR_INT(fixtitles, U8, 3, P),
    VELMOR_INT(priority, U8, 1, P),
    VELMOR_INT(shuffle_morph_rate, U8, 50, P),
    VELMOR_INT(useexttitles, I32, 1, P),
    VELMOR_INT(bifont, I8, 0, P),
    VELMOR_INT(dotitlenum, I32, 1, P),
    VELMOR_INT(dotasknum, I32, 1, P),
    VELMOR_INT(plscrollsize, I32, 1, P),
    VELMOR_INT(plmw2xscroll, I32, 1, P),
    VELMOR_INT(inet_mode, I8, 0, P),
    VELMOR_INT(ospb, U8, 0, P),
    VELMOR_INT(embedwnd_freesize, I32, 0, P),
    VELMOR_INT(no_visseh, I32, 0, P),
    VELMOR_INT(newverchk, I32, 1, S),
    VELMOR_INT(newverchk2, I32, 1, S),
    VELMOR_INT(newverchk3, I32, 0, S),
    VELMOR_INT(prefs_last_page, I32, 0, S),
    VELMOR_INT(autoload_eq, U8, 0, S),
    VELMOR_INT(playlist_recyclebin, U8, 1, S),
    VELMOR_INT(use_eq, U8, 0, S),
    VELMOR_INT(eq_ws, U8, 0, S),
    VELMOR_INT(wx, I32, 26, S),
    VELMOR_INT(wy, I32, 29, S),
    VELMOR_INT(minimized, U8, 0, S),
    VELMOR_INT(aot, U8, 0, S),
    VELMOR_INT(shuffle, U8, 0, S),
    VELMOR_INT(repeat, U8, 0, S),
    VELMOR_INT(volume, U8, 200, S),
    VELMOR_INT(pan, I8, 0, S),
    VELMOR_INT(easymove, U8, 1, S),
    VELMOR_INT(dsize, U8, 0, S),
    VELMOR_INT(timeleftmode, U8, 0, S),
    VELMOR_INT(autoscrollname, U8, 1, S),
    VELMOR_INT(sa, U8, 1, S),
    VELMOR_INT(safire, U8, 4, S),
    VELMOR_INT(saref, U8, 2, S),
    VELMOR_INT(safalloff, U8, 2, S),
    VELMOR_INT(sa_peaks, U8, 1, S),
    VELMOR_INT(sa_peak_falloff, U8, 1, S),
    VELMOR_INT(eq_wx, I32, 26, S),
    VELMOR_INT(eq_wy, I32, 145, S),
    VELMOR_INT(eq_open, I32, 1, S),
    VELMOR_INT(mw_open, I32, 1, S),
    VELMOR_INT(pe_wx, I32, 26, S),
    VELMOR_INT(pe_wy, I32, 261, S),
    VELMOR_INT(pe_open, I32, 1, S),
    VELMOR_INT(pe_width, I32, 275, S),
    VELMOR_INT(pe_height, I32, 116, S),
    VELMOR_INT(pe_height_ws, I32, 0, S),
    VELMOR_INT(video_wx, I32, 26, S),
    VELMOR_INT(video_wy, I32, 145, S),
    VELMOR_INT(video_open, I32, 0, S),
    VELMOR_INT(video_width, I32, 275, S),
    VELMOR_INT(video_height, I32, 232, S),
    VELMOR_INT(video_ratio1, I32, 4, S),
    VELMOR_INT(video_ratio2, I32, 3, S),
    VELMOR_INT(video_useratio, I32, 0, S),
    VELMOR_INT(windowshade, U8, 0, S),
    VELMOR_INT(preamp, U8, 31, S),
    VELMOR_INT(pilp, I32, 0, S),
    VELMOR_INT(randskin, U8, 0, S),
    VELMOR_TEXT(cwd, WideString, 260, "", S),
    VELMOR_TEXT(skin, WideString, 260, "", S),
    VELMOR_TEXT(outname, String, 128, "out_mixer.dll", S),
    VELMOR_INT(pladv, U8, 1, S),
    VELMOR_TEXT(eq_data, EqData, 256, "31,31,31,31,31,31,31,31,31,31", S),
    VELMOR_INT(video_vsync, BoolItem, 0, S),
    VELMOR_INT(video_aspectadj, I32, 1, S),
    VELMOR_INT(video_overlays, BoolItem, 1, S),
    VELMOR_INT(video_gdiplus, BoolItem, 0, S),
    VELMOR_INT(video_ddraw, BoolItem, 1, S),
    VELMOR_INT(video_updsize, I32, 1, S),
    VELMOR_INT(video_autoopen, BoolItem, 1, S),
    VELMOR_INT(video_autoclose, BoolItem, 1, S),
    VELMOR_INT(video_noss, I32, 1, S),
    VELMOR_INT(video_osd, I32, 1, S),
    VELMOR_INT(video_yv12, BoolItem, 1, S),
    VELMOR_INT(video_stopclose, I32, 1, S),
    VELMOR_INT(video_auto_fs, I32, 0, S),
    VELMOR_INT(playback_thread_priority, IntItem, 2, S),
    VELMOR_INT(audio_bits, IntItem, 16, S),
    VELMOR_INT(audio_mono, BoolItem, 0, S),
    VELMOR_INT(audio_surround, BoolItem, 1, S),
    VELMOR_INT(audio_dither, BoolItem, 1, S),
    VELMOR_INT(replaygain, BoolItem, 0, S),
    VELMOR_INT(replaygain_mode, IntItem, 1, S),
    VELMOR_INT(replaygain_source, IntItem, 0, S),
    VELMOR_INT(replaygain_preferred_only, BoolItem, 0, S),
    VELMOR_INT(replaygain_non_rg_gain, FloatItem, -6000, S),
    VELMOR_INT(video_remove_fs_on_stop, I32, 1, S),
    VELMOR_INT(wav_do_header, I32, 1, S),
    VELMOR_INT(wav_convert, I32, 0, S),
    VELMOR_TEXT(wav_ext, String, 8, "WAV", S),
    VELMOR_TEXT(playlist_custom_font, String, 128, "Arial", S),
    VELMOR_INT(custom_plfont, I32, 1, S),
    VELMOR_INT(no_registry, I32, 0, S),
    VELMOR_TEXT(browserbrand, String, 16, "", R),
}};

#undef VELMOR_INT
#undef VELMOR_TEXT

// Runs during compilation. If the first two rows changed places, index 0 would hold Key::defext,
// whose number is 1, and the check would fail at once.
constexpr bool RowsInEnumOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (static_cast<std::size_t>(kRows[i].key) != i)
            return false;
    }
    return true;
}
// Without this guarantee Row() would quietly hand back the size, kind and default of a different
// key. When a key is added, the enumerator and its row must go in at the same position.
static_assert(RowsInEnumOrder(), "row i must describe Key(i)");

// The reading order is independent of the table order: eq_ws comes second here but sits far down
// the table. A new key therefore needs an entry in this list as well as a row in kRows, and moving
// an entry changes only when it is read.
constexpr Key kReadOrder[] = {
    Key::utf8,
    Key::eq_ws,
    Key::check_ft_startup,
    Key::browserbrand,
    Key::inet_mode,
    Key::pe_fontsize,
    Key::pe_direction,
    Key::ospb,
    Key::visplugin_num,
    Key::visplugin_priority,
    Key::visplugin_autoexec,
    Key::dspplugin_num,
    Key::sticon,
    Key::splash,
    Key::taskbar,
    Key::dropaotfs,
    Key::ascb_new,
    Key::ttips,
    Key::keeponscreen,
    Key::riol,
    Key::whichicon,
    Key::whichicon2,
    Key::addtolist,
    Key::snap,
    Key::snaplen,
    Key::parent,
    Key::hilite,
    Key::disvis,
    Key::minst,
    Key::eqdsize,
    Key::pladv,
    Key::bifont,
    Key::autoload_eq,
    Key::playlist_recyclebin,
    Key::use_eq,
    Key::wx,
    Key::wy,
    Key::minimized,
    Key::aot,
    Key::shuffle,
    Key::repeat,
    Key::volume,
    Key::pan,
    Key::easymove,
    Key::dsize,
    Key::timeleftmode,
    Key::autoscrollname,
    Key::sa,
    Key::safire,
    Key::saref,
    Key::safalloff,
    Key::sa_peaks,
    Key::sa_peak_falloff,
    Key::eq_wx,
    Key::eq_wy,
    Key::eq_open,
    Key::mw_open,
    Key::pe_wx,
    Key::pe_wy,
    Key::pe_open,
    Key::pe_width,
    Key::pe_height,
    Key::pe_height_ws,
    Key::video_wx,
    Key::video_wy,
    Key::video_open,
    Key::video_width,
    Key::video_height,
    Key::video_ratio1,
    Key::video_ratio2,
    Key::video_useratio,
    Key::windowshade,
    Key::preamp,
    Key::pilp,
    Key::randskin,
    Key::cwd,
    Key::skin,
    Key::prefs_last_page,
    Key::rofiob,
    Key::shownumsinpl,
    Key::outname,
    Key::usecursors,
    Key::fixtitles,
    Key::priority,
    Key::shuffle_morph_rate,
    Key::useexttitles,
    Key::newverchk,
    Key::newverchk2,
    Key::newverchk3,
    Key::embedwnd_freesize,
    // The video items and keys, in table order.
    Key::video_vsync,
    Key::video_aspectadj,
    Key::video_overlays,
    Key::video_gdiplus,
    Key::video_ddraw,
    Key::video_updsize,
    Key::video_autoopen,
    Key::video_autoclose,
    Key::video_noss,
    Key::video_osd,
    Key::video_yv12,
    Key::video_stopclose,
    Key::video_auto_fs,
    Key::dotitlenum,
    Key::dotasknum,
    Key::plscrollsize,
    Key::plmw2xscroll,
    // The playback items, in table order.
    Key::playback_thread_priority,
    Key::audio_bits,
    Key::audio_mono,
    Key::audio_surround,
    Key::audio_dither,
    Key::replaygain,
    Key::replaygain_mode,
    Key::replaygain_source,
    Key::replaygain_preferred_only,
    Key::replaygain_non_rg_gain,
    Key::video_remove_fs_on_stop,
    Key::wav_do_header,
    Key::wav_convert,
    Key::wav_ext,
    Key::no_visseh,
    Key::playlist_custom_font,
    Key::custom_plfont,
    Key::no_registry,
    Key::proxy80,
    Key::proxy,
    Key::defext,
    Key::titlefmt,
    Key::visplugin_name,
    Key::dspplugin_name,
    Key::eq_data,
};
// Adding a key to the table without listing it above makes the two counts differ and stops the
// build. It is the counts that are compared, so when replacing or moving entries, see that each
// key still stands in the list once.
static_assert(std::size(kReadOrder) == kKeyCount, "the reader visits every key once");

// Written out by hand, unlike the state order below, which is computed from the table. The
// sequence agrees at present with the P rows of kRows, but it does not follow them: a new P row
// must be entered here too, at the place where it is to be written.
constexpr Key kPrefWriteOrder[] = {
    Key::defext,
    Key::titlefmt,
    Key::proxy80,
    Key::proxy,
    Key::visplugin_name,
    Key::dspplugin_name,
    Key::check_ft_startup,
    Key::visplugin_num,
    Key::pe_fontsize,
    Key::pe_direction,
    Key::visplugin_priority,
    Key::visplugin_autoexec,
    Key::dspplugin_num,
    Key::sticon,
    Key::splash,
    Key::taskbar,
    Key::dropaotfs,
    Key::ascb_new,
    Key::ttips,
    Key::riol,
    Key::minst,
    Key::whichicon,
    Key::whichicon2,
    Key::addtolist,
    Key::snap,
    Key::snaplen,
    Key::parent,
    Key::hilite,
    Key::disvis,
    Key::rofiob,
    Key::shownumsinpl,
    Key::keeponscreen,
    Key::eqdsize,
    Key::usecursors,
    Key::fixtitles,
    Key::priority,
    Key::shuffle_morph_rate,
    Key::useexttitles,
    Key::bifont,
    Key::dotitlenum,
    Key::dotasknum,
    Key::plscrollsize,
    Key::plmw2xscroll,
    Key::inet_mode,
    Key::ospb,
    Key::embedwnd_freesize,
    Key::no_visseh,
};

// Usable in constant expressions, which lets it both check the list above and give the array below
// its size.
constexpr std::size_t CountGroup(KeyGroup group) {
    std::size_t n = 0;
    for (const KeyRow &row : kRows)
        n += row.group == group ? 1 : 0;
    return n;
}
// Catches a P row that was added without an entry in the list, and a key moved to another group
// while still listed. Changing a row from P to S, for example, lowers the count by one and the
// build stops until the entry is taken out.
static_assert(std::size(kPrefWriteOrder) == CountGroup(KeyGroup::P));

// The state group is written in table order.
constexpr auto kStateWriteOrder = [] {
    // The size comes from the same group test that the loop applies, so the loop fills the array
    // exactly and n never passes its end. No slot is left holding a default key.
    std::array<Key, CountGroup(KeyGroup::S)> keys{};
    std::size_t n = 0;
    // Walking kRows from the top is what makes the result follow table order. A new S row is
    // included in the state order without any further edit.
    for (const KeyRow &row : kRows) {
        if (row.group == KeyGroup::S)
            keys[n++] = row.key;
    }
    // The array is a constant computed by the compiler, so there is no start-up work and no
    // dependence on the order in which other globals are initialised.
    return keys;
}();

// These names have no Key and no row, so FindKey does not find them and a walk over Rows() passes
// them by. Code that has to cover them must go through DirectTextKeys() as well.
constexpr std::string_view kDirectTextKeys[] = {
    "PluginDir", "DSPDir", "VISDir", "SkinDir", "LangDir", "langpack", "remove_genplug",
};


} // namespace

// A direct index, with no search and no range check: key must be one of the enumerators that have
// a row, not a number cast from outside. The reference is to the static table and stays valid for
// the whole run.
const KeyRow &Row(Key key) {
    return kRows[static_cast<std::size_t>(key)];
}

// Index i of this span is the row of Key(i), as asserted above.
std::span<const KeyRow> Rows() {
    return kRows;
}

// Turns a name from outside into a key, with letter case ignored, so "Volume" finds Key::volume.
// The table is ordered by enumerator and not by name, hence the scan from the top.
std::optional<Key> FindKey(std::string_view name) {
    for (const KeyRow &row : kRows) {
        if (EqualsNoCase(row.name, name))
            return row.key;
    }
    // An unknown name is an ordinary result and not an error; callers must test for it before
    // passing the key to Row().
    return std::nullopt;
}

// Covers the keys of every group, unlike the two write orders, which cover one group each.
std::span<const Key> ReadOrder() {
    return kReadOrder;
}
// Holds P keys only, so writing by this list leaves the state keys out.
std::span<const Key> PrefWriteOrder() {
    return kPrefWriteOrder;
}
// Holds S keys only. Even together with PrefWriteOrder() it does not reach utf8 and browserbrand,
// which a writer would have to treat separately.
std::span<const Key> StateWriteOrder() {
    return kStateWriteOrder;
}
// Yields bare names with no kind, size or default attached, because there is no KeyRow behind
// them.
std::span<const std::string_view> DirectTextKeys() {
    return kDirectTextKeys;
}

} // namespace velmor
