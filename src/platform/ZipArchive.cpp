// minizip over an in-memory copy of the archive, the entry-name safety rules and the capped
// unpacking shared by the package kinds.
#include "platform/ZipArchive.h"

#include "base/DeviceNames.h"
#include "base/PathText.h"
#include "base/Text.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

namespace velmor {
namespace {

constexpr std::size_t kPathChars = kPathMax - 1;
constexpr std::size_t kEntryNameMax = 1024;

// The stream state behind the callbacks below. pos never exceeds bytes.size(), because MemRead
// clamps its advance and MemSeek refuses targets past the end.
struct MemoryArchive {
    std::vector<std::uint8_t> bytes;
    std::uint64_t pos = 0;
    bool error = false;
};

// The file name is ignored: opaque already is the archive, and the pointer returned here reaches
// the other callbacks as their stream. Modes other than plain reading are refused.
voidpf ZCALLBACK MemOpen(voidpf opaque, const void *, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    auto *archive = static_cast<MemoryArchive *>(opaque);
    archive->pos = 0;
    return archive;
}

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void *buf, uLong size) {
    auto *archive = static_cast<MemoryArchive *>(stream);
    const std::uint64_t total = archive->bytes.size();
    if (archive->pos >= total)
        return 0;
    // A read near the end is shortened: at position 90 of 100 bytes, a request for 64 copies 10.
    const std::uint64_t n = std::min<std::uint64_t>(size, total - archive->pos);
    std::memcpy(buf, archive->bytes.data() + archive->pos, static_cast<std::size_t>(n));
    archive->pos += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK MemWrite(voidpf, voidpf stream, const void *, uLong) {
    // The archive is read-only, so a write stores nothing and leaves a flag that MemError reports.
    static_cast<MemoryArchive *>(stream)->error = true;
    return 0;
}

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) {
    return static_cast<MemoryArchive *>(stream)->pos;
}

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto *archive = static_cast<MemoryArchive *>(stream);
    const std::uint64_t total = archive->bytes.size();
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = archive->pos;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = total;
        break;
    default:
        return -1;
    }
    // Testing offset first keeps total - offset from wrapping. With 100 bytes and pos 60, a
    // relative seek by 50 fails since 60 > 50, and pos stays put; landing exactly on the end is
    // allowed.
    if (offset > total || base > total - offset)
        return -1;
    archive->pos = base + offset;
    return 0;
}

// Nothing to release: the bytes belong to ZipArchive::Impl.
int ZCALLBACK MemClose(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK MemError(voidpf, voidpf stream) {
    return static_cast<MemoryArchive *>(stream)->error ? 1 : 0;
}

// The current entry's bytes, or nullopt when it is encrypted, larger than cap or corrupt.
std::optional<std::vector<std::uint8_t>> ReadCurrentEntry(unzFile zip, std::uint64_t cap) {
    // Works on whichever entry the caller's walk has made current, and does not move that walk.
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return std::nullopt;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> chunk(64 * 1024);
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // The declared size may lie; the bytes actually inflated are what counts.
        if (data.size() + static_cast<std::size_t>(n) > cap) {
            ok = false;
            break;
        }
        // Appended only after the cap test, so data never grows past cap; an entry of exactly cap
        // bytes is accepted.
        data.insert(data.end(), chunk.begin(), chunk.begin() + n);
    }
    // Reports a CRC mismatch when the entry was read to its end.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    if (!ok)
        return std::nullopt;
    return data;
}

struct CurrentEntry {
    std::u16string name; // empty: unreadable
    std::uint64_t declaredSize = 0;
};

