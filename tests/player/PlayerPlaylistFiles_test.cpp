// The player's playlist files: the default list read in the background and appended whole,
// written back unchanged; paths handed over as the loader sees them, in the order they came,
// with long loads off the calling thread and their progress; clears and saves while a load is
// pending; the open and save dialogs through the dialog seam; bookmarks and the HTML view.
#include "player/Player.h"

#include "player/Commands.h"
#include "playlist/Bookmarks.h"

#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace velmor {
namespace {

using playertest::PlayerRig;
using playertest::RecordingObserver;

constexpr char kBom[] = "\xEF\xBB\xBF";

std::vector<std::u16string> Paths(Player &player) {
    std::vector<std::u16string> paths;
    Playlist &list = player.ThePlaylist();
    for (std::int32_t i = 0; i < list.Count(); ++i)
        paths.push_back(list.Path(i));
    return paths;
}

std::u16string Numbered(std::u16string_view folder, int n) {
    const std::string digits = std::to_string(n);
    return std::u16string(folder) + u"\\" + std::u16string(digits.begin(), digits.end()) + u".wav";
}

// ---- the default list ----

TEST(PlayerDefaultList, LoadsInTheBackgroundAndGoesInWholeWithOneNotice) {
    PlayerRig rig;
    std::string list = std::string(kBom) + "#EXTM3U\r\n";
    for (int i = 0; i < 3000; ++i)
        list += "#EXTINF:" + std::to_string(i) + ",T" + std::to_string(i) + "\r\nsub\\" +
                std::to_string(i) + ".wav\r\n";
    rig.fs.Put(u"C:\\Lists\\Velmor.m3u8", list);
    rig.fs.Put(u"C:\\Lists\\Velmor.m3u", "#EXTM3U\r\nold.wav\r\n");
    RecordingObserver observer;
    rig.player.AddObserver(observer);
    rig.player.LoadDefaultList();
    // The position read at start is for the list that is still loading.
    rig.player.RestorePosition(2999);
    EXPECT_TRUE(rig.player.Loading());
    EXPECT_EQ(rig.player.ThePlaylist().Count(), 0) << "entries arrive only when collected";
    const int writesBefore = rig.fs.writes;
    rig.player.SettleLoads(true);
    Playlist &playlist = rig.player.ThePlaylist();
    ASSERT_EQ(playlist.Count(), 3000);
    EXPECT_EQ(observer.playlistChanges, 1);
    EXPECT_EQ(playlist.Path(0), u"C:\\Lists\\sub\\0.wav");
    EXPECT_EQ(playlist.Title(2999), u"T2999");
    EXPECT_EQ(playlist.Length(2999), 2999);
    EXPECT_EQ(playlist.Current(), 2999);
    EXPECT_EQ(rig.fs.writes, writesBefore) << "reading the m3u8 writes nothing";
    ASSERT_FALSE(observer.progress.empty());
    EXPECT_TRUE(observer.progress.back().finished);
    EXPECT_FALSE(rig.player.Loading());
    rig.player.RemoveObserver(observer);
}

// A shutdown settles without the queued actions (no "play" asked meanwhile), but the position
// read at start still is the one stored; a clear meanwhile forgets it with the load.
TEST(PlayerDefaultList, ShutdownSettleKeepsThePositionReadAtStart) {
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "cleared meanwhile" : "closed while loading");
        PlayerRig rig;
        rig.fs.Put(u"C:\\Lists\\Velmor.m3u8",
                   std::string(kBom) + "#EXTM3U\r\na.wav\r\nb.wav\r\nc.wav\r\n");
        rig.player.LoadDefaultList();
        rig.player.RestorePosition(2);
        if (cleared) {
            (void)rig.player.ClearPlaylist();
            for (const char16_t *path : {u"C:\\x.wav", u"C:\\y.wav", u"C:\\z.wav"})
                rig.player.AddEntry(path, std::nullopt, -1);
        }
        rig.player.SettleLoads(false);
        EXPECT_EQ(rig.player.ThePlaylist().Count(), 3);
        EXPECT_EQ(rig.player.SettledPosition(), cleared ? 0 : 2);
    }
}

