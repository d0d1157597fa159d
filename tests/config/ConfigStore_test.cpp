// ConfigStore over an ini file in memory: widths, encodings, the upgrade of older files, the
// bulk reader's side effects and the bulk writer's key sets and order.
#include "config/ConfigStore.h"

#include "../platform/MemoryFileSystem.h"
#include "platform/IniDocument.h"
#include "platform/IniProfileFile.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace velmor {
namespace {

// Drives ConfigStore through whole read and write cycles and judges it by three things: the values
// in memory, the text left in the ini file and the hooks it called. The file lives in a memory
// file system, so a test can set exact bytes, count the writes and make them fail. A typical test
// puts a file, calls ReadAll, perhaps changes a value, calls WriteAll with a mode and parses the
// file again. Where a later start is meant, a second store is built over the same file, so nothing
// can leak through memory.
const std::u16string kIni = u"C:\\Velmor\\Velmor.ini";

// Logs the calls that have an effect outside the store, in order, so one comparison checks both
// which hooks ran and their sequence. PlaylistPosition is a plain question and leaves no entry.
class RecordingHooks final : public ConfigHooks {
public:
    std::vector<std::string> calls;
    // Left empty, the hook reports no current position, and the store then saves the one it read
    // from the file.
    std::optional<std::int32_t> position;

    void RegisterSkinMime(bool noRegistry) override {
        calls.push_back(noRegistry ? "mime(noreg)" : "mime");
    }
    void LoadDefaultPlaylist() override { calls.push_back("load"); }
    void SetPlaylistPosition(std::int32_t pos) override {
        calls.push_back("pos " + std::to_string(pos));
    }
    std::optional<std::int32_t> PlaylistPosition() override { return position; }
    void SavePlaylists() override { calls.push_back("save"); }
};

// The members depend on each other in declaration order: ini refers to fs, and store to ini and
// hooks. Moving store up would hand it objects not yet built.
class ConfigStoreTest : public ::testing::Test {
protected:
    void File(std::string_view text) { fs.Put(kIni, text); }
    // Parses the file anew on each call, so a check sees what was really stored and not what the
    // store believes.
    IniDocument Doc() const { return IniDocument::Parse(fs.Text(kIni)); }
    std::optional<std::string> Stored(std::string_view key) const {
        return Doc().Get("Velmor", key);
    }

    testing::MemoryFileSystem fs;
    IniProfileFile ini{fs, kIni};
    RecordingHooks hooks;
    ConfigStore store{ini, hooks};
};

std::vector<std::string> Names(std::span<const Key> keys) {
    std::vector<std::string> names;
    for (const Key key : keys)
        names.emplace_back(Row(key).name);
    return names;
}

// No File call comes first, so every value here is a default. ReadAll still runs the MIME hook and
// leaves a file behind, which marks the encoding for the next start.
TEST_F(ConfigStoreTest, MissingFileGivesTheDefaults) {
    store.ReadAll(false);
    EXPECT_EQ(store.Int(Key::volume), 200);
    EXPECT_EQ(store.Int(Key::wy), 29);
    EXPECT_EQ(store.Int(Key::video_ddraw), 1);
    EXPECT_EQ(store.Str(Key::outname), "out_mixer.dll");
    EXPECT_EQ(store.Str(Key::playlist_custom_font), "Arial");
    EXPECT_EQ(store.Wide(Key::titlefmt), u"[%artist% - ]$if2(%title%,$filepart(%filename%))");
    EXPECT_EQ(store.Wide(Key::skin), u"");
    EXPECT_EQ(store.Eq(), kDefaultEqBands);
    EXPECT_DOUBLE_EQ(store.Float(Key::replaygain_non_rg_gain), -6.0);
    EXPECT_TRUE(store.Utf8());
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"mime"});
    // The reader creates the file with the encoding mark and nothing else.
    EXPECT_EQ(fs.Text(kIni), "[Velmor]\r\nutf8=1\r\n");
}

struct ValueCase {
    Key key;
    std::string_view stored;
    std::int32_t value;       // in memory after reading
    std::string_view written; // stored by the next bulk write
};

