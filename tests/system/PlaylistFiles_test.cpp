// Playlist files in the real player: a long default list loads while the window answers and
// comes back byte for byte; folder trees and playlist files handed over (hostile ones too) end
// with what can be read, in the order they came; the save, open and open-files commands go
// through the dialog seam; bookmarks, the HTML view, files dropped on the main window and
// playlist addresses through the download seam; and the media-library requests, answered 0
// without the library and reaching its window with it.
#include "SystemTest.h"

#include <objbase.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <vector>

namespace velmor::systest {
namespace {

constexpr LPARAM kCountCode = 124;
constexpr LPARAM kPositionCode = 125;
constexpr LPARAM kProbeCode = 0x7E57; // gen_test.dll runs its probe on this code
constexpr ULONG_PTR kAddFileWide = 1100;
constexpr ULONG_PTR kAddBookmarkWide = 131;

constexpr WORD kOpenFiles = 40029;
constexpr WORD kOpenPlaylist = 40202;
constexpr WORD kSavePlaylist = 40204;
constexpr WORD kHtmlView = 40292;
constexpr WORD kEditBookmarks = 40320;
constexpr WORD kAddBookmark = 40321;

constexpr char kBom[] = "\xEF\xBB\xBF";

bool WaitUntil(const std::function<bool()> &done, DWORD timeoutMs = 20000) {
    for (const ULONGLONG end = GetTickCount64() + timeoutMs; GetTickCount64() < end; Sleep(20))
        if (done())
            return true;
    return done();
}

// A WAVE file of 16-bit mono silence at 8000 Hz.
std::string WaveFile(std::size_t frames) {
    const auto put = [](std::string &out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto data = static_cast<std::uint32_t>(frames * 2);
    std::string file = "RIFF";
    put(file, 36 + data, 4);
    file += "WAVEfmt ";
    constexpr std::pair<std::uint32_t, int> kFormat[] = {{16, 4},    {1, 2}, {1, 2}, {8000, 4},
                                                         {16000, 4}, {2, 2}, {16, 2}};
    for (const auto &[v, n] : kFormat)
        put(file, v, n);
    file += "data";
    put(file, data, 4);
    file.append(frames * 2, '\0');
    return file;
}

class PlaylistFilesTest : public SystemTest {
protected:
    // A file of the folder (parents made); its full path.
    std::wstring Put(const std::wstring &relative, std::string_view bytes) const {
        const std::wstring path = Folder().Path(relative);
        const std::size_t slash = path.find_last_of(L'\\');
        EXPECT_TRUE(MakeDirectories(path.substr(0, slash)));
        EXPECT_TRUE(WriteFileBytes(path, bytes)) << ToUtf8(path);
        return path;
    }
    std::wstring PutWave(const std::wstring &relative) const {
        return Put(relative, WaveFile(800));
    }

    static LRESULT Code(HWND w, LPARAM code, WPARAM wParam = 0) {
        const Answer a = SendCode(w, code, wParam);
        EXPECT_TRUE(a.answered) << "code " << code << " was not answered";
        return a.value;
    }
    static void Command(HWND w, WORD id) {
        EXPECT_TRUE(SendCommand(w, id, 15000).answered) << "command " << id;
    }
    static void Add(HWND w, const std::wstring &path) {
        EXPECT_EQ(SendCopyData(w, kAddFileWide, path).value, 1) << ToUtf8(path);
    }
    std::vector<std::wstring> EntryFiles(HWND w) const {
        std::vector<std::wstring> files;
        const LRESULT count = Code(w, kCountCode);
        for (LRESULT i = 0; i < count; ++i)
            files.push_back(EntryFileName(w, static_cast<int>(i)).value_or(L"<unreadable>"));
        return files;
    }
    void CloseAndWait(Process &player, HWND w) const {
        ASSERT_TRUE(PostClose(w));
        ASSERT_TRUE(player.WaitExit(kExitTimeoutMs).has_value()) << "the player did not end";
    }

    // The dialog log's lines that begin with kind.
    std::vector<std::string> Dialogs(std::string_view kind) const {
        std::vector<std::string> lines;
        for (const std::string &line : Folder().DialogLines())
            if (line.starts_with(kind))
                lines.push_back(line);
        return lines;
    }

    // The test plug-ins' log lines of module ("<call>" only), in order.
    std::vector<std::string> PluginLog(std::string_view module) const {
        std::vector<std::string> calls;
        const std::string text = ReadFileBytes(Folder().Path(L"plugins.log")).value_or("");
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            const std::size_t tab1 = line.find('\t');
            const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
            if (tab2 != std::string::npos && line.substr(0, tab1) == module)
                calls.push_back(line.substr(tab2 + 1));
        }
        return calls;
    }
    void InstallTestPlugin(const wchar_t *name) const {
        const std::wstring from = JoinPath(FromUnixPath(VELMOR_TEST_PLUGIN_DIR), name);
        ASSERT_TRUE(CopyFileW(from.c_str(),
                              Folder().Path(std::wstring(L"Plugins\\") + name).c_str(), FALSE))
            << "cannot copy " << ToUtf8(from);
    }
    StartOptions PluginOptions() const {
        StartOptions options;
        options.env = {{L"VELMOR_TEST_PLUGIN_LOG", Folder().Path(L"plugins.log")},
                       {L"VELMOR_TEST_PLUGIN_CTL", Folder().Path(L"plugins.ctl")}};
        return options;
    }
};

// ---- long lists ----

using LongLists = PlaylistFilesTest;

// A default list of many entries: the window answers from the start and every time it is asked
// while the list loads, the list goes in whole (one batch), in file order, and closing writes
// back exactly what was read.
TEST_F(LongLists, DefaultListLoadsWhileTheWindowAnswersAndComesBackUnchanged) {
    constexpr int kEntries = 200000;
    std::string m3u = "#EXTM3U\r\n";
    m3u.reserve(kEntries * 70);
    const auto file = [](int i) {
        return "D:\\Music\\Artist " + std::to_string(i % 97) + "\\" + std::to_string(i) + ".mp3";
    };
    for (int i = 0; i < kEntries; ++i)
        m3u += "#EXTINF:" + std::to_string(60 + i % 300) + ",Artist - Song " + std::to_string(i) +
               "\r\n" + file(i) + "\r\n";
    const std::string m3u8 = kBom + m3u;
    Put(L"Velmor.m3u8", m3u8);
    Put(L"Velmor.m3u", m3u);

    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    int asked = 0;
    LRESULT count = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const Answer a = SendCode(w, kCountCode, 0, 10000);
            EXPECT_TRUE(a.answered) << "the window stopped answering while the list loaded";
            ++asked;
            count = a.value;
            EXPECT_TRUE(count == 0 || count == kEntries) << "the list goes in whole: " << count;
            return !a.answered || count == kEntries;
        },
        60000))
        << "the count stayed at " << count;
    EXPECT_GE(asked, 1);
    for (const int i : {0, kEntries / 2, kEntries - 1})
        EXPECT_EQ(EntryFileName(w, i).value_or(L"<none>"), FromUtf8(file(i))) << i;
    EXPECT_EQ(Code(w, kPositionCode), 0);
    CloseAndWait(player, w);
    EXPECT_EQ(ReadFileBytes(Folder().Path(L"Velmor.m3u8")), m3u8);
    EXPECT_EQ(ReadFileBytes(Folder().Path(L"Velmor.m3u")), m3u);
}

