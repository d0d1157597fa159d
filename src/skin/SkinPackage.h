// The skin package: which skin is in force, where its files are (the effective skin directory),
// unpacking an archive into this process's own unpack directory, and the text files read from
// it. Platform-free: files through FileSystem, the clean-up record through ProfileFile.
#pragma once

#include "platform/FileSystem.h"
#include "skin/SkinTextFiles.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class ProfileFile;

// ---- names ----

// The skin name's extension (after the last '.' that follows the last separator) is "zip",
// "vsz" or "val", any case.
bool IsSkinArchiveName(std::u16string_view name);
// A bare or relative name lies in skinsDir; an absolute one is used as it is.
std::u16string SkinLocation(std::u16string_view name, std::u16string_view skinsDir);
// "VLS" + the unique number in hex + ".TMP" in tempDir, the form of a temporary file name.
std::u16string UnpackDirectoryName(std::u16string_view tempDir, unsigned unique);
// The unique number of such a name, or nullopt when the name is not of that form.
std::optional<unsigned> UnpackDirectoryNumber(std::u16string_view path);

// ---- archives ----

// Caps of one archive skin: a zip bomb stops with what fits.
inline constexpr std::uint64_t kSkinEntryMaxBytes = 64u << 20;
inline constexpr std::uint64_t kSkinTotalMaxBytes = 256u << 20;
inline constexpr std::size_t kSkinMaxEntries = 10000;

// A modern skin has an entry named "skin.xml", or "<base>/skin.xml" where base is the skin
// name's file part up to its first '.' (any case, either separator).
bool IsModernSkin(const std::vector<std::u16string> &entryNames, std::u16string_view skinName);
// Where an entry of a classic skin goes: its bare file name when the extension is txt, cur, bmp
// or ini. Every entry name is first checked (no "..", absolute paths, drive letters, streams,
// device names); nullopt skips it.
std::optional<std::u16string> ClassicSkinEntryTarget(std::u16string_view entryName);
// Where an entry of a modern skin goes: its path kept (with '\'), when its extension is one a
// modern skin uses or one claimedByPlugin accepts (an input plug-in plays it).
using ExtensionClaim = std::function<bool(std::u16string_view extension)>;
std::optional<std::u16string> ModernSkinEntryTarget(std::u16string_view entryName,
                                                    const ExtensionClaim &claimedByPlugin);

// ---- choosing a random skin ----

// PickRandomSkin's choice among the entries of the Skins directory: the candidates are archive
// files and sub-directories; k = random31 mod (candidates + 1); 0 is the built-in skin (empty
// name), else the k-th candidate in listing order (its bare name, at most 259 characters).
std::u16string ChooseRandomSkin(const std::vector<DirectoryEntry> &entries,
                                std::uint32_t random31);

// ---- the loader ----

struct SkinPackageReport {
    bool archive = false;
    bool opened = false;        // the archive could be read as a zip archive
    bool modern = false;
    std::size_t filesWritten = 0;
    std::size_t entriesSkipped = 0;
    bool entryLimitReached = false;
};

// UI thread only. The object owns this process's unpack directory and its clean-up record.
class SkinPackage {
public:
    struct Setup {
        FileSystem &fs;
        ProfileFile &ini;          // the player's ini file (the clean-up record)
        std::string cleanupKey;    // "skin_clean_up" + class name
        std::u16string skinsDir;   // the Skins directory (`SkinDir` applied)
        std::u16string unpackDir;  // this process's name, made at start-up
        ExtensionClaim claimedByPlugin; // may be empty
    };
    explicit SkinPackage(Setup setup);

    // LoadSkinPackage: removes this process's unpack directory, then resolves the name: empty
    // is the built-in skin; a directory name is used in place; an archive is unpacked into a
    // freshly and exclusively created unpack directory (the next free number when the name is
    // taken), whose path goes into the clean-up record before anything is written. Then reads
    // region.txt and pledit.txt (colours reset first). Never fails: whatever is missing falls
    // back.
    void Load(std::u16string_view skinName);
    // Deletes the unpack directory (only one of ours: see IsOwnScratchDirectory) and removes
    // the clean-up record.
    void RemoveTempDir();

    // Empty for the built-in skin.
    const std::u16string &EffectiveDir() const { return effectiveDir_; }
    const std::u16string &SkinName() const { return skinName_; }
    const std::u16string &UnpackDir() const { return unpackDir_; }
    const SkinRegion &Region(RegionSlot slot) const {
        return regions_[static_cast<std::size_t>(slot)];
    }
    const PlaylistColours &Colours() const { return colours_; }
    const SkinPackageReport &Report() const { return report_; }
    // A file of the effective skin directory, nullopt when missing or for the built-in skin.
    std::optional<std::vector<std::uint8_t>> ReadSkinFile(std::string_view name) const;
    // Its path; empty for the built-in skin and for an unpack directory that is not ours.
    std::u16string SkinFilePath(std::string_view name) const;

private:
    bool CreateUnpackDir();
    void Unpack(const std::u16string &archivePath);

    Setup setup_;
    std::u16string skinName_;
    std::u16string effectiveDir_;
    std::u16string unpackDir_;
    bool unpackDirOurs_ = false;
    bool filesReadable_ = true;
    std::array<SkinRegion, kRegionSlotCount> regions_;
    PlaylistColours colours_;
    SkinPackageReport report_;
};

} // namespace velmor