// The narrow kinds wrap instead of clamping: 300 - 256 = 44 for an unsigned byte, and 200 - 256 =
// -56 for a signed one. The written column shows that the wrapped number, not the original text,
// goes back to the file.
constexpr ValueCase kValueCases[] = {
    {Key::volume, "300", 44, "44"}, // u8 keeps the low 8 bits
    {Key::volume, "-1", 255, "255"},
    {Key::pan, "-20", -20, "-20"}, // i8 keeps its sign
    {Key::check_ft_startup, "200", -56, "-56"},
    {Key::snaplen, "0", 0, "0"},
    {Key::wx, "-5000", -5000, "-5000"},
    {Key::wx, "abc", 0, "0"}, // not a number
    {Key::newverchk3, "1700000000", 1700000000, "1700000000"},
    {Key::video_ddraw, "0", 0, "0"},
    {Key::video_vsync, "7", 1, "1"}, // bool items are normalised
    {Key::audio_mono, "-1", 1, "1"},
    {Key::audio_bits, "24", 24, "24"}, // int items are not
    {Key::replaygain_non_rg_gain, "-6500", -6500, "-6500"},
    {Key::replaygain_non_rg_gain, "1234", 1234, "1234"},
};

TEST_F(ConfigStoreTest, IntegerKeysKeepTheirWidthThroughReadAndWrite) {
    for (const ValueCase &c : kValueCases) {
        const std::string name(Row(c.key).name);
        File("[Velmor]\r\nutf8=1\r\n" + name + "=" + std::string(c.stored) + "\r\n");
        // A new store for each case keeps one case's values out of the next, as several cases use
        // the same key.
        ConfigStore fresh(ini, hooks);
        fresh.ReadAll(false);
        EXPECT_EQ(fresh.Int(c.key), c.value) << name << "=" << c.stored;
        // Mode 0 writes both the preference and the state keys, so cases from either group find
        // their value in the file.
        ASSERT_TRUE(fresh.WriteAll(0));
        EXPECT_EQ(Stored(name), c.written) << name << "=" << c.stored;
    }
}

TEST_F(ConfigStoreTest, FloatItemRoundTripsWithoutDrift) {
    File("[Velmor]\r\nreplaygain_non_rg_gain=-6500\r\n");
    store.ReadAll(false);
    EXPECT_DOUBLE_EQ(store.Float(Key::replaygain_non_rg_gain), -6.5);
    // A value that has no exact binary form must not come back one thousandth short.
    for (const double db : {1.005, -1.001, -6.3, 0.001, -12.345}) {
        // In binary, 1.005 * 1000 comes out just under 1005, and cutting off the fraction would
        // store 1004. The store has to round to the nearest thousandth, as lround does in the
        // check below.
        store.SetFloat(Key::replaygain_non_rg_gain, db);
        ASSERT_TRUE(store.WriteAll(1));
        EXPECT_EQ(Stored("replaygain_non_rg_gain"), std::to_string(std::lround(db * 1000)));
        ConfigStore again(ini, hooks);
        again.ReadAll(false);
        EXPECT_DOUBLE_EQ(again.Float(Key::replaygain_non_rg_gain), db);
    }
}

TEST_F(ConfigStoreTest, PrefsPageSplitsAndIsWrittenBackWhole) {
    File("[Velmor]\r\nprefs_last_page=515\r\n");
    store.ReadAll(false);
    // One number carries both parts: 515 = 2 * 256 + 3, so the low byte gives page 3 and the next
    // one sub-page 2.
    EXPECT_EQ(store.PrefsPage(), 3);
    EXPECT_EQ(store.PrefsSubPage(), 2);
    ASSERT_TRUE(store.WriteAll(1));
    EXPECT_EQ(Stored("prefs_last_page"), "515");
    // After the write only the page is remembered.
    EXPECT_EQ(store.PrefsPage(), 3);
    EXPECT_EQ(store.PrefsSubPage(), 0);
    // The first write dropped the sub-page from memory, so saving again without a new choice
    // stores 3 and no longer 515.
    ASSERT_TRUE(store.WriteAll(1));
    EXPECT_EQ(Stored("prefs_last_page"), "3");
}

TEST_F(ConfigStoreTest, EqDataChangesOnlyTheBandsItReaches) {
    File("[Velmor]\r\neq_data=63,0,x,12\r\n");
    store.ReadAll(false);
    // Reading stops at the x: the first two bands are taken, and the 12 after it does not reach
    // the fourth band, which stays at 31.
    EXPECT_EQ(store.Eq(), (EqBands{63, 0, 31, 31, 31, 31, 31, 31, 31, 31}));
    ASSERT_TRUE(store.WriteAll(1));
    EXPECT_EQ(Stored("eq_data"), "63,0,31,31,31,31,31,31,31,31");

    File("[Velmor]\r\neq_data=100,-5\r\n");
    ConfigStore again(ini, hooks);
    again.ReadAll(false);
    // A value above the range is capped, 100 to 63, but a negative one is not raised to 0: its
    // band stays at 31.
    EXPECT_EQ(again.Eq(), (EqBands{63, 31, 31, 31, 31, 31, 31, 31, 31, 31}));
}