// A tree handed over on the command line: scanned in the background, files of each folder in
// name order before its subfolders, only the files an input plug-in plays.
TEST_F(LongLists, FolderTreeIsScannedInNameOrder) {
    std::vector<std::wstring> expected;
    for (int d = 0; d < 20; ++d) {
        const std::wstring folder =
            L"tree\\d" + std::wstring(d < 10 ? L"0" : L"") + std::to_wstring(d);
        for (int f = 0; f < 30; ++f)
            expected.push_back(Put(folder + L"\\t" + std::wstring(f < 10 ? L"0" : L"") +
                                       std::to_wstring(f) + L".wav",
                                   ""));
        Put(folder + L"\\cover.jpg", "");
        if (d == 0)
            expected.push_back(Put(folder + L"\\sub\\x.wav", ""));
    }
    Process player;
    HWND w = StartPlayer(player, L"/ADD \"" + Folder().Path(L"tree") + L"\"");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitForCount(w, static_cast<LRESULT>(expected.size())));
    EXPECT_EQ(EntryFiles(w), expected);
    CloseAndWait(player, w);
}

// ---- hostile input ----

using HostileInputs = PlaylistFilesTest;

// A list with a line of a gigabyte, a PLS that claims 2147483647 entries, lists that include
// themselves and each other, binary garbage named .m3u, a shortcut to itself and a tree with a
// link back to its own parent: each ends with what can be read, in the order handed over, and
// the player answers on.
TEST_F(HostileInputs, ListsAndTreesEndWithWhatCanBeRead) {
    // The long line: a gigabyte of zero bytes (a hole, so it costs no disk) between two entries.
    const std::wstring longList = Put(L"lists\\long.m3u", "#EXTM3U\r\nfirst.wav\r\n");
    {
        HANDLE file = CreateFileW(longList.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER at;
        at.QuadPart = (1LL << 30) + 20;
        ASSERT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
        const char tail[] = "\r\nlast.wav\r\n";
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, tail, sizeof tail - 1, &written, nullptr));
        CloseHandle(file);
    }
    const std::wstring pls =
        Put(L"lists\\huge.pls", "[playlist]\r\nNumberOfEntries=2147483647\r\n"
                                "File1=p1.wav\r\nFile3=p3.wav\r\nVersion=2\r\n");
    const std::wstring self = Put(L"lists\\self.m3u", "self.m3u\r\ns1.wav\r\n");
    const std::wstring x = Put(L"lists\\x.m3u", "y.m3u\r\nx1.wav\r\n");
    Put(L"lists\\y.m3u", "x.m3u\r\ny1.wav\r\n");
    std::string garbage;
    for (int i = 0; i < 20000; ++i)
        garbage.push_back(i % 40 == 39 ? '\n'
                          : i % 7 == 0 ? '\x01'
                                       : static_cast<char>(0x80 + i % 128));
    const std::wstring binary = Put(L"lists\\garbage.m3u", garbage);
    // A shortcut whose target is the shortcut itself.
    const std::wstring shortcut = Folder().Path(L"lists\\self.lnk");
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        IShellLinkW *link = nullptr;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IShellLinkW, reinterpret_cast<void **>(&link))));
        IPersistFile *persist = nullptr;
        ASSERT_TRUE(
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&persist))));
        link->SetPath(shortcut.c_str());
        EXPECT_TRUE(SUCCEEDED(persist->Save(shortcut.c_str(), TRUE)));
        persist->Release();
        link->Release();
        CoUninitialize();
    }
    // Made on the host side by the suite's fixture: a\b\up leads back to a.
    const std::wstring tree = FromUnixPath(VELMOR_LINK_TREE);

    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    for (const std::wstring &path : {longList, pls, self, x, binary, shortcut, tree})
        Add(w, path);
    const std::wstring lists = Folder().Path(L"lists\\");
    const std::vector<std::wstring> expected = {
        lists + L"first.wav", lists + L"last.wav",  lists + L"p1.wav",
        lists + L"p3.wav",    lists + L"s1.wav",    lists + L"y1.wav",
        lists + L"x1.wav",    tree + L"\\a\\1.wav", tree + L"\\a\\b\\2.wav"};
    ASSERT_TRUE(WaitForCount(w, static_cast<LRESULT>(expected.size()), 60000))
        << "count " << SendCode(w, kCountCode).value;
    EXPECT_EQ(EntryFiles(w), expected);
    EXPECT_EQ(Code(w, 0), kVersionWord);
    CloseAndWait(player, w);
}

