// Language-pack archives: entry selection with its safety rules, unpacking from an in-memory copy
// of the archive, and the choice of the program's resource library.
#include "core/LangPack.h"

#include "core/AppPaths.h"
#include "base/Text.h"
#include "base/ZipReader.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"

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

bool IsReservedDeviceName(std::u16string_view part) {
    static constexpr std::u16string_view kDevices[] = {u"CON", u"PRN",    u"AUX",
                                                       u"NUL", u"CONIN$", u"CONOUT$"};
    const std::u16string_view base = part.substr(0, part.find(u'.'));
    for (const std::u16string_view device : kDevices) {
        if (EqualsNoCase(base, device))
            return true;
    }
    // COM1-COM9 and LPT1-LPT9.
    return base.size() == 4 && (StartsWithNoCase(base, u"COM") || StartsWithNoCase(base, u"LPT")) &&
           base[3] >= u'1' && base[3] <= u'9';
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

    const std::unique_ptr<ZipReader> zip = ZipReader::Open(*bytes);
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
    for (bool more = zip->First(); more && visited < kLangPackMaxEntries;
         more = zip->Next(), ++visited) {
        const std::optional<ZipReader::Entry> info = zip->Current(kEntryNameMax);
        if (!info) {
            ++result.entriesSkipped;
            continue;
        }
        const std::string_view name = info->name;
        const std::u16string wideName = info->utf8Name ? Utf8ToUtf16(name) : AnsiToWide(name);
        // A name with an embedded zero would mean something else to the file system.
        const auto target = wideName.find(u'\0') == std::u16string::npos
                                ? LangPackEntryTarget(wideName)
                                : std::nullopt;
        const std::u16string path = target ? dir + u'\\' + *target : std::u16string();
        if (!target || path.size() > kPathChars ||
            info->uncompressedSize > kLangPackEntryMaxBytes ||
            total + info->uncompressedSize > kLangPackTotalMaxBytes) {
            ++result.entriesSkipped;
            continue;
        }
        const auto data = zip->ReadCurrent(kLangPackEntryMaxBytes);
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
