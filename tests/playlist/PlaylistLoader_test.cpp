// The path loader over the real playlist-manager service and an in-memory tree: what each kind
// of path becomes, nested and self-including lists, the item information (hidden chains,
// curtains, repeats), folder scans with the extension filter and the sort rule, addresses
// through the download seam, and a whole load into the model with one change notice.
#include "playlist/PlaylistLoader.h"

#include "../platform/MemoryFileSystem.h"
#include "PlaylistFilesTestSupport.h"
#include "PlaylistTestSupport.h"
#include "base/Text.h"
#include "playlist/ModelLoaderTarget.h"
#include "playlist/PlaylistManagerService.h"

#include <gtest/gtest.h>

#include <map>

namespace velmor {
namespace {

using testing::MemoryPlaylistFiles;
using testing::RecordingTarget;

// Targets are matched by exact spelling, and unknown shortcuts count in resolved as well, so the
// counter shows how often the loader asked, not how often it got an answer.
class FakeShortcuts final : public ShortcutResolver {
public:
    std::map<std::u16string, std::u16string> targets;
    int resolved = 0;
    std::optional<std::u16string> Resolve(std::u16string_view shortcut) override {
        ++resolved;
        const auto it = targets.find(std::u16string(shortcut));
        if (it == targets.end())
            return std::nullopt;
        return it->second;
    }
};

// "Downloads" an address by copying the file the test put under that address.
class FakeDownloader final : public PlaylistDownloader {
public:
    explicit FakeDownloader(MemoryPlaylistFiles &files) : files_(files) {}
    std::map<std::u16string, std::string> content;
    std::vector<std::u16string> fetched;
    bool Download(std::u16string_view url, std::u16string_view file) override {
        // Recorded before the lookup, so failed downloads appear in the log too.
        fetched.emplace_back(url);
        const auto it = content.find(std::u16string(url));
        if (it == content.end())
            return false;
        // Writing into the shared tree is what lets the loader open the result like any local
        // file.
        files_.AddFile(file, it->second);
        return true;
    }

private:
    MemoryPlaylistFiles &files_;
};

class FakeCd final : public CdTrackCounter {
public:
    std::int32_t tracks = 3;
    // The drive is ignored: each one has the same number of tracks.
    std::int32_t TrackCount(std::u16string_view) override { return tracks; }
};

class FakePlayer final : public LoaderPlayer {
public:
    std::vector<bool> replaced;
    void ListReplaced(bool play) override { replaced.push_back(play); }
};

// Members are built in the order declared, so files must stay ahead of the service and the
// downloader that are constructed from it. Loaders made here point into the rig and must not
// outlive it.
struct Rig {
    MemoryPlaylistFiles files;
    PlaylistManagerService service{files};
    FakeShortcuts shortcuts;
    FakeDownloader downloader{files};
    FakeCd cd;
    FakePlayer player;
    RecordingTarget target;
    LoaderSettings settings;