CurrentEntry ReadCurrentInfo(unzFile zip) {
    // Each early return hands back this empty name, which callers take as the mark of an
    // unreadable entry.
    CurrentEntry entry;
    unz_file_info64 info{};
    char rawName[kEntryNameMax + 1] = {};
    if (unzGetCurrentFileInfo64(zip, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) !=
            UNZ_OK ||
        info.size_filename > kEntryNameMax)
        return entry;
    // The length comes from the header, not from a terminator, so an embedded zero survives into
    // the name and is caught below. The size check above keeps the view within rawName.
    const std::string_view name(rawName, info.size_filename);
    constexpr uLong kUtf8NameFlag = 1u << 11;
    std::u16string wide = (info.flag & kUtf8NameFlag) ? Utf8ToUtf16(name) : AnsiToWide(name);
    // A name with an embedded zero would mean something else to the file system.
    if (wide.find(u'\0') != std::u16string::npos)
        return entry;
    entry.name = std::move(wide);
    entry.declaredSize = info.uncompressed_size;
    return entry;
}

} // namespace

// The returned parts are views into name and live no longer than its characters. Empty parts are
// kept: "a//b" gives "a", "", "b", and "fr/" ends with an empty part. IsPlainPathComponent is what
// refuses those.
std::optional<std::vector<std::u16string_view>> SplitEntryName(std::u16string_view name) {
    if (name.empty() || IsPathSeparator(name.front()) ||
        name.find(u':') != std::u16string_view::npos ||
        name.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    // Running one step past the last character lets the final part close without a separator after
    // it.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || IsPathSeparator(name[i])) {
            const std::u16string_view part = name.substr(start, i - start);
            if (part == u"." || part == u"..")
                return std::nullopt;
            parts.push_back(part);
            start = i + 1;
        }
    }
    return parts;
}

bool IsPlainPathComponent(std::u16string_view part) {
    if (part.empty() || part.back() == u'.' || part.back() == u' ')
        return false; // also "." and ".."
    for (const char16_t c : part) {
        // Separators are not in this list, so the part must already have been split, as
        // SplitEntryName does.
        if (c < 0x20 || c == 0x7F || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string_view::npos)
            return false;
    }
    return !IsReservedDeviceName(part);
}

// A comparison of text alone, without asking the file system. Separators match each other and
// ASCII letters match without case: for dir "C:\packs\", the path "c:/packs/fr/a.txt" passes,
// while "C:\packs2\a.txt" fails because a '2' stands where the separator must be.
bool PathStaysInside(std::u16string_view path, std::u16string_view dir) {
    while (!dir.empty() && IsPathSeparator(dir.back()))
        dir.remove_suffix(1);
    // The length test must come before path[dir.size()] is read; it also refuses a path that is
    // just dir and a separator.
    if (dir.empty() || path.size() <= dir.size() + 1 || !IsPathSeparator(path[dir.size()]))
        return false;
    for (std::size_t i = 0; i < dir.size(); ++i) {
        const bool bothSeparators = IsPathSeparator(path[i]) && IsPathSeparator(dir[i]);
        if (!bothSeparators && ToUpperAscii(path[i]) != ToUpperAscii(dir[i]))
            return false;
    }
    const std::u16string_view rest = path.substr(dir.size() + 1);
    const auto parts = SplitEntryName(rest);
    return parts && std::all_of(parts->begin(), parts->end(), IsPlainPathComponent);
}

// Lives on the heap so that the address given to minizip as io.opaque stays valid when the owning
// pointer moves. The destructor body closes zip before the archive member is destroyed, so the
// callbacks still have their bytes during unzClose.
struct ZipArchive::Impl {
    MemoryArchive archive;
    unzFile zip = nullptr;
    ~Impl() {
        if (zip)
            unzClose(zip);
    }
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::OpenFile(FileSystem &fs, std::u16string_view path) {
    auto bytes = fs.ReadFile(path);
    if (!bytes || bytes->size() > kZipArchiveMaxBytes)
        return nullptr;
    return OpenBytes(std::move(*bytes));
}

std::unique_ptr<ZipArchive> ZipArchive::OpenBytes(std::vector<std::uint8_t> bytes) {
    if (bytes.size() > kZipArchiveMaxBytes)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->archive.bytes = std::move(bytes);
    zlib_filefunc64_def io{};
    io.zopen64_file = MemOpen;
    io.zread_file = MemRead;
    io.zwrite_file = MemWrite;
    io.ztell64_file = MemTell;
    io.zseek64_file = MemSeek;
    io.zclose_file = MemClose;
    io.zerror_file = MemError;
    io.opaque = &impl->archive;
    impl->zip = unzOpen2_64("", &io);
    // On failure impl is dropped with a null zip, which its destructor skips.
    if (!impl->zip)
        return nullptr;
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(impl)));
}

