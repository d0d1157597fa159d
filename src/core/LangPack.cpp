// Language-pack archives: entry selection with its safety rules, unpacking through minizip over
// an in-memory copy of the archive, and the choice of the program's resource library.
#include "core/LangPack.h"

#include "core/AppPaths.h"
#include "base/Text.h"
#include "platform/CodePage.h"
#include "base/DeviceNames.h"
#include "platform/FileSystem.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace velmor {
namespace {

constexpr std::size_t kPathChars = kPathMax - 1;
constexpr std::size_t kEntryNameMax = 1024;
constexpr std::uint64_t kArchiveMaxBytes = 256u << 20;

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

std::vector<std::u16string_view> SplitComponents(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// A component that names a file or folder of its own inside its parent, and nothing else.
bool IsPlainComponent(std::u16string_view part) {
    if (part.empty() || part.back() == u'.' || part.back() == u' ')
        return false; // also "." and ".."; Windows would drop the trailing dots and blanks
    for (const char16_t c : part) {
        if (c < 0x20 || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string_view::npos)
            return false;
    }
    return !IsReservedDeviceName(part);
}

bool HasUnpackedExtension(std::u16string_view fileName) {
    const std::size_t dot = fileName.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    const std::u16string_view ext = fileName.substr(dot + 1);
    return std::any_of(std::begin(kLangPackExtensions), std::end(kLangPackExtensions),
                       [&](std::u16string_view e) { return EqualsNoCase(ext, e); });
}

// ---- minizip over a byte vector ----

struct MemoryArchive {
    const std::vector<std::uint8_t> *bytes = nullptr;
    std::uint64_t pos = 0;
    bool error = false;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void *, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    auto *archive = static_cast<MemoryArchive *>(opaque);
    archive->pos = 0;
    return archive;
}

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void *buf, uLong size) {
    auto *archive = static_cast<MemoryArchive *>(stream);
    const std::uint64_t total = archive->bytes->size();
    if (archive->pos >= total)
        return 0;
    const std::uint64_t n = std::min<std::uint64_t>(size, total - archive->pos);
    std::memcpy(buf, archive->bytes->data() + archive->pos, static_cast<std::size_t>(n));
    archive->pos += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK MemWrite(voidpf, voidpf stream, const void *, uLong) {
    static_cast<MemoryArchive *>(stream)->error = true;
    return 0;
}

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) {
    return static_cast<MemoryArchive *>(stream)->pos;
}

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto *archive = static_cast<MemoryArchive *>(stream);
    const std::uint64_t total = archive->bytes->size();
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
    if (offset > total || base > total - offset)
        return -1;
    archive->pos = base + offset;
    return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK MemError(voidpf, voidpf stream) {
    return static_cast<MemoryArchive *>(stream)->error ? 1 : 0;
}

struct UnzCloser {
    void operator()(void *zip) const { unzClose(zip); }
};
using UnzHandle = std::unique_ptr<void, UnzCloser>;

// The current entry's bytes, or nullopt when it is encrypted, larger than cap or corrupt.
std::optional<std::vector<std::uint8_t>> ReadCurrentEntry(unzFile zip, std::uint64_t cap) {
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return std::nullopt;
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[64 * 1024];
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, chunk, sizeof chunk);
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
        data.insert(data.end(), chunk, chunk + n);
    }
    // Reports a CRC mismatch when the entry was read to its end.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    if (!ok)
        return std::nullopt;
    return data;
}

} // namespace

std::optional<std::u16string> LangPackEntryTarget(std::u16string_view entryName) {
    if (entryName.empty() || IsSeparator(entryName.front()) ||
        entryName.find(u':') != std::u16string_view::npos)
        return std::nullopt;
    const std::vector<std::u16string_view> parts = SplitComponents(entryName);
    if (std::any_of(parts.begin(), parts.end(), [](auto p) { return p == u".." || p == u"."; }))
        return std::nullopt;

    std::size_t first = parts.size() - 1; // the bare file name
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (EqualsNoCase(parts[i], u"freeform")) {
            first = i + 1;
            break;
        }
    }
    if (!HasUnpackedExtension(parts.back()))
        return std::nullopt;
    std::u16string target;
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (!IsPlainComponent(parts[i]))
            return std::nullopt;
        if (!target.empty())
            target.push_back(u'\\');
        target.append(parts[i]);
    }
    return target;
}

