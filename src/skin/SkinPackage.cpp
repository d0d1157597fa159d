// Skin names, the unpack directory, archive extraction (classic and modern) and the text files
// of the effective skin directory.
#include "skin/SkinPackage.h"

#include "base/PathText.h"
#include "base/Product.h"
#include "base/Text.h"
#include "platform/ZipArchive.h"
#include "platform/FileSystem.h"
#include "platform/IniText.h"
#include "platform/ProfileFile.h"

#include <algorithm>
#include <iterator>

namespace velmor {
namespace {

constexpr std::size_t kSkinNameMax = 259;
// Bounds the search in CreateUnpackDir, so that a run of taken names ends in failure.
constexpr unsigned kUnpackAttempts = 1024;

// The text after the last '.' of the last path part; empty without one.
std::u16string_view Extension(std::u16string_view name) {
    // The file part is taken first so that a dot in a directory name does not count:
    // "my.skins\plain" has no extension.
    const std::u16string_view file = FilePart(name);
    const std::size_t dot = file.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string_view() : file.substr(dot + 1);
}

template <std::size_t N>
bool OneOf(std::u16string_view ext, const std::u16string_view (&list)[N]) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](std::u16string_view e) { return EqualsNoCase(ext, e); });
}

constexpr std::u16string_view kArchiveExtensions[] = {u"zip", u"vsz", u"val"};
constexpr std::u16string_view kClassicExtensions[] = {u"txt", u"cur", u"bmp", u"ini"};
constexpr std::u16string_view kModernExtensions[] = {
    u"xml", u"png", u"cur", u"bmp",  u"txt", u"gif", u"ttf", u"m",   u"kscr",
    u"mp3", u"wma", u"dez", u"fba",  u"m4a", u"avi", u"wav", u"mp4", u"ogg",
    u"mpg", u"mid", u"midi", u"mpeg", u"url", u"jpg", u"mi",
};

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The span points into v and owns nothing. Load passes a temporary, which lives until the reader
// call around it has returned; a stored span would dangle.
std::optional<std::span<const std::uint8_t>> AsSpan(const std::optional<std::vector<std::uint8_t>> &v) {
    if (!v)
        return std::nullopt;
    return std::span<const std::uint8_t>(*v);
}

} // namespace

bool IsSkinArchiveName(std::u16string_view name) {
    return OneOf(Extension(name), kArchiveExtensions);
}

std::u16string SkinLocation(std::u16string_view name, std::u16string_view skinsDir) {
    // A colon in second place is enough, so "C:name" is also used as it stands, without skinsDir.
    const bool absolute = (!name.empty() && IsPathSeparator(name.front())) ||
                          (name.size() >= 2 && name[1] == u':');
    return absolute ? std::u16string(name) : JoinPath(skinsDir, name);
}

std::u16string UnpackDirectoryName(std::u16string_view tempDir, unsigned unique) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string digits;
    // Keeping 16 bits limits the name to the four digits UnpackDirectoryNumber accepts: 0x1A2B3
    // becomes A2B3.
    unique &= 0xFFFF;
    do {
        // Digits come out lowest first, hence the insertion at the front: 31 gives "F", then "1F".
        // The loop body runs once even for 0, which gives "0".
        digits.insert(digits.begin(), kHex[unique % 16]);
        unique /= 16;
    } while (unique != 0);
    return JoinPath(tempDir, u"VLS" + digits + u".TMP");
}

std::optional<unsigned> UnpackDirectoryNumber(std::u16string_view path) {
    const std::u16string_view name = FilePart(path);
    // Eight characters are the prefix, one digit and the suffix; the check also keeps size() - 7
    // below from wrapping.
    if (name.size() < 8 || !StartsWithNoCase(name, u"VLS") || !EndsWithNoCase(name, u".tmp"))
        return std::nullopt;
    const std::u16string_view digits = name.substr(3, name.size() - 7);
    // Leading zeros pass, so "VLS001F.TMP" gives 31 like "VLS1F.TMP". Zero is a valid number too:
    // callers must test the optional, not the value in it.
    if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), IsHexDigit))
        return std::nullopt;
    unsigned n = 0;
    for (const char16_t c : digits)
        n = n * 16 + (c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
    return n;
}

