// Closing, saving and restarting a running player: what reaches the ini file, in which order,
// and that a kill in the middle of a save never leaves a torn file.
#include "SystemTest.h"

#include <algorithm>
#include <optional>
#include <string>
#include <initializer_list>
#include <span>

namespace velmor::systest {
namespace {

// Preference group, in the order the writer writes it.
constexpr std::string_view kPreferenceKeys[] = {
    "defext",
    "titlefmt",
    "proxy80",
    "proxy",
    "visplugin_name",
    "dspplugin_name",
    "check_ft_startup",
    "visplugin_num",
    "pe_fontsize",
    "pe_direction",
    "visplugin_priority",
    "visplugin_autoexec",
    "dspplugin_num",
    "sticon",
    "splash",
    "taskbar",
    "dropaotfs",
    "ascb_new",
    "ttips",
    "riol",
    "minst",
    "whichicon",
    "whichicon2",
    "addtolist",
    "snap",
    "snaplen",
    "parent",
    "hilite",
    "disvis",
    "rofiob",
    "shownumsinpl",
    "keeponscreen",
    "eqdsize",
    "usecursors",
    "fixtitles",
    "priority",
    "shuffle_morph_rate",
    "useexttitles",
    "bifont",
    "dotitlenum",
    "dotasknum",
    "plscrollsize",
    "plmw2xscroll",
    "inet_mode",
    "ospb",
    "embedwnd_freesize",
    "no_visseh",
};

// State group, in the order the writer writes it.
constexpr std::string_view kStateKeys[] = {
    "newverchk",
    "newverchk2",
    "newverchk3",
    "prefs_last_page",
    "autoload_eq",
    "playlist_recyclebin",
    "use_eq",
    "eq_ws",
    "wx",
    "wy",
    "minimized",
    "aot",
    "shuffle",
    "repeat",
    "volume",
    "pan",
    "easymove",
    "dsize",
    "timeleftmode",
    "autoscrollname",
    "sa",
    "safire",
    "saref",
    "safalloff",
    "sa_peaks",
    "sa_peak_falloff",
    "eq_wx",
    "eq_wy",
    "eq_open",
    "mw_open",
    "pe_wx",
    "pe_wy",
    "pe_open",
    "pe_width",
    "pe_height",
    "pe_height_ws",
    "video_wx",
    "video_wy",
    "video_open",
    "video_width",
    "video_height",
    "video_ratio1",
    "video_ratio2",
    "video_useratio",
    "windowshade",
    "preamp",
    "pilp",
    "randskin",
    "cwd",
    "skin",
    "outname",
    "pladv",
    "eq_data",
    "video_vsync",
    "video_aspectadj",
    "video_overlays",
    "video_gdiplus",
    "video_ddraw",
    "video_updsize",
    "video_autoopen",
    "video_autoclose",
    "video_noss",
    "video_osd",
    "video_yv12",
    "video_stopclose",
    "video_auto_fs",
    "playback_thread_priority",
    "audio_bits",
    "audio_mono",
    "audio_surround",
    "audio_dither",
    "replaygain",
    "replaygain_mode",
    "replaygain_source",
    "replaygain_preferred_only",
    "replaygain_non_rg_gain",
    "video_remove_fs_on_stop",
    "wav_do_header",
    "wav_convert",
    "wav_ext",
    "playlist_custom_font",
    "custom_plfont",
    "no_registry",
};

constexpr std::string_view kUtf8Key[] = {"utf8"};
constexpr std::string_view kReadOnlyKeys[] = {"browserbrand"};

static_assert(std::size(kPreferenceKeys) == 47);
static_assert(std::size(kStateKeys) == 83);

bool IsTableKey(std::string_view key) {
    auto in = [&](std::span<const std::string_view> keys) {
        const std::string lower = LowerAscii(std::string(key));
        return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) {
            return LowerAscii(std::string(k)) == lower;
        });
    };
    return in(kPreferenceKeys) || in(kStateKeys) || in(kUtf8Key) || in(kReadOnlyKeys);
}

// The key table's keys of section Velmor, in file order.
std::vector<std::string> TableKeysInFile(const std::string &text) {
    std::vector<std::string> keys;
    for (std::string &k : IniFile::Parse(text).Keys("Velmor"))
        if (IsTableKey(k))
            keys.push_back(std::move(k));
    return keys;
}

