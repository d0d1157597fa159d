// The settings variables, their single-key accessors and the bulk reader and writer.
#include "config/ConfigStore.h"

#include "base/Text.h"
#include "platform/CodePage.h"
#include "platform/ProfileFile.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmor {
namespace {

// The profile functions hand out at most this many bytes of a value (2047 and the terminator).
constexpr std::size_t kRawValueBuffer = 2048;

// The size includes the terminator, so size 4 keeps "abc" of "abcdef", while sizes 0 and 1 both
// give empty text.
std::string CutBytes(std::string_view text, std::size_t size) {
    const std::size_t room = size == 0 ? 0 : size - 1;
    return std::string(text.substr(0, room));
}

std::u16string CutChars(std::u16string_view text, std::size_t size) {
    const std::size_t room = size == 0 ? 0 : size - 1;
    if (text.size() <= room)
        return std::u16string(text);
    // With size 4, room is 3; if the third unit is a leading surrogate, keep drops to 2 and the
    // whole pair is left out.
    std::size_t keep = room;
    // Never end on the first half of a surrogate pair.
    if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
        --keep;
    return std::u16string(text.substr(0, keep));
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        // Plain char may be signed, in which case bytes from 0x80 up would be negative and pass as
        // ASCII without the cast.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Narrowing wraps rather than clamps: 300 becomes 44 for U8, and 200 becomes -56 for I8. Both
// SetInt and the constructor go through here, so a stored integer is never outside its kind's
// range.
std::int32_t ApplyWidth(KeyKind kind, std::int32_t value) {
    switch (kind) {
    case KeyKind::U8:
        return static_cast<std::int32_t>(static_cast<std::uint8_t>(value & 0xFF));
    case KeyKind::I8:
        return static_cast<std::int32_t>(static_cast<std::int8_t>(value & 0xFF));
    case KeyKind::BoolItem:
        return value != 0 ? 1 : 0;
    case KeyKind::I32:
    case KeyKind::IntItem:
    case KeyKind::FloatItem:
        return value;
    case KeyKind::String:
    case KeyKind::WideString:
    case KeyKind::EqData:
        return 0;
    }
    return 0;
}

// Str and Wide return references, so their empty answer for a key of another kind needs an object
// that outlives the call.
const std::string kNoString;
const std::u16string kNoWide;

} // namespace

// Gives each key its table default before the first read. ReadKey passes the current values as
// fallbacks, so a key missing from the file ends up with the default set here.
ConfigStore::ConfigStore(ProfileFile &ini, ConfigHooks &hooks) : ini_(ini), hooks_(hooks) {
    for (const KeyRow &row : Rows()) {
        const auto i = static_cast<std::size_t>(row.key);
        switch (row.kind) {
        case KeyKind::String:
            strs_[i] = std::string(row.textDefault);
            break;
        case KeyKind::WideString:
            // Widening char by char is correct only because table defaults are ASCII.
            wides_[i] = std::u16string(row.textDefault.begin(), row.textDefault.end());
            break;
        case KeyKind::EqData:
            ParseEqData(row.textDefault, eq_);
            break;
        case KeyKind::U8:
        case KeyKind::I8:
        case KeyKind::I32:
        case KeyKind::BoolItem:
        case KeyKind::IntItem:
        case KeyKind::FloatItem:
            // Relaxed order is enough because each integer stands alone; no other data is
            // published through it.
            ints_[i].store(ApplyWidth(row.kind, row.intDefault), std::memory_order_relaxed);
            break;
        }
    }
}

// ---- single keys ----

int ConfigStore::GetInt(std::string_view key, int def) {
    return ini_.ReadInt(kConfigSection, key, def);
}

std::string ConfigStore::GetString(std::string_view key, std::string_view def, std::size_t size) {
    const auto raw = ini_.Read(kConfigSection, key, kRawValueBuffer);
    if (!raw)
        return CutBytes(def, size);
    // An older file holds ANSI already; decoding it as UTF-8 would turn it into '?'.
    if (!Utf8())
        return CutBytes(*raw, size);
    // The cut comes after the conversion because size counts ANSI bytes, and a character may take
    // more bytes in UTF-8 than in the code page.
    return CutBytes(WideToAnsi(Utf8ToUtf16(*raw)), size);
}

std::u16string ConfigStore::GetWideString(std::string_view key, std::u16string_view def,
                                          std::size_t size) {
    const auto raw = ini_.Read(kConfigSection, key, kRawValueBuffer);
    if (!raw)
        return CutChars(def, size);
    return CutChars(DecodeWide(*raw), size);
}

bool ConfigStore::PutInt(std::string_view key, int value) {
    return ini_.Write(kConfigSection, key, std::to_string(value).c_str());
}

bool ConfigStore::PutString(std::string_view key, std::string_view ansi) {
    return ini_.Write(kConfigSection, key, Utf16ToUtf8(AnsiToWide(ansi)).c_str());
}

bool ConfigStore::PutWideString(std::string_view key, std::u16string_view text) {
    return ini_.Write(kConfigSection, key, Utf16ToUtf8(text).c_str());
}

bool ConfigStore::DeleteKey(std::string_view key) {
    return ini_.Write(kConfigSection, key, nullptr);
}

std::string ConfigStore::EncodeWide(std::u16string_view text) const {
    return Utf8() ? Utf16ToUtf8(text) : WideToAnsi(text);
}

// The result depends on the current `utf8` value, so that key must be read before any wide text.
std::u16string ConfigStore::DecodeWide(std::string_view raw) const {
    return Utf8() ? Utf8ToUtf16(raw) : AnsiToWide(raw);
}

// ---- bulk operations ----

void ConfigStore::ReadEarly() {
    // A file without the key predates UTF-8 values, whatever the variable's initial value says.
    SetInt(Key::utf8, GetInt(Row(Key::utf8).name, 0));
    SetInt(Key::minst, GetInt(Row(Key::minst).name, Int(Key::minst)));
}

// Falls back to the value already in memory, so reading again leaves variables alone where the
// file has no key. The exception is `utf8`, which falls back to 0.
void ConfigStore::ReadKey(Key key) {
    const KeyRow &row = Row(key);
    const auto i = static_cast<std::size_t>(key);
    switch (row.kind) {
    case KeyKind::U8:
    case KeyKind::I8:
    case KeyKind::I32:
    case KeyKind::BoolItem:
    case KeyKind::IntItem:
    case KeyKind::FloatItem:
        break;
    case KeyKind::String:
        strs_[i] = GetString(row.name, strs_[i], row.size);
        return;
    case KeyKind::WideString:
        wides_[i] = GetWideString(row.name, wides_[i], row.size);
        return;
    case KeyKind::EqData:
        // ParseEqData overwrites just the bands it finds, so a missing key or a short list leaves
        // the remaining bands as they were.
        if (const auto raw = ini_.Read(kConfigSection, row.name, row.size))
            ParseEqData(*raw, eq_);
        return;
    }
    if (key == Key::utf8) {
        SetInt(key, GetInt(row.name, 0));
        return;
    }
    // One stored number carries both parts: page 5 with sub-page 2 is 5 + 2 * 256 = 517, which
    // splits back into 517 & 0xFF = 5 and 517 >> 8 = 2. The unsigned cast makes the shift bring in
    // zero bits even for a negative stored number.
    if (key == Key::prefs_last_page) {
        const auto combined =
            static_cast<std::uint32_t>(GetInt(row.name, PrefsPage() + PrefsSubPage() * 256));
        SetPrefsPage(static_cast<int>(combined & 0xFF), static_cast<int>(combined >> 8));
        return;
    }
    SetInt(key, GetInt(row.name, Int(key)));
}

void ConfigStore::ReadAll(bool loadPlaylist) {
    {
        // Every key from one reading of the file rather than one system call per key.
        const ReadPass pass(ini_);
        // Read ahead of the loop because the hook on the next line needs the value.
        SetInt(Key::no_registry, GetInt(Row(Key::no_registry).name, Int(Key::no_registry)));
        hooks_.RegisterSkinMime(Int(Key::no_registry) != 0);
        // The order starts with `utf8`, since the text keys after it are decoded according to that
        // value.
        for (const Key key : ReadOrder()) {
            if (key == Key::cwd && cwdPreset_)
                continue;
            ReadKey(key);
        }
    }
    if (Str(Key::playlist_custom_font).empty())
        SetStr(Key::playlist_custom_font, "Arial");

    // At this point Utf8() still tells how the file was stored. Setting the variable to 1 must
    // therefore wait until after this test, or an ANSI file would never be upgraded.
    if (Utf8()) {
        (void)PutInt(Row(Key::utf8).name, 1);
    } else {
        UpgradeAnsiTexts();
    }
    SetInt(Key::utf8, 1);

    if (loadPlaylist)
        LoadDefaultPlaylist();
}

void ConfigStore::LoadDefaultPlaylist() {
    hooks_.LoadDefaultPlaylist();
    // The position refers to an entry of the list, so the list has to be loaded first, and `pilp`
    // must already have been read.
    hooks_.SetPlaylistPosition(Int(Key::pilp));
}

// Marking the file UTF-8 while its texts are still ANSI would garble them at the next start if
// the player never reached a bulk write; so the texts change encoding in the same batch.
void ConfigStore::UpgradeAnsiTexts() {
    ini_.BeginBatch();
    const auto upgrade = [this](std::string_view name) {
        // Takes the raw bytes instead of going through GetString, which would convert or cut them.
        // Pure ASCII values are skipped because their bytes are the same in both encodings.
        const auto raw = ini_.Read(kConfigSection, name, kRawValueBuffer);
        if (raw && !IsAscii(*raw))
            (void)ini_.Write(kConfigSection, name, Utf16ToUtf8(AnsiToWide(*raw)).c_str());
    };
    // EqData is left out: its text is digits and commas, which need no conversion.
    for (const KeyRow &row : Rows()) {
        if (row.kind == KeyKind::String || row.kind == KeyKind::WideString)
            upgrade(row.name);
    }
    for (const std::string_view name : DirectTextKeys())
        upgrade(name);
    (void)ini_.Write(kConfigSection, Row(Key::utf8).name, "1");
    (void)ini_.CommitBatch();
}

// Results of the single writes are dropped here; WriteAll reports the outcome of the whole batch
// from CommitBatch.
void ConfigStore::WriteKey(Key key) {
    const KeyRow &row = Row(key);
    switch (row.kind) {
    case KeyKind::U8:
    case KeyKind::I8:
    case KeyKind::I32:
    case KeyKind::BoolItem:
    case KeyKind::IntItem:
    case KeyKind::FloatItem:
        // Page 5 with sub-page 2 is stored as 517. The sub-page in memory is then 0, so another
        // write without a new SetPrefsPage stores 5.
        if (key == Key::prefs_last_page) {
            (void)PutInt(row.name, PrefsSubPage() * 256 + PrefsPage());
            // Only the page survives the write; the sub-page is asked for anew.
            SetPrefsPage(PrefsPage(), 0);
            return;
        }
        (void)PutInt(row.name, Int(key));
        return;
    case KeyKind::String:
        (void)PutString(row.name, Str(key));
        return;
    case KeyKind::WideString:
        (void)PutWideString(row.name, Wide(key));
        return;
    case KeyKind::EqData:
        (void)ini_.Write(kConfigSection, row.name, FormatEqData(eq_).c_str());
        return;
    }
}

bool ConfigStore::WriteAll(int mode) {
    // Checked before any hook runs, so a bad mode saves no playlist and changes no variable.
    if (mode < 0 || mode > 2)
        return false;
    if (const auto pos = hooks_.PlaylistPosition())
        SetInt(Key::pilp, *pos);
    if (mode != 0)
        hooks_.SavePlaylists();

    ini_.BeginBatch();
    // The text writers below produce UTF-8 whatever the variable says, so variable and file marker
    // are set together in the same batch as the texts.
    SetInt(Key::utf8, 1);
    (void)PutInt(Row(Key::utf8).name, 1);
    if (mode != 1) {
        for (const Key key : PrefWriteOrder())
            WriteKey(key);
    }
    for (const Key key : StateWriteOrder())
        WriteKey(key);
    return ini_.CommitBatch();
}

bool ConfigStore::WriteAllFromCode(std::uint32_t wParam) {
    // Compared while still unsigned; a huge value such as 0xFFFFFFFF is refused here instead of
    // turning into a negative mode.
    if (wParam > 2)
        return false;
    return WriteAll(static_cast<int>(wParam));
}

// Has effect on the bulk read only if called before ReadAll, which then skips the key. The flag is
// never cleared, so later reads skip it too.
void ConfigStore::PresetCwd(std::u16string_view cwd) {
    SetWide(Key::cwd, cwd);
    cwdPreset_ = true;
}

// ---- typed values ----

std::int32_t ConfigStore::Int(Key key) const {
    // Text keys have a slot here as well, which stays 0 because neither the constructor nor SetInt
    // writes to it.
    return ints_[static_cast<std::size_t>(key)].load(std::memory_order_relaxed);
}

void ConfigStore::SetInt(Key key, std::int32_t value) {
    const KeyKind kind = Row(key).kind;
    if (IsTextKind(kind))
        return;
    ints_[static_cast<std::size_t>(key)].store(ApplyWidth(kind, value), std::memory_order_relaxed);
}

// The reference points into the store, so its text changes with the next SetStr or read of that
// key; copy it to keep the old value.
const std::string &ConfigStore::Str(Key key) const {
    return Row(key).kind == KeyKind::String ? strs_[static_cast<std::size_t>(key)] : kNoString;
}

void ConfigStore::SetStr(Key key, std::string_view ansi) {
    const KeyRow &row = Row(key);
    if (row.kind == KeyKind::String)
        strs_[static_cast<std::size_t>(key)] = CutBytes(ansi, row.size);
}

const std::u16string &ConfigStore::Wide(Key key) const {
    return Row(key).kind == KeyKind::WideString ? wides_[static_cast<std::size_t>(key)] : kNoWide;
}

void ConfigStore::SetWide(Key key, std::u16string_view text) {
    const KeyRow &row = Row(key);
    if (row.kind == KeyKind::WideString)
        wides_[static_cast<std::size_t>(key)] = CutChars(text, row.size);
}

double ConfigStore::Float(Key key) const {
    if (Row(key).kind != KeyKind::FloatItem)
        return 0.0;
    // Division is exact to the nearest double; multiplying by 0.001 is not.
    return Int(key) / 1000.0;
}

void ConfigStore::SetFloat(Key key, double value) {
    // NaN is refused up front because it compares false with both limits, would slip through the
    // clamp, and has no defined conversion to an integer.
    if (Row(key).kind != KeyKind::FloatItem || std::isnan(value))
        return;
    const double thousandths = std::round(value * 1000.0);
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    // Clamped while still a double, since converting an out-of-range double to an integer is
    // undefined. For example, 1.2346 becomes 1235 thousandths, and infinity becomes the largest
    // 32-bit value.
    const double clamped = thousandths < kMin ? kMin : (thousandths > kMax ? kMax : thousandths);
    SetInt(key, static_cast<std::int32_t>(clamped));
}

// The key's integer holds the page alone, reduced to its low byte (261 becomes 5). The sub-page
// lives in its own member, and the two are joined only when read from or written to the file.
void ConfigStore::SetPrefsPage(int page, int subPage) {
    SetInt(Key::prefs_last_page, page & 0xFF);
    prefsSubPage_ = subPage;
}

} // namespace velmor
