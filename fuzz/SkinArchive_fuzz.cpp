// Fuzz target for skin archives: any bytes unpacked as a classic and as a modern skin into an
// in-memory file system. No file may land outside the unpack directory or break the entry-name
// rules, and the caps on entries and bytes must hold. The first byte picks the kind and, when
// it is 'N', treats the rest as one entry name for the name rules alone.
#include "FuzzMain.h"

#include "base/Text.h"
#include "platform/FileSystem.h"
#include "platform/ZipArchive.h"
#include "skin/SkinPackage.h"

#include <cstdlib>
#include <map>

namespace {

using velmor::DirectoryEntry;

constexpr std::u16string_view kDir = u"C:\\Temp\\VLS1A2B.TMP";
// FuzzOne hands these caps to the extractor and later checks the outcome against the same
// constant, so a changed number moves both the limit and the demand together.
constexpr velmor::ZipLimits kLimits = {1u << 20, 4u << 20, 512};

// Only written files are kept, keyed by the exact path text. Directory creation succeeds without
// being recorded, and every read or path lookup comes back empty, so extraction cannot lean on
// what it wrote earlier.
class MemoryFs final : public velmor::FileSystem {
public:
    std::map<std::u16string, std::vector<std::uint8_t>> files;
    bool FileExists(std::u16string_view p) override { return files.count(std::u16string(p)) != 0; }
    bool DirectoryExists(std::u16string_view) override { return true; }
    bool CreateDirectory(std::u16string_view) override { return true; }
    bool CreateDirectories(std::u16string_view) override { return true; }
    bool DeleteFile(std::u16string_view p) override { return files.erase(std::u16string(p)) != 0; }
    bool RemoveTree(std::u16string_view) override { return true; }
    bool CopyFile(std::u16string_view, std::u16string_view, bool) override { return false; }
    std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view) override {
        return std::nullopt;
    }
    bool WriteFileReplacing(std::u16string_view p, const std::vector<std::uint8_t> &b) override {
        // The path is stored unnormalized, so the later PathStaysInside check sees exactly what
        // the extractor asked for. A second write to the same path replaces the first.
        files[std::u16string(p)] = b;
        return true;
    }
    bool CreateDirectoryExclusive(std::u16string_view) override { return true; }
    std::vector<DirectoryEntry> List(std::u16string_view, std::u16string_view) override { return {}; }
    std::optional<std::u16string> ShortPath(std::u16string_view) override { return std::nullopt; }
    std::optional<std::u16string> FullPath(std::u16string_view) override { return std::nullopt; }
    bool SetWorkingDirectory(std::u16string_view) override { return false; }
};

// No target means the rule refused the name, which is a valid outcome. An accepted target must
// split into components that each pass the plain-component test.
void CheckTarget(const std::optional<std::u16string> &target) {
    if (!target)
        return;
    const auto parts = velmor::SplitEntryName(*target);
    if (!parts)
        std::abort();
    for (const std::u16string_view part : *parts) {
        if (!velmor::IsPlainPathComponent(part))
            std::abort();
    }
}

} // namespace

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return;
    // 'N' is 0x4E with its low bit clear, but the name branch below returns before this flag is
    // used. For archives, an odd first byte means modern and an even one classic.
    const bool modern = data[0] & 1;
    if (data[0] == 'N') {
        const std::u16string name = velmor::Utf8ToUtf16(
            std::string_view(reinterpret_cast<const char *>(data + 1), size - 1));
        CheckTarget(velmor::ClassicSkinEntryTarget(name));
        CheckTarget(velmor::ModernSkinEntryTarget(name, [](std::u16string_view) { return true; }));
        return;
    }
    // The selector byte is left out of the archive. Bytes that do not open as a ZIP are an
    // ordinary result, not a failure.
    auto archive = velmor::ZipArchive::OpenBytes(std::vector<std::uint8_t>(data + 1, data + size));
    if (!archive)
        return;
    (void)archive->EntryNames(kLimits.maxEntries);
    MemoryFs fs;
    velmor::ZipTargetRule rule;
    if (modern)
        rule = [](std::u16string_view n) { return velmor::ModernSkinEntryTarget(n, {}); };
    else
        rule = velmor::ClassicSkinEntryTarget;
    const velmor::ZipExtraction r = archive->ExtractTo(kDir, fs, kLimits, rule);
    std::uint64_t total = 0;
    for (const auto &[path, bytes] : fs.files) {
        if (!velmor::PathStaysInside(path, kDir) || bytes.size() > kLimits.entryMaxBytes)
            std::abort();
        total += bytes.size();
    }
    // Skipped entries count toward the entry cap along with written ones, and the list of files
    // must have one element for each file reported as written.
    if (total > kLimits.totalMaxBytes || r.filesWritten + r.entriesSkipped > kLimits.maxEntries ||
        r.files.size() != r.filesWritten)
        std::abort();
}