// What the profile functions make of a key list after writes: a key already present keeps its
// place, a new one goes to the end of the section.
std::vector<std::string>
AfterWrites(std::vector<std::string> keys,
            std::initializer_list<std::span<const std::string_view>> writes) {
    for (auto group : writes)
        for (std::string_view k : group)
            if (std::find(keys.begin(), keys.end(), k) == keys.end())
                keys.emplace_back(k);
    return keys;
}

// Values that the close writes for a file that held only volume=300 and pan=-20: the widths
// are applied on reading, the rest are the defaults.
struct ValueCase {
    const char *key;
    const char *value;
};
constexpr ValueCase kWrittenValues[] = {
    {"utf8", "1"},
    {"volume", "44"}, // 300 in an 8-bit variable
    {"pan", "-20"},   // signed 8 bits
    {"wx", "26"},
    {"wy", "29"},
    {"eq_wy", "145"},
    {"pe_width", "275"},
    {"video_height", "232"},
    {"preamp", "31"},
    {"eq_data", "31,31,31,31,31,31,31,31,31,31"},
    {"outname", "out_mixer.dll"},
    {"playlist_custom_font", "Arial"},
    {"replaygain_non_rg_gain", "-6000"},
    {"prefs_last_page", "0"},
    {"wav_ext", "WAV"},
    {"skin", ""},
    {"video_overlays", "1"},
    {"audio_bits", "16"},
};

constexpr std::string_view kStartIni = "[Velmor]\r\nvolume=300\r\npan=-20\r\n"
                                       "[VelmorReg]\r\nNeedReg=0\r\n";

void ExpectWrittenValues(const std::string &text) {
    const IniFile ini = IniFile::Parse(text);
    for (const ValueCase &c : kWrittenValues) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.Value("Velmor", c.key).value_or("<missing>"), c.value);
    }
    // Other sections survive the save.
    EXPECT_EQ(ini.Value("VelmorReg", "NeedReg").value_or("<missing>"), "0");
}

class IniSave : public SystemTest {};

TEST_F(IniSave, EveryWayOfClosingWritesTheStateGroupInOrder) {
    enum class Closer { Message, CloseSwitch, KillSwitch };
    struct Case {
        const char *name;
        Closer closer;
    };
    static constexpr Case kCases[] = {
        {"WM_CLOSE", Closer::Message},
        {"/CLOSE", Closer::CloseSwitch},
        {"/KILL", Closer::KillSwitch},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Folder().WriteIni(kStartIni));
        Process player;
        HWND w = StartPlayer(player);
        ASSERT_NE(w, nullptr);
        switch (c.closer) {
        case Closer::Message:
            ASSERT_TRUE(PostClose(w));
            break;
        case Closer::CloseSwitch:
            EXPECT_EQ(RunToExit(ClassArg() + L"/CLOSE"), 0u);
            break;
        case Closer::KillSwitch:
            EXPECT_EQ(RunToExit(ClassArg() + L"/KILL"), 0u);
            break;
        }
        const auto code = player.WaitExit(kExitTimeoutMs);
        ASSERT_TRUE(code.has_value()) << "the player did not end";
        EXPECT_EQ(*code, 0u);

        const auto text = Folder().ReadIni();
        ASSERT_TRUE(text.has_value());
        // The start wrote utf8; the close writes the state group (not the preferences).
        const std::vector<std::string> start = {"volume", "pan"};
        EXPECT_EQ(TableKeysInFile(*text), AfterWrites(start, {kUtf8Key, kUtf8Key, kStateKeys}))
            << *text;
        ExpectWrittenValues(*text);
    }
}