    Rig() {
        // The letter case is mixed on purpose of the checks below: a.WAV has to match "wav" and
        // c.flac has to match "FLAC".
        settings.inputExtensions = {"mp3", "wav", "FLAC"};
        settings.downloadFile = u"C:\\Temp\\Velmor.tmp";
        settings.curtainPrefix = u"http://curtain.example/";
        files.AddFolder(u"C:\\Temp");
    }
    // Tests fill in settings before calling this, so the loader sees them whether it reads them at
    // construction or later.
    PlaylistLoader Loader(bool withService = true) {
        LoaderServices services;
        services.playlistManager = withService ? &service : nullptr;
        services.shortcuts = &shortcuts;
        services.downloader = &downloader;
        services.cd = &cd;
        services.player = &player;
        return PlaylistLoader(target, files, services, settings);
    }
};

// The paths go through one loader in a row, so the expected list also shows that nothing of one
// path leaks into the next.
TEST(PlaylistLoader, EachKindOfPath) {
    Rig rig;
    rig.files.AddFile(u"C:\\Music\\song.mp3", "ID3");
    rig.files.AddFile(u"C:\\Music\\list.m3u", "#EXTM3U\r\n#EXTINF:10,Ten\r\nten.mp3\r\n");
    rig.files.AddFile(u"C:\\Music\\noext-m3u", "#extm3u\r\nsniffed.mp3\r\n");
    rig.files.AddFile(u"C:\\Music\\noext-ref", "[Reference]\r\nRef1=mms://host/r\r\n");
    rig.files.AddFile(u"C:\\Music\\noext-data", "RIFF....WAVE");
    rig.files.AddFile(u"C:\\Music\\Folder\\b.mp3", "");
    rig.files.AddFile(u"C:\\Music\\Folder\\a.WAV", "");
    rig.files.AddFile(u"C:\\Music\\Folder\\cover.jpg", "");
    rig.files.AddFile(u"C:\\Music\\Folder\\Sub\\c.flac", "");
    rig.shortcuts.targets[u"C:\\Links\\song.lnk"] = u"C:\\Music\\song.mp3";
    // A two-step chain: to-link.lnk leads to song.lnk, which leads to the song, so one resolve is
    // not enough.
    rig.shortcuts.targets[u"C:\\Links\\to-link.lnk"] = u"C:\\Links\\song.lnk";
    rig.downloader.content[u"http://host/remote.pls"] = "[playlist]\r\nFile1=http://host/s1\r\n";
    PlaylistLoader loader = rig.Loader();
    for (const char16_t *path :
         {u"C:\\Music\\song.mp3", u"C:\\Links\\to-link.lnk", u"C:\\Links\\missing.lnk",
          u"cda://E", u"cda://E,7", u"http://host/stream", u"http://host/remote.pls",
          u"http://host/gone.m3u", u"C:\\Music\\list.m3u", u"C:\\Music\\noext-m3u",
          u"C:\\Music\\noext-ref", u"C:\\Music\\noext-data", u"C:\\Music\\Folder",
          u"D:\\not\\there.mp3"})
        loader.AddPath(path);
    // The drive alone becomes three entries, one for each track FakeCd reports, while track 7 is
    // taken as given although it is above that count. cover.jpg drops out because its extension is
    // not in the settings. noext-data has no playlist header and stays an entry, as does the file
    // that does not exist.
    const std::vector<std::u16string> expected = {
        u"C:\\Music\\song.mp3",
        u"C:\\Music\\song.mp3", // through a shortcut to a shortcut; the missing one adds nothing
        u"cda://E,1", u"cda://E,2", u"cda://E,3", u"cda://E,7",
        u"http://host/stream",
        u"http://host/s1", // the downloaded list's item; the failed download adds nothing
        u"C:\\Music\\ten.mp3", u"C:\\Music\\sniffed.mp3", u"mms://host/r",
        u"C:\\Music\\noext-data",
        u"C:\\Music\\Folder\\a.WAV", u"C:\\Music\\Folder\\b.mp3", u"C:\\Music\\Folder\\Sub\\c.flac",
        u"D:\\not\\there.mp3"};
    EXPECT_EQ(rig.target.Paths(), expected);
    // Index 8 is ten.mp3: two songs, four CD entries and two addresses come before it.
    EXPECT_EQ(rig.target.entries[8].title, u"Ten");
    EXPECT_EQ(rig.target.entries[8].seconds, 10);
    EXPECT_FALSE(rig.target.entries[0].title);
    // The download file is removed after every use, failed or not.
    EXPECT_EQ(rig.downloader.fetched,
              (std::vector<std::u16string>{u"http://host/remote.pls", u"http://host/gone.m3u"}));
    EXPECT_EQ(rig.files.KindOf(u"C:\\Temp\\Velmor.tmp"), PlaylistFileAccess::Kind::Missing);
    // Two deletions for two downloads. The failed one wrote no file, yet the loader still asks for
    // the removal.
    EXPECT_EQ(rig.files.deleted.size(), 2u);
    // A list that cannot be downloaded returns 1, apart from the 0 of a list that was read and the
    // -1 given when there is no service.
    EXPECT_EQ(loader.LoadPlaylistByExtension(u"http://host/gone.m3u", 1), 1);
    // Fourteen AddPath calls and the direct load just above make 15. The lists and folders read
    // inside them add no finish of their own.
    EXPECT_EQ(rig.target.finished, 15); // once per outermost call
}

TEST(PlaylistLoader, WithoutTheServiceEverythingIsAPlainEntry) {
    Rig rig;
    rig.files.AddFile(u"C:\\Music\\list.m3u", "a.mp3\r\n");
    PlaylistLoader loader = rig.Loader(false);
    // The direct call reports -1 and appends nothing; the AddPath calls below then keep the same
    // list as a plain entry.
    EXPECT_EQ(loader.LoadPlaylistByExtension(u"C:\\Music\\list.m3u", 1), -1);
    loader.AddPath(u"C:\\Music\\list.m3u");
    loader.AddPath(u"http://host/x.pls");
    EXPECT_EQ(rig.target.Paths(),
              (std::vector<std::u16string>{u"C:\\Music\\list.m3u", u"http://host/x.pls"}));
}

TEST(PlaylistLoader, ShortcutCyclesAddNothing) {
    Rig rig;
    rig.shortcuts.targets[u"C:\\self.lnk"] = u"C:\\self.lnk";
    rig.shortcuts.targets[u"C:\\a.lnk"] = u"C:\\b.lnk";
    // The way back to the first shortcut is spelled in capitals, so the cycle is found only if the
    // comparison ignores case.
    rig.shortcuts.targets[u"C:\\b.lnk"] = u"C:\\A.LNK";
    PlaylistLoader loader = rig.Loader();
    loader.AddPath(u"C:\\self.lnk");
    loader.AddPath(u"C:\\a.lnk");
    EXPECT_TRUE(rig.target.entries.empty());
    // One resolve for self.lnk and one each for a.lnk and b.lnk. Following A.LNK again would make
    // it four.
    EXPECT_LE(rig.shortcuts.resolved, 3);
}

// A list is skipped while it is still being read further up the chain. The guard has to cover
// indirect inclusion (outer, inner, back, outer) as well as a list that names itself.
TEST(PlaylistLoader, NestedListsExpandInPlaceAndSelfInclusionReadsOnce) {
    Rig rig;
    // The list names itself twice, once relative and once as a full path in capitals; both must be
    // recognized as the list now being read.
    rig.files.AddFile(u"C:\\L\\outer.m3u", "1.mp3\r\ninner.pls\r\n4.mp3\r\nouter.m3u\r\nC:\\L\\OUTER.M3U\r\n5.mp3\r\n");
    rig.files.AddFile(u"C:\\L\\inner.pls",
                      "[playlist]\r\nFile1=2.mp3\r\nFile2=back.m3u\r\nFile3=3.mp3\r\n");
    // Both lists named here are still open at this point, so back.m3u adds just back-only.mp3,
    // which lands between 2.mp3 and 3.mp3.
    rig.files.AddFile(u"C:\\L\\back.m3u", "outer.m3u\r\nback-only.mp3\r\ninner.pls\r\n");
    PlaylistLoader loader = rig.Loader();
    EXPECT_EQ(loader.LoadPlaylistByExtension(u"C:\\L\\outer.m3u", 1), 0);
    EXPECT_EQ(rig.target.Paths(),
              (std::vector<std::u16string>{u"C:\\L\\1.mp3", u"C:\\L\\2.mp3", u"C:\\L\\back-only.mp3",
                                           u"C:\\L\\3.mp3", u"C:\\L\\4.mp3", u"C:\\L\\5.mp3"}));
    // Each list was opened once per inclusion that was not a cycle.
    const auto opens = [&](std::u16string_view path) {
        // SamePath is needed because the log keeps the spelling used for opening: a second read as
        // OUTER.M3U has to count.
        return std::count_if(rig.files.opened.begin(), rig.files.opened.end(),
                             [&](const std::u16string &p) { return SamePath(p, path); });
    };
    EXPECT_EQ(opens(u"C:\\L\\outer.m3u"), 1);
    EXPECT_EQ(opens(u"C:\\L\\inner.pls"), 1);
}

TEST(PlaylistLoader, ItemInformation) {
    Rig rig;
    // PLS repeat values reach the entry; the hidden and curtain keys come from services that
    // deliver them (this fake list service hands them over as given).
    rig.files.AddFile(u"C:\\L\\r.pls", "[playlist]\r\nFile1=a.mp3\r\nRepeat1=2\r\nLength1=90\r\n");
    // The first part runs through the real service and a PLS file; the second calls ItemRead
    // directly with information the test makes up.
    PlaylistLoader loader = rig.Loader();
    EXPECT_EQ(loader.LoadPlaylistByExtension(u"C:\\L\\r.pls", 1), 0);
    ASSERT_EQ(rig.target.entries.size(), 1u);
    EXPECT_EQ(rig.target.entries[0].repeat, 2);
    EXPECT_EQ(rig.target.entries[0].seconds, 90);

    // Stands in for the item information a list service passes along. The pointers it returns lead
    // into values, so the map must not change while ItemRead runs.
    class Info final : public Dispatchable {
    public:
        std::map<std::u16string, std::u16string> values;
        int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                         int32_t count) override {
            const char16_t *key = nullptr;
            if (code != VELMOR_PLI_VALUE || !DispatchArg(args, count, 0, key))
                return 0;
            const auto it = values.find(key);
            // An unknown key is answered with null and still returns 1, so the loader has to take
            // null as "not given".
            DispatchResult(result, it == values.end() ? nullptr : it->second.c_str());
            return 1;
        }
    };
    struct Case {
        std::map<std::u16string, std::u16string> values;
        bool hidden;
        std::string extra;
        std::int32_t start, end;
    };
    // The context is matched without regard to case and hides the item, but an explicit Hidden of
    // 0 outranks it. Numbers are read up to the first character that does not fit, so "-3x" gives
    // -3. A script curtain is cut after its first semicolon, an address has to match the prefix in
    // the settings, and a curtain that is refused leaves the extra text empty.
    const Case kCases[] = {
        {{{u"Context", u"RADIO"}}, true, "", 0, 0},
        {{{u"Context", u"radio"}, {u"Hidden", u"0"}}, false, "", 0, 0},
        {{{u"Hidden", u"1"}, {u"Start", u"12"}, {u"End", u"-3x"}}, true, "", 12, -3},
        {{{u"Curtain", u"ajavascript:onCommand('x');alert(1);more"}}, false,
         "ajavascript:onCommand('x');", 0, 0},
        {{{u"Curtain", u"http://curtain.example/page"}}, false, "http://curtain.example/page", 0, 0},
        {{{u"Curtain", u"http://evil.example/page"}}, false, "", 0, 0},
        {{{u"Curtain", u"a"}}, false, "", 0, 0},
    };
    for (const Case &c : kCases) {
        Info info;
        info.values = c.values;
        // Emptied for each case, so that the size check and index 0 refer to this item alone.
        rig.target.entries.clear();
        // The length is given in milliseconds and stored in whole seconds: 5500 becomes 5, with
        // the rest dropped.
        loader.ItemRead(u"C:\\x.mp3", u"X", 5500, &info, true);
        ASSERT_EQ(rig.target.entries.size(), 1u);
        const RecordingTarget::Entry &e = rig.target.entries[0];
        EXPECT_EQ(e.hidden, c.hidden);
        EXPECT_EQ(e.extraInfo, c.extra);
        EXPECT_EQ(e.start, c.start);
        EXPECT_EQ(e.end, c.end);
        EXPECT_EQ(e.seconds, 5);
        EXPECT_EQ(e.title, u"X");
    }
}

// The mode decides: -1 and 0 empty the list first and tell the player, with false for -1 and true
// for 0, while 1 appends and tells it nothing.
TEST(PlaylistLoader, ReplacingTheListTellsThePlayer) {
    Rig rig;
    rig.files.AddFile(u"C:\\L\\a.m3u", "a.mp3\r\n");
    PlaylistLoader loader = rig.Loader();
    // An entry from before the load, so the next check can tell replacing from appending.
    rig.target.Append(u"old", std::nullopt, -1, {}, false);
    EXPECT_EQ(loader.LoadPlaylistByExtension(u"C:\\L\\a.m3u", -1), 0);
    EXPECT_EQ(rig.target.Paths(), std::vector<std::u16string>{u"C:\\L\\a.mp3"});
    EXPECT_EQ(loader.LoadPlaylistByExtension(u"C:\\L\\a.m3u", 0), 0);
    EXPECT_EQ(loader.LoadPlaylistByExtension(u"C:\\L\\a.m3u", 1), 0);
    // Three loads give two notices, because the one with mode 1 leaves the list in place; the
    // clear count agrees.
    EXPECT_EQ(rig.player.replaced, (std::vector<bool>{false, true}));
    EXPECT_EQ(rig.target.clears, 2);
    // The reference reader clears for mode < 1 too.
    rig.files.AddFile(u"C:\\L\\stub", "[Reference]\r\nRef1=http://host/x.asf\r\n");
    // The list holds a.mp3 twice by now, from modes 0 and 1, so a single remaining path proves the
    // clear.
    loader.ReadReferenceFile(u"C:\\L\\stub", -1);
    EXPECT_EQ(rig.target.Paths(), std::vector<std::u16string>{u"http://host/x.asf"});
}

// The last argument of LoadPlaylist marks the default list. It changes two things at once: which
// folder relative lines start from, and whether a folder named in the list is scanned or kept as
// one entry.
TEST(PlaylistLoader, DefaultListUsesTheBaseAndDoesNotExpandFolders) {
    Rig rig;
    rig.settings.listBase = u"E:\\Base";
    rig.files.AddFile(u"C:\\Prog\\Velmor.m3u8", "\xEF\xBB\xBF#EXTM3U\r\nrel.mp3\r\nC:\\Dir\r\n");
    rig.files.AddFile(u"C:\\Dir\\inside.mp3", "");
    PlaylistLoader loader = rig.Loader();
    // The extension is passed apart from the path. The byte order mark in front of the header must
    // not end up in the first entry.
    EXPECT_EQ(loader.LoadPlaylist(u"C:\\Prog\\Velmor.m3u8", u".m3u8", 1, true), 0);
    EXPECT_EQ(rig.target.Paths(),
              (std::vector<std::u16string>{u"E:\\Base\\rel.mp3", u"C:\\Dir"}));
    // The same list as an ordinary one: relative to its folder, folders scanned.
    rig.target.entries.clear();
    // Same loader and same file, so the flag alone accounts for the different result.
    EXPECT_EQ(loader.LoadPlaylist(u"C:\\Prog\\Velmor.m3u8", u".m3u8", 1, false), 0);
    EXPECT_EQ(rig.target.Paths(),
              (std::vector<std::u16string>{u"C:\\Prog\\rel.mp3", u"C:\\Dir\\inside.mp3"}));
}

TEST(PlaylistLoader, FolderScansSortAndFollowTheSubfolderRule) {
    Rig rig;
    rig.files.AddFile(u"C:\\M\\a.mp3", "");
    rig.files.AddFile(u"C:\\M\\s\\b.mp3", "");
    rig.files.AddFile(u"C:\\M\\s\\t\\c.mp3", "");
    // Both bits are set together: bit 0 asks for sorting and bit 1 for the subfolder rule, and the
    // two scans below show them apart.
    rig.settings.rofiob = 1 | 2;
    PlaylistLoader loader = rig.Loader();
    loader.AddFolder(u"C:\\M", false);
    // Bit 1 keeps a non-recursive scan out of subfolders; bit 0 sorts the folder's run.
    EXPECT_EQ(rig.target.Paths(), std::vector<std::u16string>{u"C:\\M\\a.mp3"});
    // The run began in an empty target, hence index 0.
    EXPECT_EQ(rig.target.sortedFrom, std::vector<std::int32_t>{0});
    rig.target.entries.clear();
    rig.target.sortedFrom.clear();
    // The runs start at 0, 1 and 2. a.mp3 is sorted before the scan enters s, b.mp3 before it
    // enters t, and c.mp3 at the end of t. On the way back s and M have nothing new, so no further
    // sort is asked for. Sorting each run from its own start keeps files of different folders from
    // mixing.
    loader.AddFolder(u"C:\\M", true);
    EXPECT_EQ(rig.target.Paths().size(), 3u);
    // One sort per folder run: before each subfolder and at the end.
    EXPECT_EQ(rig.target.sortedFrom, (std::vector<std::int32_t>{0, 1, 2}));
    // A drive root is scanned as a folder.
    rig.target.entries.clear();
    // The scan from the root goes down through M and its subfolders; the empty Temp folder made by
    // the rig adds nothing.
    loader.AddPath(u"C:\\");
    EXPECT_EQ(rig.target.Paths().size(), 3u);
}

// Whoever watches the playlist should hear of a load once and not 5000 times, so the notice has to
// wait until the whole load is done.
TEST(PlaylistLoader, LoadsIntoTheModelWithOneNotice) {
    Rig rig;
    // Title, length and file name of each entry carry the same number, so one wrong pairing
    // anywhere before the end would show in the last entry.
    std::string text = "#EXTM3U\r\n";
    for (int i = 0; i < 5000; ++i)
        text += "#EXTINF:" + std::to_string(i) + ",T" + std::to_string(i) + "\r\nf" +
                std::to_string(i) + ".mp3\r\n";
    rig.files.AddFile(u"C:\\L\\big.m3u", text);
    testing::SeededRandom random;
    Playlist playlist(random);
    struct Notices final : PlaylistObserver {
        int count = 0;
        void OnPlaylistChanged() override { ++count; }
    } notices;
    playlist.SetObserver(&notices);
    LoaderServices services;
    // The other services stay at their defaults, since a list of local files uses none of them.
    services.playlistManager = &rig.service;
    {
        // The block matters: the change notice comes when this target is destroyed at the closing
        // brace, so the count is still 0 inside and 1 after it. The loader is declared second and
        // therefore goes first, while its target still exists.
        ModelLoaderTarget target(playlist);
        PlaylistLoader loader(target, rig.files, services, rig.settings);
        EXPECT_EQ(loader.LoadPlaylistByExtension(u"C:\\L\\big.m3u", 1), 0);
        EXPECT_EQ(notices.count, 0);
    }
    EXPECT_EQ(notices.count, 1);
    ASSERT_EQ(playlist.Count(), 5000);
    EXPECT_EQ(playlist.Path(4999), u"C:\\L\\f4999.mp3");
    EXPECT_EQ(playlist.Title(4999), u"T4999");
    EXPECT_EQ(playlist.Length(4999), 4999);
}

// The player's own list, loaded at start and written at close with nothing changed in between,
// comes back byte for byte.
TEST(PlaylistLoader, DefaultListSurvivesLoadAndSaveByteForByte) {
    // Each line tests one way a path or title could change on the trip: a comma inside a title, an
    // entry without an information line, a path rooted on the base's drive, another drive, a
    // network share and an address. The #hash.mp3 line lies in the base folder but keeps its full
    // path, because a relative line starting with # would read as a comment.
    const std::string list = "\xEF\xBB\xBF#EXTM3U\r\n"
                             "#EXTINF:61,\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F, one\r\n"
                             "a.mp3\r\n"
                             "sub dir\\b & c.mp3\r\n"
                             "#EXTINF:-1,No length\r\n"
                             "\\rooted\\c.mp3\r\n"
                             "D:\\other\\d.mp3\r\n"
                             "C:\\Base\\#hash.mp3\r\n"
                             "\\\\server\\share\\e.mp3\r\n"
                             "#EXTINF:-1,Radio\r\n"
                             "http://radio.example/stream?x=1\r\n";
    Rig rig;
    rig.settings.listBase = u"C:\\Base";
    rig.files.AddFile(u"C:\\Prog\\Velmor.m3u8", list);
    testing::SeededRandom random;
    Playlist playlist(random);
    LoaderServices services;
    services.playlistManager = &rig.service;
    {
        ModelLoaderTarget target(playlist);
        PlaylistLoader loader(target, rig.files, services, rig.settings);
        EXPECT_EQ(loader.LoadPlaylist(u"C:\\Prog\\Velmor.m3u8", u".m3u8", 1, true), 0);
    }
    // Seven paths in the text; the header and the information lines are not entries.
    ASSERT_EQ(playlist.Count(), 7);
    ::velmor::testing::MemoryFileSystem fs;
    WriteOptions options;
    // Saving has to use the same base as loading. With another one the relative lines would
    // resolve to the same files but be written differently.
    options.baseDir = rig.settings.listBase;
    ASSERT_TRUE(SavePlaylistFile(fs, u"C:\\Prog\\Velmor.m3u8", WritableEntriesOf(playlist), true,
                                 options));
    const std::vector<std::uint8_t> &saved = fs.files.at(u"C:\\Prog\\Velmor.m3u8");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), list);
}