// What the player reads at start and writes at exit with nothing changed in between comes back
// byte for byte: relative and absolute paths, Cyrillic, '#', '&', '%', addresses, entries
// without a title, a length of -1.
TEST(PlayerDefaultList, SurvivesLoadAndSaveByteForByte) {
    const std::string m3u8 = std::string(kBom) +
                             "#EXTM3U\r\n"
                             "#EXTINF:61,\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F & 100%\r\n"
                             "a.wav\r\n"
                             "sub dir\\b #1.wav\r\n"
                             "#EXTINF:-1,No length\r\n"
                             "\\rooted\\c.wav\r\n"
                             "D:\\other\\d.wav\r\n"
                             "C:\\Lists\\#hash.wav\r\n"
                             "#EXTINF:-1,Radio\r\n"
                             "http://radio.example/stream?x=1&y=%20\r\n";
    const std::string m3u = "#EXTM3U\r\n"
                            "#EXTINF:61,\xCF\xE5\xF1\xED\xFF & 100%\r\n"
                            "a.wav\r\n"
                            "sub dir\\b #1.wav\r\n"
                            "#EXTINF:-1,No length\r\n"
                            "\\rooted\\c.wav\r\n"
                            "D:\\other\\d.wav\r\n"
                            "C:\\Lists\\#hash.wav\r\n"
                            "#EXTINF:-1,Radio\r\n"
                            "http://radio.example/stream?x=1&y=%20\r\n";
    PlayerRig rig;
    rig.fs.Put(u"C:\\Lists\\Velmor.m3u8", m3u8);
    rig.fs.Put(u"C:\\Lists\\Velmor.m3u", m3u);
    rig.player.LoadDefaultList();
    rig.player.SettleLoads(true);
    ASSERT_EQ(rig.player.ThePlaylist().Count(), 6);
    ASSERT_TRUE(rig.player.SaveDefaultList());
    EXPECT_EQ(rig.fs.Text(u"C:\\Lists\\Velmor.m3u8"), m3u8);
    EXPECT_EQ(rig.fs.Text(u"C:\\Lists\\Velmor.m3u"), m3u);
}

// A long list costs seconds to write; files that hold it already are left alone, until
// anything they hold changes (a title read counts, notice or not).
TEST(PlayerDefaultList, FilesThatHoldTheListAreNotWrittenAgain) {
    PlayerRig rig;
    rig.fs.Put(u"C:\\Lists\\Velmor.m3u8", std::string(kBom) + "#EXTM3U\r\na.wav\r\nb.wav\r\n");
    rig.fs.Put(u"C:\\Lists\\Velmor.m3u", "#EXTM3U\r\na.wav\r\nb.wav\r\n");
    rig.player.LoadDefaultList();
    rig.player.SettleLoads(true);
    (void)rig.player.ThePlaylist().SetCurrent(1);
    const int before = rig.fs.writes;
    EXPECT_TRUE(rig.player.SaveDefaultList());
    EXPECT_EQ(rig.fs.writes, before);
    EXPECT_TRUE(rig.player.SaveDefaultList(true)) << "asked for in so many words";
    EXPECT_EQ(rig.fs.writes, before + 2);
    rig.player.ThePlaylist().RefreshInfo(0);
    EXPECT_TRUE(rig.player.SaveDefaultList());
    EXPECT_EQ(rig.fs.writes, before + 4);
    EXPECT_NE(rig.fs.Text(u"C:\\Lists\\Velmor.m3u8").find("#EXTINF"), std::string::npos);
    EXPECT_TRUE(rig.player.SaveDefaultList());
    EXPECT_EQ(rig.fs.writes, before + 4);
    rig.fs.files.erase(u"C:\\Lists\\Velmor.m3u");
    EXPECT_TRUE(rig.player.SaveDefaultList());
    EXPECT_EQ(rig.fs.writes, before + 6);
}

