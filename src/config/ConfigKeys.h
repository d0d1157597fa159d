// The keys of the player's own ini section: name, storage width, default and write group of
// each, as one table, plus the orders in which the bulk reader and writer visit them.
#pragma once

#include "base/Product.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmor {

// The section that holds every key below ("velmor" names the same section).
inline constexpr std::string_view kConfigSection = kIniSection;

// Keys outside the table, written and read at the moment they are needed: a plug-in library to
// delete at the next start (an uninstall its module declined).
inline constexpr std::string_view kRemovePluginKey = "remove_genplug";

// One enumerator per key, named like the key, in table order.
enum class Key : std::uint16_t {
    utf8,
    defext,
    titlefmt,
    proxy80,
    proxy,
    visplugin_name,
    dspplugin_name,
    check_ft_startup,
    visplugin_num,
    pe_fontsize,
    pe_direction,
    visplugin_priority,
    visplugin_autoexec,
    dspplugin_num,
    sticon,
    splash,
    taskbar,
    dropaotfs,
    ascb_new,
    ttips,
    riol,
    minst,
    whichicon,
    whichicon2,
    addtolist,
    snap,
    snaplen,
    parent,
    hilite,
    disvis,
    rofiob,
    shownumsinpl,
    keeponscreen,
    eqdsize,
    usecursors,
    fixtitles,
    priority,
    shuffle_morph_rate,
    useexttitles,
    bifont,
    dotitlenum,
    dotasknum,
    plscrollsize,
    plmw2xscroll,
    inet_mode,
    ospb,
    embedwnd_freesize,
    no_visseh,
    newverchk,
    newverchk2,
    newverchk3,
    prefs_last_page,
    autoload_eq,
    playlist_recyclebin,
    use_eq,
    eq_ws,
    wx,
    wy,
    minimized,
    aot,
    shuffle,
    repeat,
    volume,
    pan,
    easymove,
    dsize,
    timeleftmode,
    autoscrollname,
    sa,
    safire,
    saref,
    safalloff,
    sa_peaks,
    sa_peak_falloff,
    eq_wx,
    eq_wy,
    eq_open,
    mw_open,
    pe_wx,
    pe_wy,
    pe_open,
    pe_width,
    pe_height,
    pe_height_ws,
    video_wx,
    video_wy,
    video_open,
    video_width,
    video_height,
    video_ratio1,
    video_ratio2,
    video_useratio,
    windowshade,
    preamp,
    pilp,
    randskin,
    cwd,
    skin,
    outname,
    pladv,
    eq_data,
    video_vsync,
    video_aspectadj,
    video_overlays,
    video_gdiplus,
    video_ddraw,
    video_updsize,
    video_autoopen,
    video_autoclose,
    video_noss,
    video_osd,
    video_yv12,
    video_stopclose,
    video_auto_fs,
    playback_thread_priority,
    audio_bits,
    audio_mono,
    audio_surround,
    audio_dither,
    replaygain,
    replaygain_mode,
    replaygain_source,
    replaygain_preferred_only,
    replaygain_non_rg_gain,
    video_remove_fs_on_stop,
    wav_do_header,
    wav_convert,
    wav_ext,
    playlist_custom_font,
    custom_plfont,
    no_registry,
    browserbrand,
};

inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::browserbrand) + 1;

// How a key is stored in memory. Integers read into 8-bit variables keep only the low 8 bits.
enum class KeyKind : std::uint8_t {
    U8,         // unsigned 8 bits
    I8,         // signed 8 bits
    I32,        // signed 32 bits
    String,     // ANSI text; size is the buffer in bytes (text is at most size - 1 bytes)
    WideString, // UTF-16 text; size is the buffer in characters (at most size - 1)
    BoolItem,   // configuration-group bool, normalised to 0/1
    IntItem,    // configuration-group int, 32 bits
    FloatItem,  // configuration-group float, kept and stored as integer thousandths
    EqData,     // the ten equalizer bands as "%d,%d,..." text
};

// When the bulk writer stores a key.
enum class KeyGroup : std::uint8_t {
    Always, // written by every read and write (utf8)
    P,      // preference group: written unless the write mode is 1
    S,      // state group: written by every bulk write
    R,      // read only
};

struct KeyRow {
    Key key;
    std::string_view name;
    KeyKind kind;
    std::uint16_t size;      // String: bytes, WideString: characters, EqData: raw bytes; else 0
    std::int32_t intDefault; // integer kinds (FloatItem: thousandths)
    std::string_view textDefault; // text kinds (ASCII, so it serves wide keys too)
    KeyGroup group;
};

// The row of a key; every key has exactly one.
const KeyRow &Row(Key key);
// All rows in table order; Rows()[i].key == Key(i).
std::span<const KeyRow> Rows();
// The key of that ini name (case-insensitive, as the profile functions compare).
std::optional<Key> FindKey(std::string_view name);

// The bulk reader's order (every key once; `utf8` first, `eq_data` last).
std::span<const Key> ReadOrder();
// The preference group in the order the bulk writer stores it.
std::span<const Key> PrefWriteOrder();
// The state group in table order, from `newverchk` to `no_registry`.
std::span<const Key> StateWriteOrder();

// Text keys of the section that other parts of the program read and write directly (not in the
// bulk reader). The upgrade of an older ANSI file re-encodes them with the table's text keys.
std::span<const std::string_view> DirectTextKeys();

constexpr bool IsTextKind(KeyKind kind) {
    return kind == KeyKind::String || kind == KeyKind::WideString || kind == KeyKind::EqData;
}

} // namespace velmor
