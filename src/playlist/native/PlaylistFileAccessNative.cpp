// PlaylistFileAccess through std::filesystem and stat (the identity of a folder is its device
// and inode, so a link back to a parent is recognised).
#include "playlist/native/PlaylistFileAccessNative.h"

#include "platform/native/HostFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace velmor {
namespace {

namespace stdfs = std::filesystem;

// Gives the playlist code file kinds, readable byte streams, folder listings, folder identities
// and deletion on the host's file system. Each call converts its UTF-16 path with HostPath and
// asks the system afresh, so the access object keeps no state between calls. OpenRead hands out a
// FileSource that owns its stream and does not depend on the object that made it. Failures come
// back as Missing, null, nullopt or false, and the std::filesystem queries take an error_code so
// that they report errors without throwing.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const stdfs::path &path) : in_(path, std::ios::binary) {}
    [[nodiscard]] bool Open() const { return in_.is_open(); }
    std::size_t Read(std::span<std::uint8_t> into) override {
        // A read that hits the end leaves the stream failed, so the next call stops here. A
        // 10-byte file read into 4-byte buffers gives 4, 4, 2 and then 0.
        if (!in_)
            return 0;
        in_.read(reinterpret_cast<char *>(into.data()), static_cast<std::streamsize>(into.size()));
        return static_cast<std::size_t>(in_.gcount());
    }

private:
    std::ifstream in_;
};

class PlaylistFileAccessNative final : public PlaylistFileAccess {
public:
    Kind KindOf(std::u16string_view path) override {
        std::error_code ec;
        // status follows links: a link to a folder counts as Folder, and one whose target is gone
        // as Missing.
        const stdfs::file_status status = stdfs::status(HostPath(path), ec);
        if (ec || !stdfs::exists(status))
            return Kind::Missing;
        return stdfs::is_directory(status) ? Kind::Folder : Kind::File;
    }

    std::unique_ptr<ByteSource> OpenRead(std::u16string_view path) override {
        const stdfs::path host = HostPath(path);
        std::error_code ec;
        // Keeps out folders, pipes and devices, since opening a folder as a stream can succeed on
        // some systems and fail only on reading.
        if (!stdfs::is_regular_file(host, ec))
            return nullptr;
        auto source = std::make_unique<FileSource>(host);
        if (!source->Open())
            return nullptr;
        return source;
    }

    std::optional<std::vector<FolderEntry>> ListFolder(std::u16string_view path) override {
        std::vector<FolderEntry> entries;
        const bool opened = WalkHostFolder(
            HostPath(path), [&entries](std::u16string name, const stdfs::directory_entry &found) {
                // Only files and folders: a link that leads nowhere (or to itself) is neither.
                std::error_code kindError;
                const stdfs::file_status status = found.status(kindError);
                if (kindError || (!stdfs::is_regular_file(status) && !stdfs::is_directory(status)))
                    return;
                FolderEntry entry;
                entry.name = std::move(name);
                entry.isFolder = stdfs::is_directory(status);
                entries.push_back(std::move(entry));
            });
        if (!opened)
            return std::nullopt;
        return entries;
    }

    std::optional<FolderIdentity> Identity(std::u16string_view path) override {
        struct stat info {};
        // stat, unlike lstat, follows links, so a link and the folder it leads to give the same
        // identity.
        if (::stat(HostPath(path).c_str(), &info) != 0)
            return std::nullopt;
        return FolderIdentity{static_cast<std::uint64_t>(info.st_dev),
                              static_cast<std::uint64_t>(info.st_ino)};
    }

    bool DeleteFile(std::u16string_view path) override {
        std::error_code ec;
        // remove returns false without an error when nothing was there, so a missing file also
        // counts as not deleted.
        return stdfs::remove(HostPath(path), ec) && !ec;
    }
};

} // namespace

std::unique_ptr<PlaylistFileAccess> MakePlaylistFileAccessNative() {
    return std::make_unique<PlaylistFileAccessNative>();
}

} // namespace velmor