TEST(PlayerDefaultList, AnOlderAnsiListIsConvertedAtOnce) {
    PlayerRig rig;
    rig.fs.Put(u"C:\\Lists\\Velmor.m3u", "#EXTM3U\r\n#EXTINF:7,\xCF\xE5\xF1\xED\xFF\r\na.wav\r\n");
    rig.player.LoadDefaultList();
    rig.player.SettleLoads(true);
    EXPECT_EQ(rig.player.ThePlaylist().Title(0), u"\u041F\u0435\u0441\u043D\u044F");
    EXPECT_EQ(rig.fs.Text(u"C:\\Lists\\Velmor.m3u8"),
              std::string(kBom) + "#EXTM3U\r\n#EXTINF:7,"
                                  "\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F\r\na.wav\r\n");
}

// A list that exists but cannot be read now (a locked file, no playlist-manager component) is
// never replaced by an empty one: the next start still has it.
TEST(PlayerDefaultList, AnUnreadableListIsNeverOverwritten) {
    const std::string list = std::string(kBom) + "#EXTM3U\r\na.wav\r\n";
    for (const bool noService : {false, true}) {
        PlayerRig rig;
        rig.fs.Put(u"C:\\Lists\\Velmor.m3u8", list);
        rig.fs.failReads = !noService;
        rig.withService = !noService;
        rig.player.LoadDefaultList();
        rig.player.SettleLoads(true);
        rig.fs.failReads = false;
        rig.player.AddEntry(u"C:\\new.wav", u"New", 1);
        EXPECT_FALSE(rig.player.SaveDefaultList()) << noService;
        EXPECT_EQ(rig.fs.Text(u"C:\\Lists\\Velmor.m3u8"), list) << noService;
        EXPECT_FALSE(rig.fs.FileExists(u"C:\\Lists\\Velmor.m3u")) << noService;
    }
}

TEST(PlayerDefaultList, SaveWritesTheWritableEntriesAndAFailedSaveKeepsTheOldFiles) {
    PlayerRig rig;
    Playlist &playlist = rig.player.ThePlaylist();
    playlist.AppendEntry(u"C:\\Lists\\a.wav", u"\u0410", 12);
    playlist.AppendEntry(u"C:\\Lists\\x.wav", std::nullopt, -1); // title never read
    playlist.AppendEntry(u"C:\\Lists\\radio.pls", u"Radio", -1, "acurtain");
    playlist.AppendHiddenEntry(u"http://h/1", u"one", -1);
    playlist.AppendEntry(u"http://h/2", u"two", -1);
    playlist.AppendEntry(u"E:\\z.wav", u"Z", 3);
    ASSERT_TRUE(rig.player.SaveDefaultList());
    // Entries with an extra text or alternatives are not written; the rest keep their order.
    EXPECT_EQ(rig.fs.Text(u"C:\\Lists\\Velmor.m3u"),
              "#EXTM3U\r\n#EXTINF:12,\xC0\r\na.wav\r\nx.wav\r\n#EXTINF:3,Z\r\nE:\\z.wav\r\n");
    rig.fs.failWrites = true;
    playlist.AppendEntry(u"E:\\more.wav", u"M", 3);
    EXPECT_FALSE(rig.player.SaveDefaultList());
    rig.fs.failWrites = false;
    EXPECT_EQ(rig.fs.Text(u"C:\\Lists\\Velmor.m3u").find("more"), std::string::npos);

    // What was written reads back as the same entries.
    PlayerRig back;
    back.fs.files = rig.fs.files;
    back.player.LoadDefaultList();
    back.player.SettleLoads(true);
    EXPECT_EQ(Paths(back.player), (std::vector<std::u16string>{u"C:\\Lists\\a.wav",
                                                               u"C:\\Lists\\x.wav", u"E:\\z.wav"}));
    EXPECT_FALSE(back.player.ThePlaylist().InfoKnown(1));
    EXPECT_EQ(back.player.ThePlaylist().Length(0), 12);
}