// ---- dialogs ----

using PlaylistDialogs = PlaylistFilesTest;

TEST_F(PlaylistDialogs, SaveOpenAndOpenFilesGoThroughTheSeam) {
    const std::wstring a = PutWave(L"music\\a.wav");
    const std::wstring b = PutWave(L"music\\b.wav");
    const std::wstring in = Put(L"music\\in.pls", "[playlist]\r\nFile1=x.wav\r\nFile2=y.wav\r\n");
    const std::wstring music = Folder().Path(L"music");
    StartOptions options;
    options.env = {{L"VELMOR_TEST_FILE_ANSWERS", music + L"\\out.pls|" + music + L"\\out.m3u8|" +
                                                     in + L"|" + music + L"*a.wav*b.wav|"}};
    Process player;
    HWND w = StartPlayer(player, L"/ADD \"" + a + L"\"", options);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitForCount(w, 1));

    // The entry's title was never read: the lists hold its path alone.
    Command(w, kSavePlaylist);
    EXPECT_EQ(ReadFileBytes(music + L"\\out.pls").value_or("<none>"),
              "[playlist]\r\nFile1=a.wav\r\nNumberOfEntries=1\r\nVersion=2\r\n");
    Command(w, kSavePlaylist);
    EXPECT_EQ(ReadFileBytes(music + L"\\out.m3u8").value_or("<none>"),
              std::string(kBom) + "#EXTM3U\r\na.wav\r\n");

    Command(w, kOpenPlaylist);
    ASSERT_TRUE(WaitUntil([&] { return EntryFiles(w).size() == 2 && EntryFiles(w)[0] != a; }));
    EXPECT_EQ(EntryFiles(w), (std::vector<std::wstring>{music + L"\\x.wav", music + L"\\y.wav"}));

    Command(w, kOpenFiles);
    ASSERT_TRUE(WaitUntil([&] {
        return EntryFiles(w) == std::vector<std::wstring>{a, b};
    })) << ToUtf8(EntryFiles(w).empty() ? L"" : EntryFiles(w)[0]);

    // The answers are used up: the dialog counts as cancelled and nothing is written.
    Command(w, kSavePlaylist);
    CloseAndWait(player, w);

    const std::vector<std::string> saves = Dialogs("savefile");
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_TRUE(saves[0].starts_with("savefile\tСохранить список\t")) << saves[0];
    EXPECT_TRUE(saves[0].ends_with("\t" + ToUtf8(music) + "\\out.pls")) << saves[0];
    EXPECT_TRUE(saves[2].ends_with("\t")) << "cancelled: " << saves[2];
    const std::vector<std::string> opens = Dialogs("openfile\t");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_TRUE(opens[0].starts_with("openfile\tОткрыть список\t" + ToUtf8(music) + "\t"))
        << opens[0];
    const std::vector<std::string> many = Dialogs("openfiles");
    ASSERT_EQ(many.size(), 1u);
    EXPECT_TRUE(many[0].starts_with("openfiles\tОткрыть файл(ы)\t")) << many[0];
}