// Shares minizip's current-entry cursor with ExtractTo. Both start again at the first entry, so
// they can follow each other in either order but must not interleave. Unreadable names use up
// maxEntries too.
std::vector<std::u16string> ZipArchive::EntryNames(std::size_t maxEntries) {
    std::vector<std::u16string> names;
    std::size_t visited = 0;
    for (int rc = unzGoToFirstFile(impl_->zip); rc == UNZ_OK && visited < maxEntries;
         rc = unzGoToNextFile(impl_->zip), ++visited) {
        CurrentEntry entry = ReadCurrentInfo(impl_->zip);
        if (!entry.name.empty())
            names.push_back(std::move(entry.name));
    }
    return names;
}

// Each entry passes the rule, the path and declared-size checks, then inflation, then writing; a
// failure at one of these stages counts it as skipped and the walk goes on. Files already written
// stay.
ZipExtraction ZipArchive::ExtractTo(std::u16string_view dirIn, FileSystem &fs,
                                    const ZipLimits &limits, const ZipTargetRule &rule) {
    ZipExtraction result;
    std::u16string dir(dirIn);
    while (!dir.empty() && IsPathSeparator(dir.back()))
        dir.pop_back();
    // A dir made of separators alone is also empty by now and yields an empty result.
    if (dir.empty())
        return result;

    std::uint64_t total = 0;
    std::size_t visited = 0;
    int rc = unzGoToFirstFile(impl_->zip);
    for (; rc == UNZ_OK && visited < limits.maxEntries; rc = unzGoToNextFile(impl_->zip), ++visited) {
        const CurrentEntry entry = ReadCurrentInfo(impl_->zip);
        const auto target = entry.name.empty() ? std::nullopt : rule(entry.name);
        const std::u16string path = target ? dir + u'\\' + *target : std::u16string();
        // These tests need no inflation. The entry cap comes before the sum, so a huge declared
        // size never reaches the addition. With a total cap of 100 and 70 written, an entry
        // declaring 40 is skipped, yet a later one of 30 still fits.
        if (!target || path.size() > kPathChars || !PathStaysInside(path, dir) ||
            entry.declaredSize > limits.entryMaxBytes ||
            total + entry.declaredSize > limits.totalMaxBytes) {
            ++result.entriesSkipped;
            continue;
        }
        const auto data = ReadCurrentEntry(impl_->zip, limits.entryMaxBytes);
        // The total is tested again with the real size, since the declared one may have been too
        // small.
        if (!data || total + data->size() > limits.totalMaxBytes) {
            ++result.entriesSkipped;
            continue;
        }
        const std::u16string_view parent = DirectoryPart(path);
        // Folders are made before the write, and only when the parent is longer than dir, whose
        // own existence is the caller's duty.
        if ((parent.size() > dir.size() && !fs.CreateDirectories(parent)) ||
            !fs.WriteFileReplacing(path, *data)) {
            ++result.entriesSkipped;
            continue;
        }
        // Only written bytes count towards the total, so a skipped entry uses none of it.
        total += data->size();
        ++result.filesWritten;
        result.files.push_back({*target, path});
    }
    // rc already tells whether a further entry exists: with maxEntries 3, an archive of three
    // entries leaves this false and one of four sets it.
    result.entryLimitReached = rc == UNZ_OK && visited >= limits.maxEntries;
    return result;
}

} // namespace velmor