// ---- paths handed to the player ----

// A tree, a playlist and plain files handed over one after another end up in that order,
// whichever of them had to load in the background; nothing of the tree's files is read.
TEST(PlayerPaths, KeepTheirOrderWhateverLoadsInTheBackground) {
    PlayerRig rig;
    for (int i = 0; i < 3; ++i)
        rig.fs.Put(Numbered(u"C:\\Tree\\b", i), "RIFF");
    rig.fs.Put(u"C:\\Tree\\a.wav", "RIFF");
    rig.fs.Put(u"C:\\Tree\\cover.jpg", "");
    rig.fs.Put(u"C:\\Lists\\mix.m3u", "#EXTM3U\r\n#EXTINF:5,Five\r\nfive.wav\r\n");
    rig.fs.Put(u"C:\\One\\x.wav", "RIFF");
    rig.player.AddFiles(u"C:\\One\\x.wav"); // nothing pending: in at once
    EXPECT_EQ(rig.player.ThePlaylist().Count(), 1);
    rig.player.AddFiles(u"C:\\Tree");
    rig.player.AddFiles(u"C:\\One\\x.wav"); // behind the tree
    rig.player.AddFiles(u"C:\\Lists\\mix.m3u");
    rig.player.AddFiles(u"http://radio.example/live");
    EXPECT_EQ(rig.player.ThePlaylist().Count(), 1);
    rig.player.SettleLoads(true);
    EXPECT_EQ(Paths(rig.player),
              (std::vector<std::u16string>{u"C:\\One\\x.wav", u"C:\\Tree\\a.wav",
                                           u"C:\\Tree\\b\\0.wav", u"C:\\Tree\\b\\1.wav",
                                           u"C:\\Tree\\b\\2.wav", u"C:\\One\\x.wav",
                                           u"C:\\Lists\\five.wav", u"http://radio.example/live"}));
    EXPECT_EQ(rig.player.ThePlaylist().Title(6), u"Five");
}

TEST(PlayerPaths, PlayOnAnEmptyListWaitsForTheEntriesThatAreLoading) {
    PlayerRig rig;
    rig.fs.Put(u"C:\\Tree\\a.wav", "RIFF");
    rig.fs.Put(u"C:\\Tree\\b.wav", "RIFF");
    rig.Start();
    rig.player.AddFiles(u"C:\\Tree");
    rig.player.PlayFirst();
    EXPECT_EQ(rig.player.Status(), PlayStatus::Stopped);
    rig.player.SettleLoads(true);
    EXPECT_EQ(rig.player.Status(), PlayStatus::Playing);
    EXPECT_EQ(rig.Module().played, std::vector<std::u16string>{u"C:\\Tree\\a.wav"});
    // A shutdown's settle brings the entries in but starts nothing.
    rig.player.Controller()->StopPlayback(true);
    rig.player.ClearPlaylist();
    rig.player.AddFiles(u"C:\\Tree");
    EXPECT_TRUE(rig.player.Command(cmd::kPlay));
    rig.player.SettleLoads(false);
    EXPECT_EQ(rig.player.ThePlaylist().Count(), 2);
    EXPECT_EQ(rig.player.Status(), PlayStatus::Stopped);
}