LangPackExtraction ExtractLanguagePack(std::u16string_view zipPath, std::u16string_view scratchDir,
                                       FileSystem &fs) {
    LangPackExtraction result;
    const auto bytes = fs.ReadFile(zipPath);
    if (!bytes || bytes->size() > kArchiveMaxBytes)
        return result;

    MemoryArchive archive;
    archive.bytes = &*bytes;
    zlib_filefunc64_def io{};
    io.zopen64_file = MemOpen;
    io.zread_file = MemRead;
    io.zwrite_file = MemWrite;
    io.ztell64_file = MemTell;
    io.zseek64_file = MemSeek;
    io.zclose_file = MemClose;
    io.zerror_file = MemError;
    io.opaque = &archive;
    UnzHandle zip(unzOpen2_64("", &io));
    if (!zip)
        return result;
    result.opened = true;
    std::u16string dir(scratchDir);
    while (!dir.empty() && IsSeparator(dir.back()))
        dir.pop_back();
    if (dir.empty() || !fs.CreateDirectories(dir))
        return result;

    std::uint64_t total = 0;
    std::size_t visited = 0;
    for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK && visited < kLangPackMaxEntries;
         rc = unzGoToNextFile(zip.get()), ++visited) {
        unz_file_info64 info{};
        char rawName[kEntryNameMax + 1] = {};
        if (unzGetCurrentFileInfo64(zip.get(), &info, rawName, sizeof rawName, nullptr, 0, nullptr,
                                    0) != UNZ_OK ||
            info.size_filename > kEntryNameMax) {
            ++result.entriesSkipped;
            continue;
        }
        const std::string_view name(rawName, info.size_filename);
        constexpr uLong kUtf8NameFlag = 1u << 11;
        const std::u16string wideName =
            (info.flag & kUtf8NameFlag) ? Utf8ToUtf16(name) : AnsiToWide(name);
        // A name with an embedded zero would mean something else to the file system.
        const auto target = wideName.find(u'\0') == std::u16string::npos
                                ? LangPackEntryTarget(wideName)
                                : std::nullopt;
        const std::u16string path = target ? dir + u'\\' + *target : std::u16string();
        if (!target || path.size() > kPathChars ||
            info.uncompressed_size > kLangPackEntryMaxBytes ||
            total + info.uncompressed_size > kLangPackTotalMaxBytes) {
            ++result.entriesSkipped;
            continue;
        }
        const auto data = ReadCurrentEntry(zip.get(), kLangPackEntryMaxBytes);
        if (!data || total + data->size() > kLangPackTotalMaxBytes) {
            ++result.entriesSkipped;
            continue;
        }
        total += data->size();
        const std::u16string_view parent = DirectoryPart(path);
        if ((parent.size() > dir.size() && !fs.CreateDirectories(parent)) ||
            !fs.WriteFileReplacing(path, *data)) {
            ++result.entriesSkipped;
            continue;
        }
        ++result.filesWritten;
        if (!EndsWithNoCase(*target, u".lng"))
            continue;
        const bool seen =
            std::any_of(result.libraries.begin(), result.libraries.end(),
                        [&](const ExtractedLibrary &l) { return EqualsNoCase(l.path, path); });
        if (!seen)
            result.libraries.push_back({std::u16string(FilePart(path)), path});
    }
    return result;
}

std::optional<std::size_t> ChooseResourceLibrary(std::span<const LangLibraryInfo> libraries,
                                                 std::u16string_view programIdentifier,
                                                 std::u16string_view programFileName) {
    if (!programIdentifier.empty()) {
        for (std::size_t i = 0; i < libraries.size(); ++i) {
            if (EqualsNoCase(libraries[i].identifier, programIdentifier))
                return i;
        }
    }
    const std::u16string_view file = FilePart(programFileName);
    std::u16string wanted(file.substr(0, file.rfind(u'.')));
    if (wanted.empty())
        return std::nullopt;
    wanted += u".lng";
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        if (EqualsNoCase(FilePart(libraries[i].name), wanted))
            return i;
    }
    return std::nullopt;
}

std::optional<std::u16string> LangPackArchivePath(std::u16string_view langpack,
                                                  std::u16string_view langDir) {
    if (!EndsWithNoCase(langpack, u".vlz"))
        return std::nullopt;
    const bool absolute = (!langpack.empty() && IsSeparator(langpack.front())) ||
                          (langpack.size() >= 2 && langpack[1] == u':');
    if (absolute)
        return std::u16string(langpack);
    return JoinPath(langDir, langpack);
}

} // namespace velmor