// What a path is before anything is read: the player runs the long plans away from its UI
// thread, so a list or a folder must never be planned as one plain entry, nor a media file as
// long work.
TEST(PlaylistLoader, PlansPathsBeforeReadingThem) {
    // Plan looks at the shape of a path and at what kind of node it is, and leaves the content for
    // later: a file without an extension is planned as Sniff even though its header would settle
    // the matter.
    Rig rig;
    rig.files.AddFile(u"C:\\M\\song.mp3", "ID3");
    rig.files.AddFile(u"C:\\M\\list.M3U", "#EXTM3U\r\n");
    rig.files.AddFile(u"C:\\M\\noext", "#EXTM3U\r\n");
    struct Case {
        std::u16string_view path;
        PathPlan plan;
        bool longWork;
    };
    constexpr Case kCases[] = {
        {u"C:\\M\\song.mp3", PathPlan::PlainEntry, false},
        {u"C:\\M\\gone.mp3", PathPlan::PlainEntry, false},
        {u"C:\\M\\list.M3U", PathPlan::PlaylistFile, true},
        {u"C:\\M\\noext", PathPlan::Sniff, true},
        {u"C:\\M", PathPlan::Folder, true},
        {u"D:\\", PathPlan::Folder, true},
        {u"C:\\Links\\x.LNK", PathPlan::Shortcut, false},
        {u"cda://E", PathPlan::CdDrive, false},
        {u"cda://E,3", PathPlan::PlainEntry, false},
        {u"http://host/list.pls", PathPlan::PlaylistFile, true},
        {u"http://host/stream", PathPlan::PlainEntry, false},
    };
    PlaylistLoader loader = rig.Loader();
    for (const Case &c : kCases) {
        // x.LNK has no target in the fake, so its plan can come from the extension alone.
        EXPECT_EQ(loader.Plan(c.path), c.plan) << Utf16ToUtf8(c.path);
        EXPECT_EQ(PlaylistLoader::IsLongWork(c.plan), c.longWork) << Utf16ToUtf8(c.path);
    }
    // Without the service no list is read: a list file is a plain entry, a folder still a scan
    // (which then adds nothing).
    PlaylistLoader bare = rig.Loader(false);
    // Both loaders share the rig, so the missing service is the one difference from the plans
    // above.
    EXPECT_EQ(bare.Plan(u"C:\\M\\list.M3U"), PathPlan::PlainEntry);
    EXPECT_EQ(bare.Plan(u"http://host/list.pls"), PathPlan::PlainEntry);
    EXPECT_EQ(rig.shortcuts.resolved, 0) << "planning resolves nothing";
}

TEST(PlaylistLoader, AllowedCurtains) {
    // With no semicolon in it the script text is kept whole, and an empty address prefix does not
    // stand in its way.
    EXPECT_EQ(AllowedCurtain(u"javascript:onCommand(1)", u""), u"javascript:onCommand(1)");
    // The cut falls just after the first semicolon, which itself stays.
    EXPECT_EQ(AllowedCurtain(u"javascript:onCommand(1);x;y", u"http://p/"),
              u"javascript:onCommand(1);");
    EXPECT_FALSE(AllowedCurtain(u"", u"http://p/"));
    EXPECT_FALSE(AllowedCurtain(u"aa", u"http://p/"));
    // An empty prefix allows no address at all. Taken literally it would match the start of any
    // text, so it needs a case of its own.
    EXPECT_FALSE(AllowedCurtain(u"http://p/", u""));
    // The prefix is also accepted after one leading character, and that character stays in the
    // result.
    EXPECT_EQ(AllowedCurtain(u"ahttp://p/x", u"http://p/"), u"ahttp://p/x");
}

} // namespace
} // namespace velmor