// A clear drops what is still loading (the hand-over's clear must not see the default list
// come back), unless `rmudhack` keeps the list; a save waits for what is loading, so closing
// during a load loses nothing.
TEST(PlayerPaths, ClearsDropPendingLoadsAndSavesWaitForThem) {
    PlayerRig rig;
    rig.fs.Put(u"C:\\Lists\\Velmor.m3u8", std::string(kBom) + "#EXTM3U\r\nold.wav\r\n");
    rig.fs.Put(u"C:\\Tree\\t.wav", "RIFF");
    rig.player.LoadDefaultList();
    rig.player.ClearPlaylist();
    rig.player.AddFiles(u"C:\\new.wav");
    rig.player.SettleLoads(true);
    EXPECT_EQ(Paths(rig.player), std::vector<std::u16string>{u"C:\\new.wav"});

    rig.ini.Write(kConfigSection, "rmudhack", "666");
    rig.player.AddFiles(u"C:\\Tree");
    rig.player.ClearPlaylist();
    rig.ini.Write(kConfigSection, "rmudhack", nullptr);
    ASSERT_TRUE(rig.player.SaveDefaultList());
    EXPECT_EQ(rig.fs.Text(u"C:\\Lists\\Velmor.m3u8"),
              std::string(kBom) + "#EXTM3U\r\n\\new.wav\r\n\\Tree\\t.wav\r\n");
}

// A long scan reports how far it came, ends with a finished notice, and the files' contents are
// never read.
TEST(PlayerPaths, FolderScansReportProgressAndReadNoFile) {
    PlayerRig rig;
    constexpr int kFolders = 40;
    constexpr int kPerFolder = 100;
    for (int f = 0; f < kFolders; ++f)
        for (int i = 0; i < kPerFolder; ++i)
            rig.fs.Put(Numbered(u"C:\\Big\\" + std::u16string(1, char16_t(u'A' + f % 26)) +
                                    std::u16string(1, char16_t(u'a' + f / 26)),
                                i),
                       "RIFF");
    RecordingObserver observer;
    rig.player.AddObserver(observer);
    rig.player.AddFiles(u"C:\\Big");
    // Collected the way the UI thread does when woken, until the scan is in.
    while (rig.player.Loading()) {
        rig.player.CollectLoads();
        std::this_thread::yield();
    }
    EXPECT_EQ(rig.player.ThePlaylist().Count(), kFolders * kPerFolder);
    ASSERT_FALSE(observer.progress.empty());
    EXPECT_TRUE(observer.progress.back().finished);
    for (std::size_t i = 0; i + 1 < observer.progress.size(); ++i) {
        EXPECT_FALSE(observer.progress[i].finished);
        EXPECT_LE(observer.progress[i].entries, kFolders * kPerFolder);
    }
    EXPECT_GT(rig.wakes.load(), 0);
    EXPECT_EQ(rig.listFiles.opened.load(), 0);
    rig.player.RemoveObserver(observer);
}

// Background loads make placeholders; with `riol` the titles are read afterwards on the
// collecting thread, a slice at a time, each slice asking to be woken again for the next.
TEST(PlayerPaths, WithReadInfoOnAddTitlesAreReadInSlicesAfterTheLoad) {
    PlayerRig rig;
    rig.config.SetInt(Key::riol, 1);
    for (int i = 0; i < 50; ++i)
        rig.fs.Put(Numbered(u"C:\\Tree", i), "RIFF");
    rig.player.AddFiles(u"C:\\Tree");
    rig.player.SettleLoads(true);
    Playlist &playlist = rig.player.ThePlaylist();
    ASSERT_EQ(playlist.Count(), 50);
    EXPECT_FALSE(playlist.InfoKnown(49)) << "the worker reads no file";
    int collects = 0;
    const auto allKnown = [&] {
        for (int i = 0; i < playlist.Count(); ++i)
            if (!playlist.InfoKnown(i))
                return false;
        return true;
    };
    while (!allKnown() && collects < 10000) {
        const int wakes = rig.wakes.load();
        rig.player.CollectLoads();
        ++collects;
        if (!allKnown())
            EXPECT_GT(rig.wakes.load(), wakes) << "a slice that left work asks to be woken";
    }
    EXPECT_TRUE(allKnown());
    // Nothing pending any more: collecting reads nothing and asks for nothing.
    const int wakes = rig.wakes.load();
    rig.player.CollectLoads();
    EXPECT_EQ(rig.wakes.load(), wakes);
}

// ---- dialogs ----