// Without the playlist-manager component no list is read: the open dialog says why, and the
// default list that could not be read is still on disk, unchanged, after the player closed.
TEST_F(PlaylistDialogs, WithoutThePlaylistComponentTheListIsKept) {
    ASSERT_TRUE(DeleteFileW(Folder().Path(L"System\\playlistmgr.v5s").c_str()));
    const std::string list = std::string(kBom) + "#EXTM3U\r\n#EXTINF:5,Kept\r\nkept.wav\r\n";
    Put(L"Velmor.m3u8", list);
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    Command(w, kOpenPlaylist);
    CloseAndWait(player, w);
    EXPECT_EQ(ReadFileBytes(Folder().Path(L"Velmor.m3u8")), list);
    const std::vector<std::string> errors = Dialogs("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "error\tОшибка загрузки списка\tНет поддержки плей-листов.\\nНужно "
                         "переустановить Velmor.");
}

// ---- bookmarks and the HTML view ----

using Bookmarks = PlaylistFilesTest;

TEST_F(Bookmarks, AddedFromThePlayerAndFromABookmarkStart) {
    const std::wstring a = PutWave(L"a.wav");
    const std::wstring b = PutWave(L"b.wav");
    const std::wstring c = PutWave(L"c.wav");
    InstallTestPlugin(L"gen_test.dll");
    Process player;
    HWND w = StartPlayer(player, L"/ADD \"" + a + L"\"", PluginOptions());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitForCount(w, 1));
    Command(w, kAddBookmark);
    EXPECT_EQ(SendCopyData(w, kAddBookmarkWide, b).value, 1);
    Command(w, kEditBookmarks);
    CloseAndWait(player, w);
    // A start in bookmark mode with no player running: the title is read from the file.
    const std::optional<DWORD> code = RunToExit(ClassArg() + L"/NOREG /BOOKMARK \"" + c + L"\"");
    EXPECT_EQ(code, std::optional<DWORD>(0));

    const std::string ansi = [&] {
        std::string out;
        for (const std::wstring *path : {&a, &b, &c}) {
            const std::string p = ToUtf8(*path); // ASCII folder names in the tests
            const std::string name = p.substr(p.find_last_of('\\') + 1);
            out += p + "\r\n" + name.substr(0, name.size() - 4) + "\r\n";
        }
        return out;
    }();
    EXPECT_EQ(ReadFileBytes(Folder().Path(L"Velmor.bm")).value_or("<none>"), ansi);
    // Plug-ins watching the main window hear of each bookmark added (code 129).
    int notices = 0;
    for (const std::string &call : PluginLog("gen_test.dll"))
        notices += call.starts_with("ipc 129 ") && call != "ipc 129 0";
    EXPECT_EQ(notices, 2);
    const std::vector<std::string> boxes = Dialogs("info");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "info\tVelmor\tПравка закладок возможна, только если у Вас установлена "
                        "Медиа Библиотека");
}