TEST_F(ConfigStoreTest, OlderAnsiFileIsReadOnceAndUpgradedToUtf8) {
    // "Скин" and "Виз.dll" in Windows-1251, no `utf8` key.
    File("[Velmor]\r\n"
         "skin=\xD1\xEA\xE8\xED\r\n"
         "visplugin_name=\xC2\xE8\xE7.dll\r\n"
         "SkinDir=D:\\\xD1\xEA\xE8\xED\xFB\r\n"
         "defext=ogg\r\n");
    store.ReadAll(false);
    EXPECT_EQ(store.Wide(Key::skin), u"\u0421\u043A\u0438\u043D");
    // In memory a narrow string keeps its ANSI bytes even after the upgrade; just the file's copy
    // becomes UTF-8. Comparing this value with the stored text byte by byte would therefore fail
    // for Cyrillic.
    EXPECT_EQ(store.Str(Key::visplugin_name), "\xC2\xE8\xE7.dll");
    EXPECT_EQ(store.Str(Key::defext), "ogg");
    EXPECT_TRUE(store.Utf8());

    // The file says UTF-8 only together with UTF-8 texts, even before any bulk write.
    EXPECT_EQ(Stored("utf8"), "1");
    EXPECT_EQ(Stored("skin"), "\xD0\xA1\xD0\xBA\xD0\xB8\xD0\xBD");
    EXPECT_EQ(Stored("visplugin_name"), "\xD0\x92\xD0\xB8\xD0\xB7.dll");
    // The upgrade also reaches this value, read further down by name. If it were left in ANSI
    // under a file now marked UTF-8, the next start would decode it wrongly.
    EXPECT_EQ(Stored("SkinDir"), "D:\\\xD0\xA1\xD0\xBA\xD0\xB8\xD0\xBD\xD1\x8B");
    EXPECT_EQ(Stored("defext"), "ogg");

    // A bulk write after the upgrade must give the same bytes again; converting the text a second
    // time would garble it.
    ASSERT_TRUE(store.WriteAll(1));
    EXPECT_EQ(Stored("skin"), "\xD0\xA1\xD0\xBA\xD0\xB8\xD0\xBD");

    // The next start reads the same texts from the upgraded file.
    ConfigStore next(ini, hooks);
    next.ReadAll(false);
    EXPECT_EQ(next.Wide(Key::skin), u"\u0421\u043A\u0438\u043D");
    EXPECT_EQ(next.Str(Key::visplugin_name), "\xC2\xE8\xE7.dll");
    EXPECT_EQ(next.GetWideString("SkinDir", u"", 260), u"D:\\\u0421\u043A\u0438\u043D\u044B");
}

TEST_F(ConfigStoreTest, AccessorsConvertBetweenUtf8AndAnsi) {
    File("[Velmor]\r\nutf8=1\r\nname=\xD0\x96 \xE6\x97\xA5\r\n");
    // Takes the encoding mark from the file, which decides how the accessors below decode and
    // encode text.
    store.ReadEarly();
    EXPECT_EQ(store.GetWideString("name", u"", 100), u"\u0416 \u65E5");
    EXPECT_EQ(store.GetString("name", "", 100), "\xC6 ?"); // no ANSI form for the last one
    EXPECT_EQ(store.GetString("missing", "dflt", 100), "dflt");
    // The caller's default comes back untouched, even though this character has no ANSI form.
    EXPECT_EQ(store.GetWideString("missing", u"\u65E5", 100), u"\u65E5");
    EXPECT_EQ(store.GetInt("missing", 17), 17);

    // The narrow setter takes ANSI: the single byte C6 is U+0416 and is stored as the two UTF-8
    // bytes D0 96.
    ASSERT_TRUE(store.PutString("ansi", "\xC6"));
    EXPECT_EQ(Stored("ansi"), "\xD0\x96");
    ASSERT_TRUE(store.PutWideString("wide", u"\u65E5"));
    EXPECT_EQ(Stored("wide"), "\xE6\x97\xA5");
    ASSERT_TRUE(store.PutInt("n", -7));
    // Written as n and read as N: key names ignore case.
    EXPECT_EQ(store.GetInt("N", 0), -7);
    ASSERT_TRUE(store.DeleteKey("n"));
    EXPECT_EQ(Stored("n"), std::nullopt);
}