TEST(PlayerDialogs, SaveWritesTheFormatTheNameAsksFor) {
    PlayerRig rig;
    rig.strings[307] = u"Сохранить список";
    rig.player.AddEntry(u"C:\\Music\\a.wav", u"A", 61);
    rig.player.AddEntry(u"C:\\Other\\b.wav", u"B", 2);
    rig.dialogs.answers = {u"C:\\Music\\list.PLS", u"C:\\Music\\list.M3U8", std::nullopt};
    EXPECT_EQ(rig.player.SavePlaylistDialog(), 1);
    EXPECT_EQ(rig.fs.Text(u"C:\\Music\\list.PLS"),
              "[playlist]\r\nFile1=a.wav\r\nTitle1=A\r\nLength1=61\r\n"
              "File2=\\Other\\b.wav\r\nTitle2=B\r\nLength2=2\r\n"
              "NumberOfEntries=2\r\nVersion=2\r\n");
    EXPECT_EQ(rig.player.SavePlaylistDialog(), 1);
    EXPECT_EQ(rig.fs.Text(u"C:\\Music\\list.M3U8"),
              std::string(kBom) + "#EXTM3U\r\n#EXTINF:61,A\r\na.wav\r\n#EXTINF:2,B\r\n"
                                  "\\Other\\b.wav\r\n");
    EXPECT_EQ(rig.player.SavePlaylistDialog(), 0);
    ASSERT_EQ(rig.dialogs.asked.size(), 3u);
    const FileDialogRequest &request = rig.dialogs.asked[0];
    EXPECT_EQ(request.kind, FileDialogKind::Save);
    EXPECT_EQ(request.title, u"Сохранить список");
    EXPECT_EQ(request.defaultExtension, u"m3u");
    // The name chosen last is offered again, in the folder chosen last.
    EXPECT_EQ(rig.dialogs.asked[2].fileName, u"list.M3U8");
    EXPECT_EQ(rig.dialogs.asked[2].folder, u"C:\\Music");
    EXPECT_EQ(request.filter.substr(0, 11), std::u16string(u"M3U список\0", 11));
}

TEST(PlayerDialogs, OpenPlaylistReplacesTheListAndStops) {
    PlayerRig rig;
    rig.fs.Put(u"C:\\L\\new.pls", "[playlist]\r\nFile1=n1.wav\r\nFile2=n2.wav\r\n");
    rig.Start();
    rig.player.AddEntry(u"C:\\old.wav", u"Old", 1);
    rig.player.PlayFirst();
    rig.dialogs.answers = {u"C:\\L\\new.pls"};
    EXPECT_EQ(rig.player.OpenPlaylistDialog(-1), 1);
    rig.player.SettleLoads(true);
    EXPECT_EQ(Paths(rig.player), (std::vector<std::u16string>{u"C:\\L\\n1.wav", u"C:\\L\\n2.wav"}));
    EXPECT_EQ(rig.player.Status(), PlayStatus::Stopped);
    ASSERT_EQ(rig.dialogs.asked.size(), 1u);
    EXPECT_EQ(rig.dialogs.asked[0].defaultExtension, u"pls");
    // The service's own filter: pairs of texts, each zero-terminated.
    EXPECT_NE(rig.dialogs.asked[0].filter.find(u"*.pls"), std::u16string::npos);

    // Without the playlist-manager component the dialog explains why it cannot open.
    rig.strings[303] = u"Нет поддержки плей-листов.";
    rig.strings[304] = u"Ошибка загрузки списка";
    rig.withService = false;
    EXPECT_EQ(rig.player.OpenPlaylistDialog(-1), 0);
    ASSERT_EQ(rig.dialogs.boxes.size(), 1u);
    EXPECT_EQ(rig.dialogs.boxes[0].caption, u"Ошибка загрузки списка");
    EXPECT_EQ(rig.dialogs.asked.size(), 1u);
}

