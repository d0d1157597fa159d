// Where a running player reads and writes its ini file and its default playlist: the path
// switches of the command line and the keys of paths.ini, with their expansions, as the real
// program applies them. Every run ends with /CLOSE of a later start, which saves both.
#include "SystemTest.h"

#include <shlobj.h>

namespace velmor::systest {
namespace {

constexpr std::string_view kSeedIni = "[Velmor]\r\npan=-33\r\n[VelmorReg]\r\nNeedReg=0\r\n";

std::wstring Parent(const std::wstring &path) {
    return path.substr(0, path.find_last_of(L'\\'));
}

bool IsDirectory(const std::wstring &path) {
    const DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class Paths : public SystemTest {
protected:
    // Starts a player with args (and environment), adds entries, and closes it with /CLOSE.
    void RunAndClose(const std::wstring &args, StartOptions options,
                     const std::vector<std::wstring> &entries) {
        Process player;
        HWND w = StartPlayer(player, args, std::move(options));
        ASSERT_NE(w, nullptr);
        for (const std::wstring &entry : entries)
            ASSERT_EQ(SendCopyData(w, 1100, entry).value, 1);
        ASSERT_EQ(RunToExit(ClassArg() + L"/CLOSE"), 0u);
        const auto code = player.WaitExit(kExitTimeoutMs);
        ASSERT_TRUE(code.has_value()) << "the player did not end";
        EXPECT_EQ(*code, 0u);
    }
};

TEST_F(Paths, SwitchesAndPathsIniDecideWhereTheIniAndThePlaylistGo) {
    const std::wstring dir = Folder().Dir();
    const std::wstring song = Folder().Path(L"song.mp3");
    ASSERT_TRUE(WriteFileBytes(song, "x"));
    wchar_t appData[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData), S_OK);
    // Under the Wine prefix's application data: a name of this run, removed however the test
    // ends (it lies outside the test's folder).
    const std::wstring appDataName = L"VT." + std::to_wstring(GetCurrentProcessId()) + L".paths";
    const std::wstring inAppData = JoinPath(appData, appDataName);
    struct RemovedAtEnd {
        std::wstring dir;
        ~RemovedAtEnd() { RemoveTree(dir); }
    } appDataGuard{inAppData};
    // Only "elsewhere" is made in advance: the player creates its ini and playlist directories.
    const std::wstring settings = Folder().Path(L"settings");
    const std::wstring lists = Folder().Path(L"lists");
    const std::wstring cfg = Folder().Path(L"cfg");
    const std::wstring elsewhere = Folder().Path(L"elsewhere");
    const std::wstring fromFile = Folder().Path(L"from file");
    const std::wstring fromSwitch = Folder().Path(L"fromswitch");

    using Env = std::vector<std::pair<std::wstring, std::wstring>>;
    struct Case {
        const char *name;
        std::wstring args;
        std::string pathsIni; // section Velmor of paths.ini; empty: no paths.ini
        Env env;
        std::wstring ini;   // the ini file the player reads and saves
        std::wstring lists; // the directory of Velmor.m3u8 and Velmor.m3u
    };
    const Case kCases[] = {
        {"defaults", L"", "", {}, JoinPath(dir, L"Velmor.ini"), dir},
        {"/CONFIG= with a bare name", L"/CONFIG=my.ini", "", {}, JoinPath(dir, L"my.ini"), dir},
        {"/CONFIG= with a full path",
         L"/CONFIG=\"" + JoinPath(elsewhere, L"abs.ini") + L"\"",
         "",
         {},
         JoinPath(elsewhere, L"abs.ini"),
         dir},
        // A trailing backslash is dropped; the playlists follow the ini directory.
        {"/INIDIR=",
         L"/INIDIR=\"" + settings + L"\\\"",
         "",
         {},
         JoinPath(settings, L"Velmor.ini"),
         settings},
        {"/INIDIR= and /CONFIG=",
         L"/CONFIG=named.ini /INIDIR=\"" + settings + L"\"",
         "",
         {},
         JoinPath(settings, L"named.ini"),
         settings},
        {"/M3UDIR=", L"/M3UDIR=\"" + lists + L"\"", "", {}, JoinPath(dir, L"Velmor.ini"), lists},
        // The player sets VELMOR_PROGRAM_DIR itself, before it reads paths.ini.
        {"paths.ini with variables",
         L"",
         "inidir=%VELMOR_PROGRAM_DIR%\\cfg\r\nm3udir=%VT_LISTS%\\\r\n",
         {{L"VELMOR_PROGRAM_DIR", L"Z:\\nowhere"}, {L"VT_LISTS", lists}},
         JoinPath(cfg, L"Velmor.ini"),
         lists},
        {"paths.ini inifile",
         L"",
         "inifile=%VT_NAME%.ini\r\n",
         {{L"VT_NAME", L"custom"}},
         JoinPath(dir, L"custom.ini"),
         dir},
        {"paths.ini shell folder",
         L"",
         "inidir={26}\\" + ToUtf8(appDataName) + "\r\n",
         {},
         JoinPath(inAppData, L"Velmor.ini"),
         inAppData},
        // The command line wins over paths.ini.
        {"/INIDIR= over paths.ini",
         L"/INIDIR=\"" + fromSwitch + L"\"",
         "inidir=" + ToUtf8(fromFile) + "\r\nm3udir=" + ToUtf8(lists) + "\r\n",
         {},
         JoinPath(fromSwitch, L"Velmor.ini"),
         lists},
    };
    std::vector<std::wstring> everyIni, everyList;
    for (const Case &c : kCases) {
        everyIni.push_back(c.ini);
        everyList.push_back(JoinPath(c.lists, L"Velmor.m3u8"));
    }

    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        for (const std::wstring &d :
             {settings, lists, cfg, elsewhere, fromFile, fromSwitch, inAppData})
            RemoveTree(d);
        for (const wchar_t *name :
             {L"Velmor.ini", L"Velmor.m3u8", L"Velmor.m3u", L"paths.ini", L"my.ini", L"custom.ini"})
            DeleteFileW(Folder().Path(name).c_str());
        ASSERT_TRUE(MakeDirectories(elsewhere));
        if (!c.pathsIni.empty()) {
            ASSERT_TRUE(Folder().WritePathsIni("[Velmor]\r\n" + c.pathsIni));
        }
        // Where the directory is there already, the player must also read the file it saves.
        const bool seeded = IsDirectory(Parent(c.ini));
        if (seeded) {
            ASSERT_TRUE(WriteFileBytes(c.ini, kSeedIni));
        }

        StartOptions options;
        options.env = c.env;
        RunAndClose(c.args, options, {song});
        if (HasFatalFailure())
            return;

        const auto text = ReadFileBytes(c.ini);
        ASSERT_TRUE(text.has_value()) << "no ini at " << ToUtf8(c.ini);
        const IniFile ini = IniFile::Parse(*text);
        EXPECT_TRUE(ini.Value("Velmor", "no_registry").has_value()) << "not saved:\n" << *text;
        EXPECT_EQ(ini.Value("Velmor", "pan").value_or("<missing>"), seeded ? "-33" : "0");
        const auto list = ReadFileBytes(JoinPath(c.lists, L"Velmor.m3u8"));
        ASSERT_TRUE(list.has_value()) << "no Velmor.m3u8 in " << ToUtf8(c.lists);
        EXPECT_NE(list->find("song.mp3\r\n"), std::string::npos) << *list;
        EXPECT_TRUE(FileExists(JoinPath(c.lists, L"Velmor.m3u")));
        // Nothing landed in the places of the other cases.
        for (const std::wstring &other : everyIni) {
            if (_wcsicmp(other.c_str(), c.ini.c_str()) != 0) {
                EXPECT_FALSE(FileExists(other)) << ToUtf8(other);
            }
        }
        for (const std::wstring &other : everyList) {
            if (_wcsicmp(other.c_str(), JoinPath(c.lists, L"Velmor.m3u8").c_str()) != 0) {
                EXPECT_FALSE(FileExists(other)) << ToUtf8(other);
            }
        }
    }
}

TEST_F(Paths, PathsIniBaseAndWorkingDirectoryAreUsed) {
    const std::wstring music = Folder().Path(L"music");
    ASSERT_TRUE(MakeDirectories(music));
    const std::wstring inBase = JoinPath(music, L"a.mp3");
    const std::wstring outside = Folder().Path(L"b.mp3");
    for (const std::wstring &file : {inBase, outside})
        ASSERT_TRUE(WriteFileBytes(file, "x"));
    const std::wstring dialogs = Folder().Path(L"dialogs");
    ASSERT_TRUE(Folder().WritePathsIni("[Velmor]\r\nm3ubase=%VT_BASE%\r\ncwd=%VT_CWD%\r\n"));
    // The ini's own `cwd` gives way to the one of paths.ini.
    ASSERT_TRUE(Folder().WriteIni("[Velmor]\r\ncwd=Z:\\other\r\n[VelmorReg]\r\nNeedReg=0\r\n"));
    StartOptions options;
    options.env = {{L"VT_BASE", music}, {L"VT_CWD", dialogs}};

    RunAndClose(L"", options, {inBase, outside});
    ASSERT_FALSE(HasFatalFailure());
    const auto list = ReadFileBytes(Folder().Path(L"Velmor.m3u8"));
    ASSERT_TRUE(list.has_value());
    // Written relative to the base; the other entry keeps its path less the drive.
    EXPECT_NE(list->find("\r\na.mp3\r\n"), std::string::npos) << *list;
    EXPECT_NE(list->find("\r\n" + ToUtf8(outside.substr(2)) + "\r\n"), std::string::npos) << *list;
    const IniFile ini = IniFile::Parse(Folder().ReadIni().value_or(""));
    EXPECT_EQ(ini.Value("Velmor", "cwd").value_or("<missing>"), ToUtf8(dialogs));

    // The next start reads the list against the same base.
    Process player;
    HWND w = StartPlayer(player, L"", options);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(WaitForCount(w, 2));
    EXPECT_EQ(EntryFileName(w, 0).value_or(L"<none>"), inBase);
    EXPECT_EQ(EntryFileName(w, 1).value_or(L"<none>"), outside);
}

} // namespace
} // namespace velmor::systest
