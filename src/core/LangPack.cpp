// Language-pack archives: which entries are unpacked and where (through the shared zip reader and
// its safety rules), and the choice of the program's resource library.
#include "core/LangPack.h"

#include "core/AppPaths.h"
#include "base/PathText.h"
#include "base/Text.h"
#include "platform/ZipArchive.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <memory>

namespace velmor {
namespace {

// Decides which entries of a language pack are written and under what name, and which library then
// serves the resources. The extraction hands the entry rule to the zip reader as a callback, then
// collects the ".lng" files from the reader's list of written files. The library choice works only
// on the names and identifiers its caller supplies, and the archive path is worked out from text
// alone. Nothing is kept between calls.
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
    const auto parts = SplitEntryName(entryName);
    if (!parts)
        return std::nullopt;
    std::size_t first = parts->size() - 1; // the bare file name
    // Stops before the last part, so a file that is itself called "freeform" does not count as the
    // folder. The first such folder wins: "x/Freeform/a/b.png" goes to "a\b.png", while
    // "x/a/b.png" goes to "b.png".
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        if (EqualsNoCase((*parts)[i], u"freeform")) {
            first = i + 1;
            break;
        }
    }
    if (!HasUnpackedExtension(parts->back()))
        return std::nullopt;
    std::u16string target;
    // One bad part refuses the whole entry; leaving out just that part would put the file
    // somewhere the archive did not name.
    for (std::size_t i = first; i < parts->size(); ++i) {
        if (!IsPlainPathComponent((*parts)[i]))
            return std::nullopt;
        if (!target.empty())
            target.push_back(u'\\');
        target.append((*parts)[i]);
    }
    return target;
}

LangPackExtraction ExtractLanguagePack(std::u16string_view zipPath, std::u16string_view scratchDir,
                                       FileSystem &fs) {
    LangPackExtraction result;
    const std::unique_ptr<ZipArchive> archive = ZipArchive::OpenFile(fs, zipPath);
    if (!archive)
        return result;
    result.opened = true;
    std::u16string dir(scratchDir);
    // A scratch path made only of separators ends up empty and is refused below, with opened
    // already true and no files written.
    while (!dir.empty() && IsPathSeparator(dir.back()))
        dir.pop_back();
    if (dir.empty() || !fs.CreateDirectories(dir))
        return result;

    const ZipLimits limits{kLangPackEntryMaxBytes, kLangPackTotalMaxBytes, kLangPackMaxEntries};
    const ZipExtraction unpacked = archive->ExtractTo(dir, fs, limits, LangPackEntryTarget);
    result.filesWritten = unpacked.filesWritten;
    result.entriesSkipped = unpacked.entriesSkipped;
    for (const ZipWrittenFile &file : unpacked.files) {
        if (!EndsWithNoCase(file.target, u".lng"))
            continue;
        // Entries from different folders can flatten to the same name, as "a/X.lng" and "b/x.lng"
        // do, so a path is listed once, compared without regard to case.
        const bool seen =
            std::any_of(result.libraries.begin(), result.libraries.end(),
                        [&](const ExtractedLibrary &l) { return EqualsNoCase(l.path, file.path); });
        if (!seen)
            result.libraries.push_back({std::u16string(FilePart(file.path)), file.path});
    }
    return result;
}

std::optional<std::size_t> ChooseResourceLibrary(std::span<const LangLibraryInfo> libraries,
                                                 std::u16string_view programIdentifier,
                                                 std::u16string_view programFileName) {
    // An empty program identifier skips this pass; otherwise it would match the first library that
    // has no identifier.
    if (!programIdentifier.empty()) {
        for (std::size_t i = 0; i < libraries.size(); ++i) {
            if (EqualsNoCase(libraries[i].identifier, programIdentifier))
                return i;
        }
    }
    const std::u16string_view file = FilePart(programFileName);
    // "Velmor.exe" gives "Velmor.lng". Without a dot rfind returns npos and the whole name is
    // kept; a name such as ".exe" leaves nothing to look for.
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
    // A leading separator or a colon in second place counts as absolute, so "C:x.vlz" is returned
    // as given, while "sub\x.vlz" is joined to langDir.
    const bool absolute = (!langpack.empty() && IsPathSeparator(langpack.front())) ||
                          (langpack.size() >= 2 && langpack[1] == u':');
    if (absolute)
        return std::u16string(langpack);
    return JoinPath(langDir, langpack);
}

} // namespace velmor