TEST_F(IniSave, SaveCodeWritesByModeAndKeepsThePlayerOpen) {
    ASSERT_TRUE(Folder().WriteIni(kStartIni));
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    // The player answers once its start-up is over, and with it every write the start makes.
    const auto before = Folder().ReadIni();
    ASSERT_TRUE(before.has_value());

    // Modes above 2 do nothing.
    Answer a = SendCode(w, 3011, 3);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(Folder().ReadIni(), before);

    // Mode 1: the state group only; mode 0 then adds the preferences behind it.
    a = SendCode(w, 3011, 1);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.value, 0);
    auto text = Folder().ReadIni();
    ASSERT_TRUE(text.has_value());
    const std::vector<std::string> start = {"volume", "pan", "utf8"};
    EXPECT_EQ(TableKeysInFile(*text), AfterWrites(start, {kStateKeys})) << *text;

    a = SendCode(w, 3011, 0);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.value, 0);
    text = Folder().ReadIni();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(TableKeysInFile(*text), AfterWrites(start, {kStateKeys, kPreferenceKeys})) << *text;
    ExpectWrittenValues(*text);
    const IniFile ini = IniFile::Parse(*text);
    EXPECT_EQ(ini.Value("Velmor", "defext").value_or("<missing>"), "mp3");
    EXPECT_EQ(ini.Value("Velmor", "titlefmt").value_or("<missing>"),
              "[%artist% - ]$if2(%title%,$filepart(%filename%))");
    EXPECT_EQ(ini.Value("Velmor", "snaplen").value_or("<missing>"), "10");

    EXPECT_TRUE(player.Running());
    EXPECT_EQ(SendCode(w, 0).value, kVersionWord);
}

class KillDuringSave : public SystemTest {};

TEST_F(KillDuringSave, LeavesTheOldOrTheNewFileNeverATornOne) {
    StartOptions slow;
    slow.env.emplace_back(L"VELMOR_TEST_INI_WRITE_DELAY_MS", L"5");

    // One undisturbed close measures how long the close with its save takes.
    ASSERT_TRUE(Folder().WriteIni(kStartIni));
    Process player;
    HWND w = StartPlayer(player, {}, slow);
    ASSERT_NE(w, nullptr);
    ULONGLONG begin = GetTickCount64();
    ASSERT_TRUE(PostClose(w));
    ASSERT_TRUE(player.WaitExit(kExitTimeoutMs).has_value());
    const DWORD closeMs = static_cast<DWORD>(GetTickCount64() - begin);
    std::printf("a slowed close takes %lu ms\n", static_cast<unsigned long>(closeMs));

    int oldSeen = 0, newSeen = 0, killedInSave = 0;
    // One start, then a close killed after `delay` ms (or left to finish when nullopt, or killed
    // as soon as the save's unfinished copy appears when atCopy); true when the old file was
    // left, false when the new one.
    const auto closeAndKill = [&](std::optional<DWORD> delay, bool atCopy = false) -> bool {
        SCOPED_TRACE(atCopy  ? std::string("kill at the unfinished copy")
                     : delay ? "kill after " + std::to_string(*delay) + " ms"
                             : std::string("no kill"));
        EXPECT_TRUE(Folder().WriteIni(kStartIni));
        w = StartPlayer(player, {}, slow);
        EXPECT_NE(w, nullptr);
        // The player answers once its start-up is over, and with it every write the start makes.
        const auto old = Folder().ReadIni();
        EXPECT_TRUE(old.has_value());
        EXPECT_TRUE(PostClose(w));
        if (atCopy) {
            // Timed kills alone can miss the save on a loaded machine; this one cannot.
            const ULONGLONG deadline = GetTickCount64() + kExitTimeoutMs;
            bool seen = false;
            while (!seen && GetTickCount64() < deadline) {
                WIN32_FIND_DATAW copy;
                HANDLE f = FindFirstFileW((Folder().Ini() + L".*.tmp").c_str(), &copy);
                seen = f != INVALID_HANDLE_VALUE;
                if (seen)
                    FindClose(f);
                else
                    Sleep(1);
            }
            EXPECT_TRUE(seen) << "the close made no copy to save into";
            player.Terminate();
        } else if (delay) {
            Sleep(*delay);
            player.Terminate();
        } else {
            // The undisturbed close: the new file must then be there.
            EXPECT_TRUE(player.WaitExit(kExitTimeoutMs).has_value());
        }

        const auto text = Folder().ReadIni();
        EXPECT_TRUE(text.has_value()) << "the ini file is gone";
        if (!text || !old)
            return true;
        // A kill inside the save leaves its unfinished copy beside the old file,
        // "Velmor.ini.<8 hex digits>.tmp".
        WIN32_FIND_DATAW unfinished;
        HANDLE found = FindFirstFileW((Folder().Ini() + L".*.tmp").c_str(), &unfinished);
        if (found != INVALID_HANDLE_VALUE) {
            ++killedInSave;
            do {
                DeleteFileW(Folder().Path(unfinished.cFileName).c_str());
            } while (FindNextFileW(found, &unfinished));
            FindClose(found);
        }
        if (*text == *old) {
            ++oldSeen;
            return true;
        }
        // Not the old file, so it must be the whole new one.
        const IniFile ini = IniFile::Parse(*text);
        for (std::string_view key : kStateKeys)
            EXPECT_TRUE(ini.Value("Velmor", key).has_value()) << "torn file, no " << key << ":\n"
                                                              << *text;
        EXPECT_EQ(ini.Value("Velmor", "no_registry").value_or("<missing>"), "0");
        EXPECT_EQ(ini.Value("VelmorReg", "NeedReg").value_or("<missing>"), "0");
        ++newSeen;
        return false;
    };
    constexpr int kSteps = 10;
    for (int step = 0; step < kSteps; ++step)
        closeAndKill(closeMs * static_cast<DWORD>(step) / kSteps);
    closeAndKill(std::nullopt);
    // Kills at the moment the copy exists: each must leave the old file and the copy beside it.
    const int inSaveBefore = killedInSave;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(closeAndKill(std::nullopt, true)) << "a kill inside the save left a new file";
    EXPECT_EQ(killedInSave - inSaveBefore, 3) << "a kill at the copy left no copy behind";
    std::printf("old file %d times (%d of them killed inside the save), new file %d times\n",
                oldSeen, killedInSave, newSeen);
    // The delays spanned the save: the first kill came before it, and kills landed inside it.
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(killedInSave, 0);
    EXPECT_GT(newSeen, 0);
}