bool IsModernSkin(const std::vector<std::u16string> &entryNames, std::u16string_view skinName) {
    const std::u16string_view file = FilePart(skinName);
    // The cut is at the first dot, where Extension uses the last: "Blue.v2.zip" has the base
    // "Blue". Without a dot the whole file part is the base.
    const std::u16string_view base = file.substr(0, file.find(u'.'));
    constexpr std::u16string_view kSkinXml = u"skin.xml";
    return std::any_of(entryNames.begin(), entryNames.end(), [&](const std::u16string &name) {
        if (EqualsNoCase(name, kSkinXml))
            return true;
        const std::u16string_view n = name;
        // The exact length is checked first, so indexing the separator stays in range and deeper
        // paths do not match. For "Blue.zip", "blue/SKIN.XML" fits with 4 + 1 + 8 characters. An
        // empty base is excluded, or "/skin.xml" would match.
        return !base.empty() && n.size() == base.size() + 1 + kSkinXml.size() &&
               EqualsNoCase(n.substr(0, base.size()), base) && IsPathSeparator(n[base.size()]) &&
               EqualsNoCase(n.substr(base.size() + 1), kSkinXml);
    });
}

std::optional<std::u16string> ClassicSkinEntryTarget(std::u16string_view entryName) {
    const auto parts = SplitEntryName(entryName);
    if (!parts)
        return std::nullopt;
    const std::u16string_view file = parts->back();
    if (!IsPlainPathComponent(file) || !OneOf(Extension(file), kClassicExtensions))
        return std::nullopt;
    // Directories are dropped, so "a/main.bmp" and "b/main.bmp" both get the target "main.bmp".
    return std::u16string(file);
}

std::optional<std::u16string> ModernSkinEntryTarget(std::u16string_view entryName,
                                                    const ExtensionClaim &claimedByPlugin) {
    const auto parts = SplitEntryName(entryName);
    // Every part has to be plain here, not just the last as in a classic skin, because every part
    // ends up in the target path.
    if (!parts || !std::all_of(parts->begin(), parts->end(), IsPlainPathComponent))
        return std::nullopt;
    const std::u16string_view ext = Extension(parts->back());
    if (ext.empty())
        return std::nullopt;
    // The claim is tested before the call because calling an empty std::function throws. It is
    // asked only about extensions the list does not have.
    if (!OneOf(ext, kModernExtensions) && !(claimedByPlugin && claimedByPlugin(ext)))
        return std::nullopt;
    std::u16string target;
    for (const std::u16string_view part : *parts) {
        if (!target.empty())
            target.push_back(u'\\');
        target.append(part);
    }
    return target;
}

std::u16string ChooseRandomSkin(const std::vector<DirectoryEntry> &entries, std::uint32_t random31) {
    std::vector<const DirectoryEntry *> candidates;
    for (const DirectoryEntry &e : entries) {
        if (e.name == u"." || e.name == u"..")
            continue;
        if (e.directory || IsSkinArchiveName(e.name))
            candidates.push_back(&e);
    }
    // The extra 1 stands for the built-in skin and keeps the divisor above zero when there are no
    // candidates. With three candidates, 10 % 4 is 2, the second one.
    const std::size_t k = random31 % (candidates.size() + 1);
    if (k == 0)
        return {};
    return std::u16string(CutUtf16(candidates[k - 1]->name, kSkinNameMax));
}

// unpackDir_ is copied from setup_, not from the moved-from parameter, so setup_ must stay
// declared before it. It can later change to another number, while setup_.unpackDir keeps the
// first name.
SkinPackage::SkinPackage(Setup setup) : setup_(std::move(setup)), unpackDir_(setup_.unpackDir) {}

void SkinPackage::RemoveTempDir() {
    // Only a directory this process created, and only one named like ours, is ever deleted.
    if (unpackDirOurs_ && UnpackDirectoryNumber(unpackDir_) && setup_.fs.DirectoryExists(unpackDir_))
        (void)setup_.fs.RemoveTree(unpackDir_);
    // Cleared even if the removal failed: what is left then counts as taken, and CreateUnpackDir
    // moves on to another number.
    unpackDirOurs_ = false;
    if (setup_.ini.Read(kIniSection, setup_.cleanupKey, 2))
        (void)WriteIniText(setup_.ini, setup_.cleanupKey, std::nullopt);
}