TEST(PlayerDialogs, OpenFilesReplacesTheListAndPlaysTheFirst) {
    PlayerRig rig;
    rig.fs.Put(u"C:\\M\\a.wav", "RIFF");
    rig.fs.Put(u"C:\\M\\list.m3u", "#EXTM3U\r\nc.wav\r\nd.wav\r\n");
    rig.Start();
    rig.player.AddEntry(u"C:\\old.wav", u"Old", 1);
    rig.dialogs.answers = {std::u16string(u"C:\\M\0a.wav\0list.m3u\0", 20)};
    rig.player.OpenFilesDialog();
    rig.player.SettleLoads(true);
    EXPECT_EQ(Paths(rig.player),
              (std::vector<std::u16string>{u"C:\\M\\a.wav", u"C:\\M\\c.wav", u"C:\\M\\d.wav"}));
    EXPECT_EQ(rig.Module().played, std::vector<std::u16string>{u"C:\\M\\a.wav"});
    EXPECT_EQ(rig.dialogs.asked.at(0).kind, FileDialogKind::OpenFiles);
}

// ---- bookmarks and the HTML view ----

TEST(PlayerBookmarks, AreAppendedAnnouncedAndExported) {
    PlayerRig rig;
    RecordingObserver observer;
    rig.player.AddObserver(observer);
    rig.player.AddBookmarkForPath(u"\"C:\\Music\\\u0411 & <c>.wav\"");
    rig.player.AddEntry(u"C:\\Music\\cur.wav", u"Current \"one\"", 5);
    rig.player.AddCurrentBookmark();
    // No input plug-in takes the file here, so the title lookup gives the path itself.
    EXPECT_EQ(rig.fs.Text(u"C:\\Velmor\\Velmor.bm"),
              "C:\\Music\\\xC1 & <c>.wav\r\nC:\\Music\\\xC1 & <c>.wav\r\n"
              "C:\\Music\\cur.wav\r\nCurrent \"one\"\r\n");
    ASSERT_EQ(observer.bookmarks.size(), 2u);
    EXPECT_EQ(observer.bookmarks[1].second, "Current \"one\"");
    ASSERT_TRUE(rig.player.ExportBookmarksXml(u"C:\\Temp\\b.xml", 1));
    EXPECT_EQ(rig.fs.Text(u"C:\\Temp\\b.xml"),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?><bookmarks>\n"
              "<bookmark file=\"C:\\Music\\\xC1 &amp; &lt;c&gt;.wav\" "
              "title=\"C:\\Music\\\xC1 &amp; &lt;c&gt;.wav\"/>\n</bookmarks>");
    rig.player.RemoveObserver(observer);
    // No bookmark file: nothing is exported.
    PlayerRig empty;
    EXPECT_FALSE(empty.player.ExportBookmarksXml(u"C:\\Temp\\b.xml", 0));
    EXPECT_FALSE(empty.fs.FileExists(u"C:\\Temp\\b.xml"));
}

TEST(PlayerHtmlView, IsWrittenEscapedAndOpenedOrTheFailureShown) {
    PlayerRig rig;
    rig.player.AddEntry(u"C:\\a.wav", u"R&B <live>", 100);
    rig.player.ShowHtmlView();
    ASSERT_EQ(rig.opened, std::vector<std::u16string>{u"C:\\Temp\\VHT1.html"});
    const std::string page = rig.fs.Text(u"C:\\Temp\\VHT1.html");
    EXPECT_NE(page.find("1. R&amp;B &lt;live&gt; (1:40)<BR>"), std::string::npos) << page;
    rig.fs.failWrites = true;
    rig.strings[231] = u"Ошибка записи HTML файла.";
    rig.player.ShowHtmlView();
    ASSERT_EQ(rig.dialogs.boxes.size(), 1u);
    EXPECT_EQ(rig.dialogs.boxes[0].text, u"Ошибка записи HTML файла.");
    EXPECT_EQ(rig.opened.size(), 1u);
}

} // namespace
} // namespace velmor
