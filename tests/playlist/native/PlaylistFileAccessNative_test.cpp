// The folder walk over real host files: a symbolic link back to the tree's top and a link to
// itself are walked once (the identity of a folder is its device and inode), and a link that
// leads nowhere is no file.
#include "playlist/native/PlaylistFileAccessNative.h"

#include "../PlaylistFilesTestSupport.h"
#include "base/Text.h"
#include "playlist/PlaylistManagerService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

namespace velmor {
namespace {

namespace stdfs = std::filesystem;

TEST(PlaylistFileAccessNative, WalksARealTreeWithLinkCyclesOnce) {
    // The seed and part of a stack address make it unlikely that two runs share a folder. The
    // space in the name takes the walk through such a path as well.
    const stdfs::path root = stdfs::temp_directory_path() /
                             ("velmor walk " + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                              "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&root) & 0xFFFF));
    // Clears what an aborted run may have left, since any extra file would change the count below.
    stdfs::remove_all(root);
    stdfs::create_directories(root / "a b" / "deep");
    std::ofstream(root / "top.wav") << "x";
    std::ofstream(root / "a b" / "inner.wav") << "x";
    std::ofstream(root / "a b" / "deep" / "Песня.wav") << "x";
    // Followed without a check, this link would lead from the deepest folder to the top again and
    // find the same three files without end.
    stdfs::create_directory_symlink(root, root / "a b" / "deep" / "to top");
    // Points to its own path, so the system cannot resolve it to a folder. The walk has to pass
    // over it and go on.
    stdfs::create_directory_symlink(root / "a b" / "self", root / "a b" / "self");

    const std::unique_ptr<PlaylistFileAccess> files = MakePlaylistFileAccessNative();
    PlaylistManagerService service(*files);
    testing::RecordingLoader loader;
    const std::u16string folder = Utf8ToUtf16(root.string());
    // One for each wav file. A folder entered twice through a link would raise the count.
    EXPECT_EQ(service.ScanFolder(folder, &loader, nullptr), 3);
    std::vector<std::u16string> paths;
    for (const auto &item : loader.items)
        paths.push_back(item.path);
    // A folder's files come before its subfolders.
    EXPECT_EQ(paths, (std::vector<std::u16string>{folder + u"/top.wav", folder + u"/a b/inner.wav",
                                                  folder + u"/a b/deep/Песня.wav"}));
    // Removes the links themselves and does not follow them, so the cycle is no danger here.
    stdfs::remove_all(root);
}

TEST(PlaylistFileAccessNative, ListsOnlyFilesAndFoldersOfAFolderThatIsThere) {
    const stdfs::path root =
        stdfs::temp_directory_path() / ("velmor list " + std::to_string(::getpid()));
    stdfs::remove_all(root);
    stdfs::create_directories(root / "Папка");
    std::ofstream(root / "a.wav") << "x";
    // The target does not exist. The name ends like a sound file, so only a look at the target can
    // keep it out of the list.
    stdfs::create_symlink(root / "nowhere", root / "broken.wav");
    // A link to a folder has to be listed as a folder, under the link's own name.
    stdfs::create_directory_symlink(root / "Папка", root / "to folder");

    const std::unique_ptr<PlaylistFileAccess> files = MakePlaylistFileAccessNative();
    const std::u16string folder = Utf8ToUtf16(root.string());
    std::optional<std::vector<FolderEntry>> entries = files->ListFolder(folder);
    ASSERT_TRUE(entries);
    // The file system may return the entries in any order. The map sorts them by name, so the
    // comparison does not depend on it.
    std::map<std::u16string, bool> listed; // name: a folder
    for (const FolderEntry &entry : *entries)
        listed[entry.name] = entry.isFolder;
    EXPECT_EQ(listed, (std::map<std::u16string, bool>{
                          {u"a.wav", false}, {u"to folder", true}, {u"Папка", true}}));
    // A missing folder and a path that names a file both give no list at all, which differs from
    // the empty list of an empty folder.
    EXPECT_FALSE(files->ListFolder(folder + u"\\missing"));
    EXPECT_FALSE(files->ListFolder(folder + u"\\a.wav"));
    stdfs::remove_all(root);
}

} // namespace
} // namespace velmor