bool SkinPackage::CreateUnpackDir() {
    if (unpackDir_.empty())
        return false;
    const std::u16string tempDir(DirectoryPart(unpackDir_));
    const std::optional<unsigned> first = UnpackDirectoryNumber(unpackDir_);
    // A name not of the "VLS" form has no number to count up from, so it is tried once and the 0
    // is never used.
    unsigned number = first.value_or(0);
    std::u16string candidate = unpackDir_;
    for (unsigned attempt = 0; attempt < kUnpackAttempts; ++attempt) {
        if (setup_.fs.CreateDirectoryExclusive(candidate)) {
            // The name must be stored before the record is written, since the record is made from
            // it; RemoveTempDir and Unpack use it as well.
            unpackDir_ = candidate;
            unpackDirOurs_ = true;
            (void)WriteIniText(setup_.ini, setup_.cleanupKey, std::u16string_view(unpackDir_));
            return true;
        }
        // Taken by someone else: the next number; failing for another reason: give up.
        if (!first || !(setup_.fs.DirectoryExists(candidate) || setup_.fs.FileExists(candidate)))
            return false;
        // Runs through 1 to 0xFFFF and never yields 0: 0xFFFE gives 0xFFFF, and 0xFFFF gives 1.
        number = number % 0xFFFF + 1;
        candidate = UnpackDirectoryName(tempDir, number);
    }
    return false;
}

// Requires that CreateUnpackDir has succeeded, because it writes into unpackDir_. If the archive
// does not open, the report keeps opened false and nothing is written.
void SkinPackage::Unpack(const std::u16string &archivePath) {
    const std::unique_ptr<ZipArchive> archive = ZipArchive::OpenFile(setup_.fs, archivePath);
    if (!archive)
        return;
    report_.opened = true;
    report_.modern = IsModernSkin(archive->EntryNames(kSkinMaxEntries), skinName_);
    ZipTargetRule rule;
    if (report_.modern) {
        // The lambda holds its own copy of the claim, so the rule does not depend on setup_.
        rule = [claim = setup_.claimedByPlugin](std::u16string_view name) {
            return ModernSkinEntryTarget(name, claim);
        };
    } else {
        rule = ClassicSkinEntryTarget;
    }
    const ZipLimits limits{kSkinEntryMaxBytes, kSkinTotalMaxBytes, kSkinMaxEntries};
    const ZipExtraction unpacked = archive->ExtractTo(unpackDir_, setup_.fs, limits, rule);
    report_.filesWritten = unpacked.filesWritten;
    report_.entriesSkipped = unpacked.entriesSkipped;
    report_.entryLimitReached = unpacked.entryLimitReached;
}

void SkinPackage::Load(std::u16string_view skinName) {
    // Has to precede CreateUnpackDir, which would otherwise find the previous skin's directory in
    // the way and take a new number on each load.
    RemoveTempDir();
    // The copy is complete before skinName_ changes, so Load(SkinName()) works as a reload.
    skinName_ = std::u16string(skinName);
    effectiveDir_.clear();
    filesReadable_ = true;
    regions_ = {};
    colours_ = PlaylistColours{};
    report_ = SkinPackageReport{};
    if (skinName_.empty())
        return;
    const std::u16string location = SkinLocation(skinName_, setup_.skinsDir);
    if (!IsSkinArchiveName(skinName_)) {
        effectiveDir_ = location;
    } else {
        report_.archive = true;
        if (CreateUnpackDir())
            Unpack(location);
        // Unpacked or not, the files come from there: what is missing falls back. A directory
        // that could not be made ours is never read (it may be another player's).
        effectiveDir_ = unpackDir_;
        filesReadable_ = unpackDirOurs_;
    }
    // Both reads go through SkinFilePath, so effectiveDir_ and filesReadable_ must be final by
    // now. A missing file reaches the readers as nullopt and gives defaults.
    regions_ = ReadRegions(AsSpan(ReadSkinFile("region.txt")));
    colours_ = ReadPlaylistColours(AsSpan(ReadSkinFile("pledit.txt")));
}

std::u16string SkinPackage::SkinFilePath(std::string_view name) const {
    if (effectiveDir_.empty() || !filesReadable_)
        return {};
    return JoinPath(effectiveDir_, Utf8ToUtf16(name));
}

std::optional<std::vector<std::uint8_t>> SkinPackage::ReadSkinFile(std::string_view name) const {
    const std::u16string path = SkinFilePath(name);
    if (path.empty())
        return std::nullopt;
    return setup_.fs.ReadFile(path);
}

} // namespace velmor
