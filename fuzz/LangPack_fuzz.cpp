// Fuzz target for language-pack extraction on an in-memory file system: any bytes as a ".vlz"
// archive; whatever is written lies inside the scratch folder under a name that is a file
// there (no "." or ".." part, no drive or stream colon, no device name, within the path limit).
#include "FuzzMain.h"

#include "../tests/platform/MemoryFileSystem.h"
#include "base/DeviceNames.h"
#include "core/LangPack.h"

#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

constexpr std::u16string_view kArchive = u"C:\\Velmor\\Lang\\pack.vlz";
constexpr std::u16string_view kScratch = u"C:\\Temp\\VLZ1.tmp";

void CheckInside(const std::u16string &path) {
    const std::u16string prefix = std::u16string(kScratch) + u'\\';
    Require(path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0);
    Require(path.size() < 260);
    std::u16string_view rest = std::u16string_view(path).substr(prefix.size());
    while (!rest.empty()) {
        const std::size_t cut = rest.find(u'\\');
        const std::u16string_view part = rest.substr(0, cut);
        Require(!part.empty() && part != u"." && part != u"..");
        Require(part.find_first_of(u":/<>\"|?*") == std::u16string_view::npos);
        Require(part.back() != u'.' && part.back() != u' ');
        Require(!velmor::IsReservedDeviceName(part));
        rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut + 1);
    }
}

} // namespace

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    velmor::testing::MemoryFileSystem fs;
    fs.files[std::u16string(kArchive)] = std::vector<std::uint8_t>(data, data + size);
    const velmor::LangPackExtraction result = velmor::ExtractLanguagePack(kArchive, kScratch, fs);
    std::size_t written = 0;
    for (const auto &[path, bytes] : fs.files) {
        if (path == kArchive)
            continue;
        CheckInside(path);
        Require(bytes.size() <= velmor::kLangPackEntryMaxBytes);
        ++written;
    }
    Require(written <= result.filesWritten);
    Require(result.filesWritten <= velmor::kLangPackMaxEntries);
    for (const velmor::ExtractedLibrary &library : result.libraries) {
        CheckInside(library.path);
        Require(fs.FileExists(library.path));
    }
}