TEST_F(Bookmarks, HtmlViewIsWrittenEscapedAndOpened) {
    Put(L"Velmor.m3u8",
        std::string(kBom) +
            "#EXTM3U\r\n#EXTINF:100,R&B <live>\r\na.wav\r\n"
            "#EXTINF:200,\"Quoted\" & 'single'\r\nb.wav\r\n#EXTINF:-1,Open\r\nc.wav\r\n");
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitForCount(w, 3));
    Command(w, kHtmlView);
    CloseAndWait(player, w);
    const std::vector<std::string> opened = Dialogs("shell\topen\t");
    ASSERT_EQ(opened.size(), 1u);
    const std::wstring page = FromUtf8(opened[0].substr(std::string_view("shell\topen\t").size()));
    EXPECT_NE(page.find(L"VHT"), std::wstring::npos) << ToUtf8(page);
    EXPECT_TRUE(page.ends_with(L".html")) << ToUtf8(page);
    const std::string html = ReadFileBytes(page).value_or("");
    EXPECT_NE(html.find("1. R&amp;B &lt;live&gt; (1:40)<BR>"), std::string::npos) << html;
    EXPECT_NE(html.find("2. &quot;Quoted&quot; &amp; &#39;single&#39; (3:20)<BR>"),
              std::string::npos)
        << html;
    // Estimated with the entry of no length: 300 + 300 / 2 = 450 s.
    EXPECT_NE(html.find("Примерное время  списка:"), std::string::npos) << html;
    DeleteFileW(page.c_str());
}

// ---- dropped files ----

