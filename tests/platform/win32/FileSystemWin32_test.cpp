// The Win32 file operations behind scratch clean-up and settings writes.
#include <windows.h>

#include "platform/win32/WideText.h"
#include "platform/win32/FileSystemWin32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmor {
namespace {

// Runs the Win32 file system object on real files in a temp folder named after the process id.
// SetUp works out the name and removes leftovers but does not create the folder, so a test calls
// CreateDirectories before its first write. Contents go through Write and Read, while attributes,
// hard links and searches for leftover files use the system functions directly. TearDown removes
// the whole tree through the object under test.
class FileSystemWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root = U(temp) + u"velmor_fs_" + U(std::to_wstring(GetCurrentProcessId()));
        fs->RemoveTree(root);
    }
    void TearDown() override { fs->RemoveTree(root); }

    bool Write(const std::u16string &path, const std::string &text) {
        return fs->WriteFileReplacing(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::string Read(const std::u16string &path) {
        const auto bytes = fs->ReadFile(path);
        // The marker keeps a missing file apart from an empty one, which reads as "".
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    }

    std::unique_ptr<FileSystem> fs = MakeFileSystemWin32();
    std::u16string root;
};

TEST_F(FileSystemWin32Test, RemoveTreeTakesEverythingBelowADirectoryOnly) {
    const std::u16string deep = root + u"\\a\\b\\c";
    ASSERT_TRUE(fs->CreateDirectories(deep));
    ASSERT_TRUE(Write(root + u"\\a\\one.txt", "1"));
    ASSERT_TRUE(Write(deep + u"\\two.txt", "2"));
    // DeleteFileW refuses a read-only file, so removing the tree below has to cope with the
    // attribute.
    SetFileAttributesW(WPtr(deep + u"\\two.txt"), FILE_ATTRIBUTE_READONLY);
    const std::u16string file = root + u"\\keep.txt";
    ASSERT_TRUE(Write(file, "keep"));

    EXPECT_FALSE(fs->RemoveTree(file)) << "a file is not a tree";
    EXPECT_EQ(Read(file), "keep");
    EXPECT_TRUE(fs->RemoveTree(root + u"\\a"));
    EXPECT_FALSE(fs->DirectoryExists(root + u"\\a"));
    EXPECT_TRUE(fs->FileExists(file));
}

TEST_F(FileSystemWin32Test, WriteFileReplacingSwapsTheWholeFile) {
    ASSERT_TRUE(fs->CreateDirectories(root));
    const std::u16string path = root + u"\\Velmor.ini";
    ASSERT_TRUE(Write(path, "old content that is longer"));
    // The second text is shorter on purpose: writing over the old bytes without cutting the file
    // would leave "new content that is longer".
    ASSERT_TRUE(Write(path, "new"));
    EXPECT_EQ(Read(path), "new");
    EXPECT_FALSE(Write(root + u"\\missing\\x.ini", "x"));
}

TEST_F(FileSystemWin32Test, WriteFileReplacingTouchesNoOtherFileAndKeepsAttributes) {
    ASSERT_TRUE(fs->CreateDirectories(root));
    const std::u16string path = root + u"\\Velmor.m3u8";
    ASSERT_TRUE(Write(path, "old"));
    ASSERT_TRUE(SetFileAttributesW(WPtr(path), FILE_ATTRIBUTE_HIDDEN));
    // A file of the user's, reachable through a hard link under the name an older writer used
    // for its temporary file: it must be neither truncated nor replaced.
    const std::u16string precious = root + u"\\precious.txt";
    ASSERT_TRUE(Write(precious, "the user's own file"));
    // Both names now lead to the same data, so truncating or writing through the ".new" name would
    // show up in precious.txt.
    ASSERT_TRUE(CreateHardLinkW(WPtr(path + u".new"), WPtr(precious), nullptr));

    ASSERT_TRUE(Write(path, "new"));
    EXPECT_EQ(Read(path), "new");
    EXPECT_NE(GetFileAttributesW(WPtr(path)) & FILE_ATTRIBUTE_HIDDEN, 0u) << "lost its attributes";
    EXPECT_EQ(Read(precious), "the user's own file");
    // Had the save replaced the ".new" name, precious.txt would still read well; this second look
    // through the link catches that case.
    EXPECT_EQ(Read(path + u".new"), "the user's own file");
    WIN32_FIND_DATAW found;
    const HANDLE left = FindFirstFileW(WPtr(root + u"\\*.tmp"), &found);
    EXPECT_EQ(left, INVALID_HANDLE_VALUE) << "a temporary file was left behind";
    if (left != INVALID_HANDLE_VALUE)
        FindClose(left);
    SetFileAttributesW(WPtr(path), FILE_ATTRIBUTE_NORMAL);
}

// A long list is written piece by piece: the pieces land in order, and a refusal part-way
// leaves the old file as it was and no new file behind.
TEST_F(FileSystemWin32Test, WriteFileReplacingInPiecesIsWholeOrNothing) {
    ASSERT_TRUE(fs->CreateDirectories(root));
    const std::u16string path = root + u"\\Velmor.m3u8";
    ASSERT_TRUE(Write(path, "old"));
    // 3 << 20 is 3,145,728 bytes. The letters repeat every 23 bytes, which no power-of-two block
    // size is a multiple of, so a lost or swapped block of such a size changes the text.
    std::string big(3 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 23);
    // More pieces than are ever queued at once, each of its own content, so that order shows.
    std::vector<std::string> pieces = {"first,", big, ""};
    for (int i = 0; i < 40; ++i)
        pieces.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i) * 997, '.'));
    pieces.push_back(",last");
    std::string whole;
    for (const std::string &piece : pieces)
        whole += piece;
    // refuseAfter is the number of pieces handed over before the producer gives up: 0 refuses at
    // once, 2 after "first," and the big piece, 30 after the piece that starts with 26. It is
    // captured by value because the returned lambda outlives this call.
    const auto produce = [&](std::size_t refuseAfter) {
        return [&pieces, refuseAfter](const FileSystem::PieceWriter &write) {
            std::size_t n = 0;
            for (const std::string &piece : pieces) {
                if (n++ == refuseAfter)
                    return false;
                if (!write({reinterpret_cast<const std::uint8_t *>(piece.data()), piece.size()}))
                    return false;
            }
            return true;
        };
    };
    for (const std::size_t refuseAfter : {std::size_t{0}, std::size_t{2}, std::size_t{30}}) {
        EXPECT_FALSE(fs->WriteFileReplacingInPieces(path, produce(refuseAfter)));
        EXPECT_EQ(Read(path), "old");
    }
    WIN32_FIND_DATAW found;
    const HANDLE left = FindFirstFileW(WPtr(root + u"\\*.tmp"), &found);
    EXPECT_EQ(left, INVALID_HANDLE_VALUE) << "a refused write left its new file behind";
    if (left != INVALID_HANDLE_VALUE)
        FindClose(left);
    // The count of pieces does not reach SIZE_MAX, so this producer runs to its end.
    ASSERT_TRUE(fs->WriteFileReplacingInPieces(path, produce(SIZE_MAX)));
    EXPECT_EQ(Read(path), whole);
    EXPECT_FALSE(fs->WriteFileReplacingInPieces(root + u"\\missing\\x.m3u8", produce(SIZE_MAX)));
}

} // namespace
} // namespace velmor
