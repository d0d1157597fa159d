// PlaylistFileAccess through std::filesystem and stat (the identity of a folder is its device
// and inode, so a link back to a parent is recognised).
#include "playlist/native/PlaylistFileAccessNative.h"

#include "base/Text.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace velmor {
namespace {

namespace stdfs = std::filesystem;

stdfs::path HostPath(std::u16string_view path) {
    std::string utf8 = Utf16ToUtf8(path);
    for (char &c : utf8) {
        if (c == '\\')
            c = '/';
    }
    return stdfs::path(utf8);
}

class FileSource final : public ByteSource {
public:
    explicit FileSource(const stdfs::path &path) : in_(path, std::ios::binary) {}
    [[nodiscard]] bool Open() const { return in_.is_open(); }
    std::size_t Read(std::span<std::uint8_t> into) override {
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
        const stdfs::file_status status = stdfs::status(HostPath(path), ec);
        if (ec || !stdfs::exists(status))
            return Kind::Missing;
        return stdfs::is_directory(status) ? Kind::Folder : Kind::File;
    }

    std::unique_ptr<ByteSource> OpenRead(std::u16string_view path) override {
        const stdfs::path host = HostPath(path);
        std::error_code ec;
        if (!stdfs::is_regular_file(host, ec))
            return nullptr;
        auto source = std::make_unique<FileSource>(host);
        if (!source->Open())
            return nullptr;
        return source;
    }

    std::optional<std::vector<FolderEntry>> ListFolder(std::u16string_view path) override {
        std::error_code ec;
        stdfs::directory_iterator it(HostPath(path), ec);
        if (ec)
            return std::nullopt;
        std::vector<FolderEntry> entries;
        for (; it != stdfs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            // Only files and folders: a link that leads nowhere (or to itself) is neither.
            std::error_code kindError;
            const stdfs::file_status status = it->status(kindError);
            if (kindError || (!stdfs::is_regular_file(status) && !stdfs::is_directory(status)))
                continue;
            FolderEntry entry;
            entry.name = Utf8ToUtf16(it->path().filename().string());
            entry.isFolder = stdfs::is_directory(status);
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    std::optional<FolderIdentity> Identity(std::u16string_view path) override {
        struct stat info {};
        if (::stat(HostPath(path).c_str(), &info) != 0)
            return std::nullopt;
        return FolderIdentity{static_cast<std::uint64_t>(info.st_dev),
                              static_cast<std::uint64_t>(info.st_ino)};
    }

    bool DeleteFile(std::u16string_view path) override {
        std::error_code ec;
        return stdfs::remove(HostPath(path), ec) && !ec;
    }
};

} // namespace

std::unique_ptr<PlaylistFileAccess> MakePlaylistFileAccessNative() {
    return std::make_unique<PlaylistFileAccessNative>();
}

} // namespace velmor