using DroppedFiles = PlaylistFilesTest;

// Files dropped on the main window are opened as the shell opens them: through the loader (a
// playlist read, a folder scanned), replacing the list.
TEST_F(DroppedFiles, GoThroughTheLoaderAndReplaceTheList) {
    const std::wstring old = PutWave(L"old.wav");
    const std::wstring list = Put(L"drop\\list.m3u", "one.wav\r\ntwo.wav\r\n");
    const std::wstring inside = PutWave(L"drop\\tree\\in.wav");
    InstallTestPlugin(L"gen_test.dll");
    ASSERT_TRUE(WriteFileBytes(Folder().Path(L"plugins.ctl"),
                               "gen_test.dll:probe=drop:" + ToUtf8(list) + "|" +
                                   ToUtf8(Folder().Path(L"drop\\tree")) + "\n"));
    Process player;
    HWND w = StartPlayer(player, L"/ADD \"" + old + L"\"", PluginOptions());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitForCount(w, 1));
    (void)Code(w, kProbeCode);
    const std::wstring drop = Folder().Path(L"drop\\");
    const std::vector<std::wstring> expected = {drop + L"one.wav", drop + L"two.wav", inside};
    EXPECT_TRUE(WaitUntil([&] { return EntryFiles(w) == expected; }));
    CloseAndWait(player, w);
}

// ---- playlist addresses ----

using PlaylistUrls = PlaylistFilesTest;

TEST_F(PlaylistUrls, ComeThroughTheDownloadSeam) {
    const std::wstring remote = Put(
        L"remote.m3u", "#EXTM3U\r\n#EXTINF:-1,One\r\nhttp://radio.example/one\r\nC:\\far.wav\r\n");
    const std::wstring table =
        Put(L"downloads.txt", "http://lists.example/remote.m3u\t" + ToUtf8(remote) + "\n");
    StartOptions options;
    options.env = {{L"VELMOR_TEST_DOWNLOADS", table}};
    Process player;
    HWND w = StartPlayer(player, L"", options);
    ASSERT_NE(w, nullptr);
    Add(w, L"http://lists.example/remote.m3u");
    Add(w, L"http://lists.example/gone.pls"); // the download fails: nothing is added
    Add(w, L"http://radio.example/live");     // not a list: one entry
    const std::vector<std::wstring> expected = {L"http://radio.example/one", L"C:\\far.wav",
                                                L"http://radio.example/live"};
    ASSERT_TRUE(WaitForCount(w, 3));
    EXPECT_EQ(EntryFiles(w), expected);
    CloseAndWait(player, w);
}

// ---- the media library ----

using MediaLibrary = PlaylistFilesTest;

TEST_F(MediaLibrary, RequestsAnswerZeroWithoutTheLibrary) {
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Code(w, 639, 5), 0);
    EXPECT_EQ(Code(w, 640), 0);
    Command(w, 45007);
    // Another process cannot register names: its pointers mean nothing here.
    EXPECT_EQ(Code(w, 65536, 0x00400000), 0);
    EXPECT_EQ(Code(w, 0), kVersionWord);
    CloseAndWait(player, w);
}

TEST_F(MediaLibrary, RequestsReachTheWindowTheLibraryRegistered) {
    InstallTestPlugin(L"gen_lib.dll");
    Process player;
    HWND w = StartPlayer(player, L"", PluginOptions());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Code(w, 639, 5), 1005);
    EXPECT_EQ(Code(w, 640), 1000);
    Command(w, 45007); // hidden: shown first
    Command(w, 45008);
    CloseAndWait(player, w);
    std::vector<std::string> calls;
    for (const std::string &call : PluginLog("gen_lib.dll"))
        if (call != "asked window")
            calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"registered 65537 65537", "request 2304 5",
                                               "request 2305 0", "show", "request 261 7",
                                               "request 261 8", "quit"}));
}

} // namespace
} // namespace velmor::systest