TEST_F(ConfigStoreTest, LongValuesAreCutToTheirBuffers) {
    const std::string longAscii(40, 'e');
    std::string longUtf8;
    for (int i = 0; i < 300; ++i)
        longUtf8 += "\xD0\xAF"; // 300 characters, 600 bytes
    File("[Velmor]\r\nutf8=1\r\ndefext=" + longAscii + "\r\nskin=" + longUtf8 + "\r\n");
    store.ReadAll(false);
    // One place of each buffer goes to the terminator, so 32 leaves 31 characters and 260 leaves
    // 259.
    EXPECT_EQ(store.Str(Key::defext), std::string(31, 'e'));
    // The limit counts UTF-16 units after decoding, not bytes in the file; cutting the 600 bytes
    // first would leave fewer than 259 characters.
    EXPECT_EQ(store.Wide(Key::skin), std::u16string(259, u'\u042F'));

    // The typed setters cut the same way, and never keep half a surrogate pair.
    store.SetWide(Key::cwd, std::u16string(258, u'x') + u"\U0001F600");
    EXPECT_EQ(store.Wide(Key::cwd), std::u16string(258, u'x'));
    store.SetStr(Key::wav_ext, "ABCDEFGHIJ");
    EXPECT_EQ(store.Str(Key::wav_ext), "ABCDEFG");
}

TEST_F(ConfigStoreTest, WriteModesStoreExactlyTheirGroupsInOrder) {
    const std::vector<std::string> pref = Names(PrefWriteOrder());
    const std::vector<std::string> state = Names(StateWriteOrder());
    // The encoding mark leads in every mode, as it belongs to neither group.
    std::vector<std::string> both = {"utf8"};
    both.insert(both.end(), pref.begin(), pref.end());
    both.insert(both.end(), state.begin(), state.end());
    std::vector<std::string> stateOnly = {"utf8"};
    stateOnly.insert(stateOnly.end(), state.begin(), state.end());

    struct ModeCase {
        int mode;
        const std::vector<std::string> &keys;
        bool savesPlaylists;
    };
    // Mode 0 saves both groups without the playlists, mode 1 the state keys with the playlists,
    // and mode 2 both groups with the playlists.
    const ModeCase cases[] = {{0, both, false}, {1, stateOnly, true}, {2, both, true}};
    for (const ModeCase &c : cases) {
        // Starting from no file, the key order found afterwards is the writer's own and owes
        // nothing to lines already there.
        fs.files.clear();
        hooks.calls.clear();
        hooks.position = 12;
        ASSERT_TRUE(store.WriteAll(c.mode)) << c.mode;
        EXPECT_EQ(Doc().Keys("Velmor"), c.keys) << c.mode;
        EXPECT_EQ(hooks.calls,
                  c.savesPlaylists ? std::vector<std::string>{"save"} : std::vector<std::string>{})
            << c.mode;
        // The position comes from the hook at the moment of saving; no test step put 12 into the
        // store itself.
        EXPECT_EQ(Stored("pilp"), "12") << c.mode;
    }
}

TEST_F(ConfigStoreTest, WriteIsOneBatchAndBadModesWriteNothing) {
    File("[Velmor]\r\nutf8=1\r\n");
    // Setting up the file may count as a write, so the check uses the difference.
    const int before = fs.writes;
    ASSERT_TRUE(store.WriteAll(2));
    EXPECT_EQ(fs.writes, before + 1) << "the whole save is a single file replacement";

    fs.files.clear();
    EXPECT_FALSE(store.WriteAll(3));
    EXPECT_FALSE(store.WriteAll(-1));
    EXPECT_FALSE(store.WriteAllFromCode(3));
    // As a signed 32-bit number this code is -1, so it has to be refused like the -1 above.
    EXPECT_FALSE(store.WriteAllFromCode(0xFFFFFFFFu));
    EXPECT_TRUE(fs.files.empty());
    EXPECT_TRUE(store.WriteAllFromCode(1));
    // The one extra key is the encoding mark.
    EXPECT_EQ(Doc().Keys("Velmor").size(), 1 + StateWriteOrder().size());

    // Set last, since each later save in this test would fail too.
    fs.failWrites = true;
    EXPECT_FALSE(store.WriteAll(0)) << "a failed save is reported";
}

