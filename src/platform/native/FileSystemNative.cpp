// FileSystem over std::filesystem for the native build; Windows-style separators are mapped.
#include "platform/native/FileSystemNative.h"

#include "base/Text.h"
#include "platform/native/HostFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace velmor {
namespace {

namespace stdfs = std::filesystem;

// Paths go through HostPath before they reach the host. The std::filesystem calls take an
// error_code, so their failures come back as false or nullopt instead of exceptions.
class FileSystemNative final : public FileSystem {
public:
    bool FileExists(std::u16string_view path) override {
        std::error_code ec;
        // Follows symbolic links, so a link to a regular file counts as existing; a folder or a
        // failed query gives false.
        return stdfs::is_regular_file(HostPath(path), ec);
    }

    bool DirectoryExists(std::u16string_view path) override {
        std::error_code ec;
        return stdfs::is_directory(HostPath(path), ec);
    }

    bool CreateDirectory(std::u16string_view path) override {
        std::error_code ec;
        const stdfs::path p = HostPath(path);
        stdfs::create_directory(p, ec);
        // create_directory returns false for a folder that is already there, so the outcome is
        // judged by what exists afterwards. CreateDirectoryExclusive is the one that tells the two
        // cases apart.
        return stdfs::is_directory(p, ec);
    }

    bool CreateDirectories(std::u16string_view path) override {
        std::error_code ec;
        const stdfs::path p = HostPath(path);
        stdfs::create_directories(p, ec);
        return stdfs::is_directory(p, ec);
    }

    bool DeleteFile(std::u16string_view path) override {
        std::error_code ec;
        const stdfs::path p = HostPath(path);
        // stdfs::remove would also delete an empty folder, hence the type check. symlink_status
        // does not follow links, so a link is accepted, even a dangling one, and the link itself
        // is removed, not its target.
        if (!stdfs::is_regular_file(stdfs::symlink_status(p, ec)) && !stdfs::is_symlink(p, ec))
            return false;
        return stdfs::remove(p, ec);
    }

    bool RemoveTree(std::u16string_view path) override {
        std::error_code ec;
        const stdfs::path p = HostPath(path);
        // A link to a folder is refused here, because its own status is that of a link.
        if (!stdfs::is_directory(stdfs::symlink_status(p, ec)))
            return false;
        return stdfs::remove_all(p, ec) != static_cast<std::uintmax_t>(-1) && !ec;
    }

    bool CopyFile(std::u16string_view from, std::u16string_view to, bool overwrite) override {
        std::error_code ec;
        const auto options =
            overwrite ? stdfs::copy_options::overwrite_existing : stdfs::copy_options::none;
        // Without overwrite, an existing destination makes copy_file fail and is left as it was.
        return stdfs::copy_file(HostPath(from), HostPath(to), options, ec) && !ec;
    }

    std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) override {
        const stdfs::path p = HostPath(path);
        std::error_code ec;
        if (!stdfs::is_regular_file(p, ec))
            return std::nullopt;
        std::ifstream in(p, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::vector<std::uint8_t> bytes;
        char buffer[64 * 1024];
        // The last read usually comes up short and fails, but gcount still holds its bytes: 100 KB
        // arrives as 65536 and then 36864. The next read yields 0 and ends the loop. An empty file
        // gives an empty vector, not nullopt.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        // Reaching the end sets only eof and fail; bad means a real read error, so a partial
        // content is not returned.
        if (in.bad())
            return std::nullopt;
        return bytes;
    }

    bool WriteFileReplacing(std::u16string_view path,
                            const std::vector<std::uint8_t> &bytes) override {
        return WriteFileReplacingInPieces(path, [&bytes](const PieceWriter &write) {
            return write(bytes);
        });
    }

    // Writes to a sibling file, "a.ini.new" for "a.ini", and renames it over the target once it is
    // complete. Until the rename the target keeps its old content, and each failure path after the
    // sibling is opened tries to remove it.
    bool WriteFileReplacingInPieces(std::u16string_view path,
                                    const std::function<bool(const PieceWriter &)> &produce) override {
        const stdfs::path target = HostPath(path);
        stdfs::path temp = target;
        temp += ".new";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out)
                return false;
            const bool whole = produce([&out](std::span<const std::uint8_t> piece) {
                out.write(reinterpret_cast<const char *>(piece.data()),
                          static_cast<std::streamsize>(piece.size()));
                return static_cast<bool>(out);
            });
            out.flush();
            // Two ways to fail: the producer gives up, or the stream does. Stream errors stick, so
            // a failed piece is noticed here even if the producer ignored write's result. The
            // scope's end closes the file before the rename.
            if (!whole || !out) {
                out.close();
                std::error_code ec;
                stdfs::remove(temp, ec);
                return false;
            }
        }
        std::error_code ec;
        stdfs::rename(temp, target, ec);
        if (ec) {
            stdfs::remove(temp, ec);
            return false;
        }
        return true;
    }

    bool CreateDirectoryExclusive(std::u16string_view path) override {
        std::error_code ec;
        // True only when this call made the folder; an existing one gives false without setting
        // ec, so callers can use the result as a claim on the name.
        return stdfs::create_directory(HostPath(path), ec) && !ec;
    }

    // The walk's result is dropped, so a folder that cannot be walked is not reported as an error.
    // Entries keep the order of the walk.
    std::vector<DirectoryEntry> List(std::u16string_view dir,
                                     std::u16string_view pattern) override {
        std::vector<DirectoryEntry> entries;
        (void)WalkHostFolder(
            HostPath(dir), [&](std::u16string name, const stdfs::directory_entry &entry) {
                if (!MatchesWildcard(name, pattern))
                    return;
                std::error_code statusError;
                const bool folder = entry.is_directory(statusError);
                // is_directory follows links, so a link to a folder has both flags set; a failed
                // query counts as false.
                entries.push_back({std::move(name), folder, entry.is_symlink(statusError)});
            });
        return entries;
    }

    // The host file system has no short names.
    std::optional<std::u16string> ShortPath(std::u16string_view) override { return std::nullopt; }

    std::optional<std::u16string> FullPath(std::u16string_view path) override {
        // Windows and host absolute forms come back unchanged. Only relative paths are joined to
        // the working directory, and ".." parts are not resolved.
        const bool absolute = (!path.empty() && (path[0] == u'\\' || path[0] == u'/')) ||
                              (path.size() >= 2 && path[1] == u':');
        if (absolute)
            return std::u16string(path);
        std::error_code ec;
        const stdfs::path cwd = stdfs::current_path(ec);
        if (ec)
            return std::nullopt;
        return Utf8ToUtf16((cwd / HostPath(path)).string());
    }

    bool SetWorkingDirectory(std::u16string_view dir) override {
        std::error_code ec;
        // Changes the directory of the whole process, and with it what relative paths and FullPath
        // refer to.
        stdfs::current_path(HostPath(dir), ec);
        return !ec;
    }
    bool MakeWritable(std::u16string_view path) override {
        std::error_code ec;
        const stdfs::path host = HostPath(path);
        if (!stdfs::is_regular_file(host, ec))
            return false;
        // Adds the owner's write bit and keeps the other permissions.
        stdfs::permissions(host, stdfs::perms::owner_write, stdfs::perm_options::add, ec);
        return !ec;
    }
};

} // namespace

std::unique_ptr<FileSystem> MakeFileSystemNative() {
    return std::make_unique<FileSystemNative>();
}

} // namespace velmor
