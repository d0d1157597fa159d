// The native build's walk over a real host folder, alone and as the native file system's
// listing shows it: names in UTF-16, links reported and not followed, and a folder that is not
// there (or is a file) listed as nothing.
#include "platform/native/HostFiles.h"

#include "base/Text.h"
#include "platform/native/FileSystemNative.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace velmor {
namespace {

namespace stdfs = std::filesystem;

// Builds a small real folder in the system's temp directory and checks what the host walk and the
// native file system's listing report for it. A test that needs the folder holds a HostTree as a
// local, so the entries are deleted when the scope ends, also when an ASSERT returns early. The
// walk test compares raw names and counts; the listing test goes through MakeFileSystemNative and
// adds the pattern and the folder and link flags.
struct HostTree {
    stdfs::path root =
        stdfs::temp_directory_path() / ("velmor host files " + std::to_string(::getpid()));
    HostTree() {
        // Creating a symlink over an existing name throws, so leftovers under the same process id
        // have to go first.
        stdfs::remove_all(root);
        stdfs::create_directories(root / "Папка b");
        std::ofstream(root / "a.wav") << "x";
        std::ofstream(root / "Песня.WAV") << "x";
        std::ofstream(root / "notes.txt") << "x";
        stdfs::create_directory_symlink(root / "Папка b", root / "link.wav");
        // The target does not exist, so following this link fails, yet the entry itself must still
        // be listed.
        stdfs::create_symlink(root / "nowhere", root / "broken.wav");
    }
    ~HostTree() { stdfs::remove_all(root); }
    [[nodiscard]] std::u16string Path() const { return Utf8ToUtf16(root.string()); }
};

TEST(HostFiles, PathTakesBackslashesAsSlashes) {
    EXPECT_EQ(HostPath(u"dir\\Папка\\a b.wav"), stdfs::path("dir/Папка/a b.wav"));
    EXPECT_EQ(HostPath(u"/abs/x"), stdfs::path("/abs/x"));
}

TEST(HostFiles, WalkVisitsEveryEntryOnceOrReportsTheFolderMissing) {
    HostTree tree;
    // Counting by name shows a repeated visit as 2 and makes the order of the walk irrelevant.
    std::map<std::u16string, int> seen;
    ASSERT_TRUE(
        WalkHostFolder(tree.root, [&](std::u16string name, const stdfs::directory_entry &entry) {
            ++seen[name];
            EXPECT_EQ(entry.path().filename(), stdfs::path(Utf16ToUtf8(name)));
        }));
    EXPECT_EQ(seen, (std::map<std::u16string, int>{{u"a.wav", 1},
                                                   {u"broken.wav", 1},
                                                   {u"link.wav", 1},
                                                   {u"notes.txt", 1},
                                                   {u"Папка b", 1},
                                                   {u"Песня.WAV", 1}}));

    int visits = 0;
    const auto count = [&](std::u16string, const stdfs::directory_entry &) { ++visits; };
    EXPECT_FALSE(WalkHostFolder(tree.root / "missing", count));
    EXPECT_FALSE(WalkHostFolder(tree.root / "a.wav", count));
    EXPECT_EQ(visits, 0);
}

TEST(HostFiles, FileSystemListingMatchesThePatternAndMarksFoldersAndLinks) {
    HostTree tree;
    const std::unique_ptr<FileSystem> files = MakeFileSystemNative();
    // The lower-case pattern must also take "Песня.WAV", while notes.txt and the folder "Папка b"
    // drop out.
    std::vector<DirectoryEntry> entries = files->List(tree.Path(), u"*.wav");
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry &a, const DirectoryEntry &b) { return a.name < b.name; });
    struct Row {
        std::u16string name;
        bool directory;
        bool link;
    };
    const Row kExpected[] = {
        {u"a.wav", false, false},
        {u"broken.wav", false, true},
        {u"link.wav", true, true}, // the link's target is a folder
        {u"Песня.WAV", false, false},
    };
    // The loop indexes kExpected by the size of the listing, so a longer listing has to stop here.
    ASSERT_EQ(entries.size(), std::size(kExpected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].name, kExpected[i].name);
        EXPECT_EQ(entries[i].directory, kExpected[i].directory);
        EXPECT_EQ(entries[i].link, kExpected[i].link);
    }
    EXPECT_TRUE(files->List(tree.Path() + u"\\missing", u"*").empty());
}

} // namespace
} // namespace velmor