TEST_F(ConfigStoreTest, WriteKeepsWhatItDoesNotOwn) {
    File("; user note\r\n"
         "[Plugin]\r\nsetting=5\r\n\r\n"
         "[velmor]\r\nmy_key=1\r\nvolume=100\r\nvolume=7\r\n\r\n"
         "[VelmorReg]\r\nNeedReg=0\r\n");
    store.ReadAll(false);
    EXPECT_EQ(store.Int(Key::volume), 100) << "first duplicate wins";
    store.SetInt(Key::volume, 150);
    ASSERT_TRUE(store.WriteAll(0));
    const IniDocument doc = Doc();
    // The section in the file is spelled in lower case and must be reused: a second one differing
    // in case would split the settings. The longer name that begins the same way stays a section
    // of its own.
    EXPECT_EQ(doc.Sections(), (std::vector<std::string>{"Plugin", "velmor", "VelmorReg"}));
    EXPECT_EQ(doc.Get("Plugin", "setting"), "5");
    EXPECT_EQ(doc.Get("VelmorReg", "NeedReg"), "0");
    EXPECT_EQ(doc.Get("Velmor", "my_key"), "1");
    // Of two equal keys the first one counts when reading, so the save has to change that one;
    // updating the later line would bring 100 back at the next start.
    EXPECT_EQ(doc.Get("Velmor", "volume"), "150");
    // Searching backwards from position 0 can match just there, so this checks that the file still
    // begins with the note.
    EXPECT_EQ(fs.Text(kIni).rfind("; user note\r\n", 0), 0u);
}

TEST_F(ConfigStoreTest, ReaderRunsItsHooksAndHonoursPresets) {
    File("[Velmor]\r\nutf8=1\r\nno_registry=1\r\npilp=4\r\ncwd=C:\\files\r\n"
         "playlist_custom_font=\r\n");
    // Has to come before ReadAll: a directory set in advance wins over the cwd line of the file.
    store.PresetCwd(u"D:\\from paths.ini");
    store.ReadAll(true);
    // The MIME hook already knows no_registry, so that key was read before the call. The list is
    // loaded ahead of the position, which refers to an entry in it.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"mime(noreg)", "load", "pos 4"}));
    EXPECT_EQ(store.Wide(Key::cwd), u"D:\\from paths.ini");
    // An empty font name counts as missing and gives the default.
    EXPECT_EQ(store.Str(Key::playlist_custom_font), "Arial");

    // Without the playlist flag nothing is loaded, and pilp is still written back.
    ConfigStore plain(ini, hooks);
    hooks.calls.clear();
    plain.ReadAll(false);
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"mime(noreg)"});
    EXPECT_EQ(plain.Wide(Key::cwd), u"C:\\files");
    ASSERT_TRUE(plain.WriteAll(1));
    // The hook has no position to offer here, so the 4 read from the file is saved again instead
    // of being lost.
    EXPECT_EQ(Stored("pilp"), "4");

    // The playlist part on its own, later: the list, then the position read with the keys.
    ConfigStore late(ini, hooks);
    late.ReadAll(false);
    // Drops the MIME call made by ReadAll, leaving just what the separate load does.
    hooks.calls.clear();
    late.LoadDefaultPlaylist();
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"load", "pos 4"}));
}

TEST_F(ConfigStoreTest, EarlyReadTakesOnlyEncodingAndInstanceRule) {
    File("[Velmor]\r\nminst=1\r\nvolume=5\r\n");
    store.ReadEarly();
    EXPECT_EQ(store.Int(Key::minst), 1);
    EXPECT_FALSE(store.Utf8()) << "no utf8 key: an older ANSI file";
    // The file says 5, but the early read leaves other keys at their defaults until ReadAll.
    EXPECT_EQ(store.Int(Key::volume), 200);
    // Noticing an older file is not yet upgrading it: the conversion belongs to ReadAll, and the
    // early read leaves the file as it was.
    EXPECT_EQ(fs.writes, 0);
}

TEST_F(ConfigStoreTest, SetIntAppliesTheKeyWidth) {
    // The setter narrows as the reader does: 0x1FF keeps its low byte, 255. For the signed key
    // below, 0x180 keeps 0x80, which reads as -128.
    store.SetInt(Key::volume, 0x1FF);
    EXPECT_EQ(store.Int(Key::volume), 0xFF);
    store.SetInt(Key::pan, 0x180);
    EXPECT_EQ(store.Int(Key::pan), -128);
    // A bool item turns any number other than zero into 1.
    store.SetInt(Key::replaygain, 42);
    EXPECT_EQ(store.Int(Key::replaygain), 1);
    store.SetInt(Key::skin, 5); // text keys have no integer
    EXPECT_EQ(store.Int(Key::skin), 0);
}

} // namespace
} // namespace velmor