class CloseBlockers : public SystemTest {};

TEST_F(CloseBlockers, RaisedBlockerKeepsThePlayerOpenUntilLowered) {
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendCode(w, 649).value, 1);
    EXPECT_EQ(SendCode(w, 647).value, 1);
    EXPECT_EQ(SendCode(w, 649).value, 0);

    ASSERT_TRUE(PostClose(w));
    EXPECT_FALSE(player.WaitExit(1500).has_value()) << "the player closed despite the blocker";
    EXPECT_EQ(SendCode(w, 0).value, kVersionWord);
    EXPECT_FALSE(
        IniFile::Parse(Folder().ReadIni().value_or("")).Value("Velmor", "newverchk").has_value())
        << "a refused close must not save";

    EXPECT_EQ(SendCode(w, 648).value, 0);
    EXPECT_EQ(SendCode(w, 649).value, 1);
    ASSERT_TRUE(PostClose(w));
    const auto code = player.WaitExit(kExitTimeoutMs);
    ASSERT_TRUE(code.has_value()) << "the player did not close once the blocker was lowered";
    EXPECT_EQ(*code, 0u);
}

class Restart : public SystemTest {};

TEST_F(Restart, CodeSavesEndsAndStartsAFreshProcess) {
    // The new process gets no arguments, so class and setup come from the files.
    ASSERT_TRUE(Folder().WritePathsIni("[Velmor]\r\nclass=" + ToUtf8(ClassName()) + "\r\n"));
    Process player;
    StartOptions options;
    options.args = L"/NOREG";
    player = Process::Start(Folder(), options);
    ASSERT_TRUE(player.valid());
    HWND w = WaitForPlayer(ClassName(), player.Pid(), kStartTimeoutMs);
    ASSERT_NE(w, nullptr) << "paths.ini class not taken";
    const DWORD oldPid = player.Pid();

    ASSERT_TRUE(PostCode(w, 135));
    ASSERT_TRUE(player.WaitExit(kExitTimeoutMs).has_value()) << "the old process did not end";
    const auto text = Folder().ReadIni();
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(IniFile::Parse(*text).Value("Velmor", "no_registry").has_value())
        << "the old process ended without saving:\n"
        << *text;

    HWND again = WaitForPlayer(ClassName(), 0, kStartTimeoutMs, oldPid);
    ASSERT_NE(again, nullptr) << "no new player after the restart";
    Process fresh = Process::Open(WindowProcess(again));
    ASSERT_TRUE(fresh.valid());
    EXPECT_NE(fresh.Pid(), oldPid);
    ASSERT_TRUE(PostClose(again));
    EXPECT_TRUE(fresh.WaitExit(kExitTimeoutMs).has_value());
}

} // namespace
} // namespace velmor::systest
