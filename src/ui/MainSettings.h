// The settings the main window reads, with the ini names they are stored under. The
// configuration store owns keys and storage; the window keeps this copy, is handed a new one
// when a setting changes elsewhere, and reports the settings it changes itself.
#pragma once

#include <optional>
#include <string_view>

namespace velmor::ui {

struct MainSettings {
    int windowshade = 0;
    int dsize = 0;
    int easymove = 1;
    int aot = 0;
    int timeleftmode = 0;
    int autoscrollname = 1; // bit 0: scroll the song title
    int ascb_new = 1;       // clutter bar always visible
    int ttips = 1;
    int usecursors = 1;
    int hilite = 1;
    int bifont = 0; // 1: the song title in the bitmap font
    int dotitlenum = 1;
    int sa = 1; // 0 off, 1 analyser, 2 oscilloscope
    int safire = 4;
    int saref = 2;
    int safalloff = 2;
    int sa_peaks = 1;
    int sa_peak_falloff = 1;
    int shuffle = 0;
    int repeat = 0;
    int mw_open = 1;
    int pladv = 1;
    int eq_open = 1;
    int pe_open = 1;
};

enum class MainSetting : int {
    windowshade,
    dsize,
    easymove,
    aot,
    timeleftmode,
    autoscrollname,
    ascb_new,
    ttips,
    usecursors,
    hilite,
    bifont,
    dotitlenum,
    sa,
    safire,
    saref,
    safalloff,
    sa_peaks,
    sa_peak_falloff,
    shuffle,
    repeat,
    mw_open,
    pladv,
    eq_open,
    pe_open,
};

struct MainSettingRow {
    MainSetting setting;
    std::string_view name; // the ini key
    int MainSettings::*field;
};

// One row per setting, in enumerator order.
inline constexpr MainSettingRow kMainSettingRows[] = {
    {MainSetting::windowshade, "windowshade", &MainSettings::windowshade},
    {MainSetting::dsize, "dsize", &MainSettings::dsize},
    {MainSetting::easymove, "easymove", &MainSettings::easymove},
    {MainSetting::aot, "aot", &MainSettings::aot},
    {MainSetting::timeleftmode, "timeleftmode", &MainSettings::timeleftmode},
    {MainSetting::autoscrollname, "autoscrollname", &MainSettings::autoscrollname},
    {MainSetting::ascb_new, "ascb_new", &MainSettings::ascb_new},
    {MainSetting::ttips, "ttips", &MainSettings::ttips},
    {MainSetting::usecursors, "usecursors", &MainSettings::usecursors},
    {MainSetting::hilite, "hilite", &MainSettings::hilite},
    {MainSetting::bifont, "bifont", &MainSettings::bifont},
    {MainSetting::dotitlenum, "dotitlenum", &MainSettings::dotitlenum},
    {MainSetting::sa, "sa", &MainSettings::sa},
    {MainSetting::safire, "safire", &MainSettings::safire},
    {MainSetting::saref, "saref", &MainSettings::saref},
    {MainSetting::safalloff, "safalloff", &MainSettings::safalloff},
    {MainSetting::sa_peaks, "sa_peaks", &MainSettings::sa_peaks},
    {MainSetting::sa_peak_falloff, "sa_peak_falloff", &MainSettings::sa_peak_falloff},
    {MainSetting::shuffle, "shuffle", &MainSettings::shuffle},
    {MainSetting::repeat, "repeat", &MainSettings::repeat},
    {MainSetting::mw_open, "mw_open", &MainSettings::mw_open},
    {MainSetting::pladv, "pladv", &MainSettings::pladv},
    {MainSetting::eq_open, "eq_open", &MainSettings::eq_open},
    {MainSetting::pe_open, "pe_open", &MainSettings::pe_open},
};

[[nodiscard]] constexpr const MainSettingRow &RowOf(MainSetting setting) {
    return kMainSettingRows[static_cast<int>(setting)];
}
[[nodiscard]] constexpr int Get(const MainSettings &settings, MainSetting setting) {
    return settings.*RowOf(setting).field;
}
constexpr void Set(MainSettings &settings, MainSetting setting, int value) {
    settings.*RowOf(setting).field = value;
}
[[nodiscard]] std::optional<MainSetting> FindMainSetting(std::string_view name);

} // namespace velmor::ui
