// Skins in the real player: an archive skin is unpacked into a directory of this player's own
// while it runs and removed at exit; a killed player's directory goes at the next start; the
// skin switches through the message interface and installs from the command line; a hostile
// archive writes nothing outside its directory; `randskin` with no skins gives the built-in one.
#include "SystemTest.h"

#include "../core/ZipWriter.h"

#include <functional>

namespace velmor::systest {
namespace {

// Runs the real player with skin archives and checks what it leaves on disk. A test prepares the
// ini file or an archive, starts the player, and lets WaitForRecord find the unpack directory
// through the record the player keeps in its ini file. Close then ends the player and waits for
// its exit, which has to come before the checks that the directory is gone and that the ini file
// names the right skin.
constexpr ULONG_PTR kCopyDataSkinWide = 199;

// Waits for a condition, checking every 50 ms; false when it did not come within timeoutMs.
bool WaitUntil(const std::function<bool()> &condition, DWORD timeoutMs = kStartTimeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    // The condition is tried before the clock, so it runs at least once even with a timeoutMs of
    // 0.
    while (!condition()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(50);
    }
    return true;
}

bool DirectoryExists(const std::wstring &path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path has
    // to be ruled out first.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring TempDirectory() {
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring dir = buffer;
    // GetTempPathW ends its result with a backslash; without it, callers can add their own
    // separator and compare prefixes.
    while (!dir.empty() && dir.back() == L'\\')
        dir.pop_back();
    return dir;
}

class Skins : public SystemTest {
protected:
    // The unpack directory named by the player's clean-up record, once it is there.
    std::optional<std::wstring> CleanupRecord() const {
        const auto text = Folder().ReadIni();
        if (!text)
            return std::nullopt;
        // The key ends in the window class name, so players of different classes keep separate
        // records. An empty value counts as no record, just like a missing key or file.
        const auto value = IniFile::Parse(*text).Value("Velmor", "skin_clean_up" + ToUtf8(ClassName()));
        if (!value || value->empty())
            return std::nullopt;
        return FromUtf8(*value);
    }
    std::wstring WaitForRecord() const {
        std::wstring dir;
        EXPECT_TRUE(WaitUntil([&] {
            // The record alone is not enough, as it may be there before the files are; main.bmp
            // shows that unpacking has got somewhere. On a timeout the result is empty, so callers
            // check it before use.
            const auto r = CleanupRecord();
            if (r && FileExists(JoinPath(*r, L"main.bmp")))
                dir = *r;
            return !dir.empty();
        })) << "no unpacked skin";
        return dir;
    }
    void Close(HWND window, Process &player) const {
        // A failed ASSERT leaves only this helper, so the calling test still goes on to its later
        // checks.
        ASSERT_TRUE(PostClose(window));
        ASSERT_TRUE(player.WaitExit(kExitTimeoutMs).has_value());
    }
    std::string Ini(std::string_view velmorKeys) const {
        return std::string(kQuietIni) + "[Velmor]\r\n" + std::string(velmorKeys);
    }
};

TEST_F(Skins, ArchiveSkinIsUnpackedWhileRunningAndRemovedAtExit) {
    ASSERT_TRUE(FileExists(Folder().Path(L"Skins\\Velmor Dusk.vsz")));
    ASSERT_TRUE(Folder().WriteIni(Ini("skin=Velmor Dusk.vsz\r\n")));
    Process player;
    HWND window = StartPlayer(player);
    ASSERT_TRUE(window);
    const std::wstring dir = WaitForRecord();
    ASSERT_FALSE(dir.empty());
    // Our own directory in the temporary folder, named like a temporary file.
    EXPECT_EQ(dir.rfind(TempDirectory() + L"\\VLS", 0), 0u) << ToUtf8(dir);
    for (const wchar_t *file : {L"main.bmp", L"nums_ex.bmp", L"viscolor.txt", L"pledit.txt",
                                L"region.txt", L"EQSlid.cur"})
        EXPECT_TRUE(FileExists(JoinPath(dir, file))) << ToUtf8(file);
    EXPECT_EQ(SendCode(window, 0).value, kVersionWord);
    Close(window, player);
    EXPECT_FALSE(DirectoryExists(dir));
    EXPECT_FALSE(CleanupRecord());
    // The user's choice stays.
    EXPECT_EQ(IniFile::Parse(*Folder().ReadIni()).Value("Velmor", "skin"), "Velmor Dusk.vsz");
}

TEST_F(Skins, KilledPlayersDirectoryGoesAtTheNextStart) {
    ASSERT_TRUE(Folder().WriteIni(Ini("skin=Velmor Dusk.vsz\r\n")));
    Process first;
    ASSERT_TRUE(StartPlayer(first));
    const std::wstring dir = WaitForRecord();
    ASSERT_FALSE(dir.empty());
    // The marker tells the old directory from a new one even if the second player happens to reuse
    // the same name, so the test looks for this file and not for the directory.
    ASSERT_TRUE(WriteFileBytes(JoinPath(dir, L"stale.txt"), "left behind"));
    first.Terminate();
    EXPECT_TRUE(FileExists(JoinPath(dir, L"stale.txt")));
    EXPECT_EQ(CleanupRecord(), dir);

    // The ini file is deliberately not rewritten here: it still holds the first player's record,
    // through which the second start can find the directory.
    Process second;
    HWND window = StartPlayer(second);
    ASSERT_TRUE(window);
    const std::wstring fresh = WaitForRecord();
    EXPECT_FALSE(FileExists(JoinPath(dir, L"stale.txt")));
    EXPECT_TRUE(FileExists(JoinPath(fresh, L"main.bmp")));
    Close(window, second);
    EXPECT_FALSE(DirectoryExists(fresh));
}

TEST_F(Skins, MessageInterfaceSwitchesTheSkin) {
    Process player;
    HWND window = StartPlayer(player);
    ASSERT_TRUE(window);
    EXPECT_FALSE(CleanupRecord()); // the built-in skin unpacks nothing
    // An answer only shows that the message was handled; WaitForRecord below shows that the skin
    // was really unpacked.
    ASSERT_TRUE(SendCopyData(window, kCopyDataSkinWide, L"Velmor Dusk.vsz").answered);
    const std::wstring dir = WaitForRecord();
    EXPECT_FALSE(dir.empty());
    Close(window, player);
    EXPECT_FALSE(DirectoryExists(dir));
    EXPECT_EQ(IniFile::Parse(*Folder().ReadIni()).Value("Velmor", "skin"), "Velmor Dusk.vsz");
}

TEST_F(Skins, PackageOnTheCommandLineIsInstalledAndLoaded) {
    const std::wstring downloads = Folder().Path(L"Downloads");
    ASSERT_TRUE(MakeDirectories(downloads));
    const auto package = ReadFileBytes(Folder().Path(L"Skins\\Velmor Dusk.vsz"));
    ASSERT_TRUE(package);
    // The name tests two things: the space needs the quotes on the command line, and the bracketed
    // number has to be dropped, so that the installed file is My Skin.vsz.
    const std::wstring file = JoinPath(downloads, L"My Skin[3].vsz");
    ASSERT_TRUE(WriteFileBytes(file, *package));
    StartOptions options;
    options.answers = L"yes";
    Process player;
    HWND window = StartPlayer(player, L"\"" + file + L"\"", options);
    ASSERT_TRUE(window);
    const std::wstring dir = WaitForRecord();
    EXPECT_TRUE(FileExists(Folder().Path(L"Skins\\My Skin.vsz")));
    const auto lines = Folder().DialogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("yesno\t", 0), 0u) << lines[0];
    Close(window, player);
    EXPECT_EQ(IniFile::Parse(*Folder().ReadIni()).Value("Velmor", "skin"), "My Skin.vsz");
}

TEST_F(Skins, HostileArchiveStaysInsideItsDirectory) {
    // The entries try parent folders with both kinds of slash, an absolute drive path, a colon
    // name that Windows takes for a stream of main.bmp, and a declared size far beyond the real
    // five bytes.
    testing::ZipWriter zip;
    zip.Add("..\\..\\evil-skin.txt", "EVIL");
    zip.Add("../evil-skin2.txt", "EVIL");
    zip.Add("C:\\evil-skin3.txt", "EVIL");
    zip.Add("main.bmp:evil.txt", "EVIL");
    zip.Add("huge.bmp", "small", {.declaredSize = 0xFFFFFFFF});
    // WaitForRecord waits for a main.bmp, so the archive needs one even though its content is no
    // bitmap.
    zip.Add("main.bmp", "not a bitmap at all");
    ASSERT_TRUE(WriteFileBytes(Folder().Path(L"Skins\\evil.vsz"), zip.Finish()));
    ASSERT_TRUE(Folder().WriteIni(Ini("skin=evil.vsz\r\n")));
    Process player;
    HWND window = StartPlayer(player);
    ASSERT_TRUE(window);
    const std::wstring dir = WaitForRecord();
    ASSERT_FALSE(dir.empty());
    // The broken main.bmp falls back to the built-in one; the player runs on.
    EXPECT_EQ(SendCode(window, 0).value, kVersionWord);
    for (const std::wstring &where : {TempDirectory(), Folder().Dir(), Folder().Path(L"Skins")}) {
        for (const wchar_t *name : {L"evil-skin.txt", L"evil-skin2.txt", L"evil-skin3.txt"})
            EXPECT_FALSE(FileExists(JoinPath(where, name))) << ToUtf8(where);
    }
    EXPECT_FALSE(FileExists(L"C:\\evil-skin3.txt"));
    EXPECT_FALSE(FileExists(JoinPath(dir, L"huge.bmp")));
    Close(window, player);
}

TEST_F(Skins, RandomSkinWithoutSkinsIsTheBuiltInOne) {
    // The ASSERT also proves that the archive was there to delete. The ini file then names a skin
    // that does not exist, so neither setting leads to an archive.
    ASSERT_TRUE(DeleteFileW(Folder().Path(L"Skins\\Velmor Dusk.vsz").c_str()));
    ASSERT_TRUE(Folder().WriteIni(Ini("skin=Gone.vsz\r\nrandskin=1\r\n")));
    Process player;
    HWND window = StartPlayer(player);
    ASSERT_TRUE(window);
    Close(window, player);
    EXPECT_FALSE(CleanupRecord());
    // The built-in skin is stored as an empty name; value_or lets a missing key pass as well.
    EXPECT_EQ(IniFile::Parse(*Folder().ReadIni()).Value("Velmor", "skin").value_or(""), "");
}

} // namespace
} // namespace velmor::systest
