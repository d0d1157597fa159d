// The player's settings: one variable per key of the ini section `Velmor`, the single-key
// accessors on that section, and the bulk reader and writer that move every key at once.
#pragma once

#include "config/ConfigKeys.h"
#include "config/EqData.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

class ProfileFile;

// What the bulk reader and writer ask of the rest of the program. Every hook has a harmless
// default so tests and early callers can pass a plain ConfigHooks. Called on the caller's thread
// (the UI thread), from inside ReadAll/WriteAll.
class ConfigHooks {
public:
    virtual ~ConfigHooks() = default;
    // First step of ReadAll: register the skin package MIME type unless noRegistry is set
    // (the hook itself decides what noRegistry leaves alone).
    virtual void RegisterSkinMime(bool noRegistry) { (void)noRegistry; }
    // ReadAll with loadPlaylist: load the default playlist (m3u8, else m3u and convert it).
    virtual void LoadDefaultPlaylist() {}
    // ReadAll with loadPlaylist, after LoadDefaultPlaylist: make pos the current entry.
    virtual void SetPlaylistPosition(std::int32_t pos) { (void)pos; }
    // WriteAll: the current playlist position; nullopt keeps the stored `pilp`.
    virtual std::optional<std::int32_t> PlaylistPosition() { return std::nullopt; }
    // WriteAll with mode 1 or 2: save the default playlist files (m3u8 and m3u).
    virtual void SavePlaylists() {}
};

// Thread: the UI thread, except Int/SetInt, which any thread may call (the update check stores
// `newverchk3` from its own thread; the next WriteAll saves it).
// The ProfileFile and the hooks must outlive the store. Failures never throw: a missing file or
// key leaves the default, a failed write is reported by the return value.
class ConfigStore {
public:
    ConfigStore(ProfileFile &ini, ConfigHooks &hooks);
    ConfigStore(const ConfigStore &) = delete;
    ConfigStore &operator=(const ConfigStore &) = delete;

    // ---- single keys of section `Velmor` (any key name, not only the table's) ----

    // GetPrivateProfileInt rules; def when the key is missing.
    int GetInt(std::string_view key, int def);
    // ANSI text, at most size - 1 bytes. def is returned when the key is missing. With `utf8`
    // set the stored value is UTF-8 and is converted to ANSI (characters the code page lacks
    // become '?'); in an older file (`utf8` not set) the stored bytes are ANSI already.
    std::string GetString(std::string_view key, std::string_view def, std::size_t size);
    // Wide text, at most size - 1 characters (never half a surrogate pair). def is returned when
    // the key is missing. Stored bytes are UTF-8 with `utf8` set, else ANSI.
    std::u16string GetWideString(std::string_view key, std::u16string_view def, std::size_t size);
    bool PutInt(std::string_view key, int value);
    // Stores ANSI text as UTF-8.
    bool PutString(std::string_view key, std::string_view ansi);
    bool PutWideString(std::string_view key, std::u16string_view text);
    // The accessors' "null text": removes the key.
    bool DeleteKey(std::string_view key);

    // ---- bulk operations ----

    // The early read at start-up, before the instance probe: `utf8` and `minst` only.
    void ReadEarly();
    // Reads every key of the table into its variable (the current value is each key's
    // default), registers the skin MIME type first and loads the default playlist when asked.
    // Marks the file as UTF-8; a file of an older version has its text values re-encoded in the
    // same batch, so the file never claims UTF-8 over ANSI bytes.
    void ReadAll(bool loadPlaylist);
    // The playlist part of ReadAll(true) on its own: the default playlist, then `pilp` as its
    // current entry. The start reads the keys before its first paint and the list after it.
    void LoadDefaultPlaylist();
    // mode 0: preference and state keys; 1: playlists and state keys; 2: playlists and both.
    // Other modes write nothing and return false. The ini part is one batch: after a crash the
    // file holds the old or the new values, never a mixture. False when the batch failed.
    bool WriteAll(int mode);
    // Message code 3011: the mode comes from wParam; values above 2 are ignored (false).
    bool WriteAllFromCode(std::uint32_t wParam);

    // paths.ini set the working directory: keep it, and let ReadAll leave `cwd` alone.
    void PresetCwd(std::u16string_view cwd);

    // ---- typed values ----

    // Integer kinds as stored: 8-bit keys within their width, bool items 0/1, the float item
    // in thousandths. Text keys give 0.
    std::int32_t Int(Key key) const;
    // Applies the key's width: U8 keeps the low 8 bits unsigned, I8 the low 8 bits signed; bool
    // items are normalised to 0/1. Ignored for text keys.
    void SetInt(Key key, std::int32_t value);
    // String keys (ANSI); empty for other kinds.
    const std::string &Str(Key key) const;
    // Cut to the key's buffer (size - 1 bytes).
    void SetStr(Key key, std::string_view ansi);
    // WideString keys; empty for other kinds.
    const std::u16string &Wide(Key key) const;
    // Cut to the key's buffer (size - 1 characters).
    void SetWide(Key key, std::u16string_view text);
    // Float items in their unit (dB for `replaygain_non_rg_gain`); 0 for other kinds.
    double Float(Key key) const;
    // Rounded to the nearest thousandth, which is what the file keeps.
    void SetFloat(Key key, double value);

    const EqBands &Eq() const { return eq_; }
    void SetEq(const EqBands &bands) { eq_ = bands; }

    // `prefs_last_page`: the page is the low byte, the sub-page the next bits.
    int PrefsPage() const { return Int(Key::prefs_last_page); }
    int PrefsSubPage() const { return prefsSubPage_; }
    void SetPrefsPage(int page, int subPage);

    bool Utf8() const { return Int(Key::utf8) != 0; }

private:
    void ReadKey(Key key);
    void WriteKey(Key key);
    void UpgradeAnsiTexts();
    std::string EncodeWide(std::u16string_view text) const;
    std::u16string DecodeWide(std::string_view raw) const;

    ProfileFile &ini_;
    ConfigHooks &hooks_;
    std::array<std::atomic<std::int32_t>, kKeyCount> ints_{};
    std::array<std::string, kKeyCount> strs_;
    std::array<std::u16string, kKeyCount> wides_;
    EqBands eq_ = kDefaultEqBands;
    int prefsSubPage_ = 0;
    bool cwdPreset_ = false;
};

} // namespace velmor
